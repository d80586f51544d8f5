// Day count around the change date. BuscarDias takes the retroactive window
// of the concept in hand (its own parameters, else the report period), narrows
// it to the employee's vacation for the vacation calculation types, and splits
// it at the change date into the days before (w_DA$) and the days from the
// change date on (w_DD$), in calendar days or in commercial days (30-day
// months, topped up for a short February by manejofebrero). No bound is put
// on the counts: a change date outside the window gives a negative count on
// one side, and the calculation types take it as it is.
#include "measure/measure.h"

#include <cmath>

#include "platform/values.h"
#include "state/calculation_type.h"

namespace frtgn {

Measure::Measure(RunState& s, RunLog& runLog)
    : RunModule(s, runLog), loc(s.loc), frt(s.frt), rpt(s.rpt), rtr(s.rtr), w(s.w), statement(s.statement) {}

double Measure::DiferenciaComercial(double from, double to) {
    int ya, ma, da, yb, mb, db_;
    YearMonthDay(WholeDay(from), ya, ma, da);
    YearMonthDay(WholeDay(to), yb, mb, db_);
    return 360.0 * (yb - ya) + 30.0 * (mb - ma) + (db_ - da);
}

void Measure::BuscarDias() {
    frt.VERFECHVA = Pad(Cpt("Frt:VerFecHVA"), 4);
    frt.FFINRTR = DateOf(Cpt("Frt:FFinRtr"));
    if (frt.FFINRTR <= 0) frt.FFINRTR = rpt.FCHFNL;
    frt.FINIRTR = DateOf(Cpt("Frt:FIniRtr"));
    if (frt.FINIRTR <= 0) frt.FINIRTR = rpt.FCHINI;
    w.f_ini = frt.FINIRTR;
    w.f_fin = frt.FFINRTR;
    Trace(CptDebug(), " INICIO BuscarDias Fecha Inicial ", Dots(w.f_ini), " Fecha Final ", Dots(w.f_fin),
          " Fecha Cambio ", Dots(db.GLO.W_F_CAMBIO), " Frt:TpRtr ", frt.TPRTR, " Frt:VerFecHVA ", frt.VERFECHVA);

    if (CuentaDiasDeVacacion(TipoDeTexto(frt.TPRTR))) {
        frt.VALFVAC = Pad(Cpt("Frt:ValFVac"), 4);
        frt.VERFSALR = Pad(Cpt("Frt:VerFSalR"), 4);
        if (ClipUpper(frt.VERFECHVA) == "S")
            BuscarHVA();
        else
            BuscarVAC();
        // without a vacation in the window these types have no days at all
        if (w.fvac == 0) return;
    }

    // The change date is the first day after the old salary, so it belongs
    // to the days after.
    const double change = db.GLO.W_F_CAMBIO;
    const bool commercial = frt.TIPCLD == "C";
    w.w_DA = commercial ? DiferenciaComercial(w.f_ini, change) : change - w.f_ini;
    w.w_DD = commercial ? DiferenciaComercial(change, w.f_fin) + 1 : w.f_fin - change + 1;
    Trace(CptDebug(), " Dias Despues ", w.w_DD, " Dias Antes ", w.w_DA, " Fecha Inicial ", Dots(w.f_ini),
          " Fecha Final ", Dots(w.f_fin), " Fecha Cambio ", Dots(db.GLO.W_F_CAMBIO));

    manejofebrero();
    if (w.DIASFEB != 0) {
        if (db.GLO.W_F_CAMBIO > w.FechaFeb) {
            w.w_DA += w.DIASFEB;
            Trace(CptDebug(), " Dias ANTES w_Da$ ", w.w_DA, " despues de sumar Dias Antes DIASFEB# ", w.DIASFEB);
        } else {
            w.w_DD += w.DIASFEB;
            Trace(CptDebug(), " Dias Despues w_Dd$ ", w.w_DD, " despues de sumar Dias Antes DIASFEB# ", w.DIASFEB);
        }
    }
}

}  // namespace frtgn
