// Payments already made. BuscarPago chooses the payment window of the
// concept in hand (by default the days up to the change date; or the report
// period; or the report period from the change date on) and asks the payroll
// library for the value paid over the payment grouping and the hours paid
// over the hours grouping in that window. The window never starts before the
// employee's seniority date. A blank payment grouping means nothing was paid
// and leaves the window of an earlier routine untouched.
#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/values.h"

namespace frtgn {

namespace {

// How the window is chosen: administrators type "s", " S" or "fa" alike,
// so blanks on both sides and case do not count.
std::string WindowRule(std::string_view text) {
    std::string r = ClipUpper(text);
    r.erase(0, std::min(r.size(), r.find_first_not_of(' ')));
    return r;
}
}  // namespace

void Measure::BuscarPago() {
    const EmpRecord& emp = db.EMP.rec;
    w.HrsPago = 0;
    w.VlrPago = 0;
    rtr.HORPGDCPT = 0;
    rtr.VLRPGDCPT = 0;
    frt.AGRPAGO = Pad(Cpt("Frt:AgrPago"), 4);
    Trace(CptDebug(), " INICIO BuscarPago Frt:AgrPago ", frt.AGRPAGO);
    if (IsBlank(frt.AGRPAGO)) return;

    frt.AGRHRSPAGO = Pad(Cpt("Frt:AgrHrsPago"), 4);
    Trace(CptDebug(), " Frt:AgrPago ", frt.AGRPAGO, " Frt:AgrHrsPago ", frt.AGRHRSPAGO);
    if (IsBlank(frt.AGRHRSPAGO)) frt.AGRHRSPAGO = frt.AGRPAGO;
    frt.DIASPAGO = WholeNumberOf(Cpt("Frt:DiasPago"));
    if (frt.DIASPAGO <= 0) frt.DIASPAGO = 30;
    frt.FFINPAGO = DateOf(Cpt("Frt:FFinPago"));
    frt.FPAGOCPR = Pad(Cpt("Frt:FPagoCpr"), 4);
    if (frt.FFINPAGO <= 0) frt.FFINPAGO = db.GLO.W_F_CAMBIO;

    // default: the last DIASPAGO days up to the window end, both ends counted
    w.f_fin = frt.FFINPAGO;
    w.f_ini = static_cast<double>(frt.FFINPAGO) - frt.DIASPAGO + 1;
    if (frt.TIPCLD == "C") w.f_ini = PayrollLibrary::O_FCHCOMERCIAL(frt.FFINPAGO, frt.DIASPAGO, "-");
    Trace(CptDebug(), " INICIO BuscarPago f_ini$ ", Dots(w.f_ini), " F_FIN$ ", Dots(w.f_fin), " Frt:FPagoCpr ",
          frt.FPAGOCPR, " Rpt:FchIni ", Dots(rpt.FCHINI), " Rpt:FchFnl ", Dots(rpt.FCHFNL), " emp:f_antiguedad ",
          Dots(emp.F_ANTIGUEDAD));

    const std::string rule = WindowRule(frt.FPAGOCPR);
    if (rule == "S") {
        w.f_fin = rpt.FCHFNL;
        w.f_ini = rpt.FCHINI;
    } else if (rule == "FA") {
        w.f_fin = rpt.FCHFNL;
        w.f_ini = rpt.FCHINI;
        Trace(CptDebug(), " Frt:FPagoCpr POR FA f_ini$ ", Dots(w.f_ini), " F_FIN$ ", Dots(w.f_fin), " GLO:w_f_cambio ",
              db.GLO.W_F_CAMBIO);
        if (db.GLO.W_F_CAMBIO > w.f_ini) w.f_ini = db.GLO.W_F_CAMBIO;
        Trace(CptDebug(), " Despues Frt:FPagoCpr POR FA f_ini$ ", Dots(w.f_ini), " F_FIN$ ", Dots(w.f_fin),
              " GLO:w_f_cambio ", db.GLO.W_F_CAMBIO);
    }
    if (w.f_ini < emp.F_ANTIGUEDAD) w.f_ini = emp.F_ANTIGUEDAD;
    Trace(CptDebug(), " 1-. BuscarPago f_ini$ ", Dots(w.f_ini), " f_ini$ ", Dots(w.f_ini), " Frt:FPagoCpr ",
          frt.FPAGOCPR, " Rpt:FchIni ", Dots(rpt.FCHINI), " Rpt:FchFnl ", Dots(rpt.FCHFNL), " emp:f_antiguedad ",
          Dots(emp.F_ANTIGUEDAD), " Frt:AgrPago ", frt.AGRPAGO);

    const int32_t first = WholeDay(w.f_ini), last = WholeDay(w.f_fin);
    w.HrsPago = lib.O_SALPRO(frt.AGRHRSPAGO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, first, last, 1);
    w.VlrPago = lib.O_SALPRO(frt.AGRPAGO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, first, last, 0);
    rtr.HORPGDCPT = w.HrsPago;
    rtr.VLRPGDCPT = w.VlrPago;
    Trace(CptDebug(), " Fin BuscarPago Valor ", w.VlrPago, " Fecha Inicial ", Dots(first), " Fecha Final ", Dots(last),
          " De la Agrupación Frt:AgrPago    ", frt.AGRPAGO, " Rtr:Concepto ", rtr.CONCEPTO, " Rtr:VlrPgdCpt ",
          rtr.VLRPGDCPT, " Frt:FPagoCpr ", frt.FPAGOCPR);
    Trace(CptDebug(), " Fin BuscarPago Horas ", w.HrsPago, " Fecha Inicial ", Dots(first), " Fecha Final ", Dots(last),
          " De la Agrupación Frt:AgrHrsPago ", frt.AGRHRSPAGO, " Rtr:Concepto ", rtr.CONCEPTO, " rtr:HorPgdCpt ",
          rtr.HORPGDCPT, " Frt:FPagoCpr ", frt.FPAGOCPR);
}

}  // namespace frtgn
