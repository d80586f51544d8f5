// Split-base value of the calculation type "VU". BuscarOBase measures
// another base (a grouping of concepts) per day in a window before a first
// cut date (by default the day before the change date) and in a window
// before a second cut date (by default the day after it), and adds the
// growth of that daily value, times the days after the change date and the
// concept's factor, to the concept's total. A base that did not grow adds
// nothing.
#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/values.h"

namespace frtgn {

void Measure::BuscarOBase() {
    const EmpRecord& emp = db.EMP.rec;
    const TnmRecord& tnm = db.TNM.rec;
    frt.AGROBASE = Pad(Cpt("Frt:AgrOBase"), 4);
    if (IsBlank(frt.AGROBASE)) return;
    w.DIASPER = SafeDiv(tnm.HORS_POR_MES, tnm.HRS_DIA);

    // Both windows reach back from their cut date; neither starts at the
    // change date.
    auto window = [&](int32_t cut, int32_t days) {
        w.f_fin = cut;
        w.f_ini = static_cast<double>(cut) - days;
        if (frt.TIPCLD == "C") w.f_ini = PayrollLibrary::O_FCHCOMERCIAL(cut, days, "-");
        if (w.f_ini < emp.F_ANTIGUEDAD) w.f_ini = emp.F_ANTIGUEDAD;
    };
    auto sum = [&] {
        return lib.O_SALPRO(frt.AGROBASE, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, WholeDay(w.f_ini),
                            WholeDay(w.f_fin), 0);
    };
    // The value per day, expressed through the days of a month and back: it
    // is the sum over the divisor unless the payroll type has no days per
    // month, where there is no value.
    auto perDay = [&](double total, double divisor) {
        return w.DIASPER == 0 ? 0.0 : SafeDiv(total, divisor);
    };
    auto beforeLine = [&] {
        return " Frt:DiasAntes " + std::to_string(frt.DIASANTES) + " Frt:FCorteAntes " + DateDots(frt.FCORTEANTES) +
               " Frt:DivAntes " + TraceNumber(frt.DIVANTES);
    };
    auto afterLine = [&] {
        return " Frt:DiasDespues " + std::to_string(frt.DIASDESPUES) + " Frt:FCorteDespues " +
               DateDots(frt.FCORTEDESPUES) + " Frt:DivDespues " + TraceNumber(frt.DIVDESPUES);
    };

    frt.FCORTEANTES = DateOf(Cpt("Frt:FCorteAntes"));
    frt.DIASANTES = WholeNumberOf(Cpt("Frt:DiasAntes"));
    frt.DIVANTES = NumberOf(Cpt("Frt:DivAntes"));
    if (CptDebug()) Write(beforeLine() + " Dias Despues " + TraceNumber(w.w_DD) + " DIASPER$ " + TraceNumber(w.DIASPER));
    if (frt.FCORTEANTES <= 0) frt.FCORTEANTES = db.GLO.W_F_CAMBIO - 1;
    if (frt.DIASANTES <= 0) frt.DIASANTES = 30;
    if (frt.DIVANTES <= 0) frt.DIVANTES = 30;
    if (CptDebug()) Write(beforeLine());
    window(frt.FCORTEANTES, frt.DIASANTES);
    if (CptDebug()) Write(" Para Antes Fecha Inicial " + DateDots(WholeDay(w.f_ini)) + " Fecha Final " +
                          DateDots(WholeDay(w.f_fin)));
    w.ValorAntes = sum();
    if (CptDebug()) Write(" Valorantes$ " + TraceNumber(w.ValorAntes) + " Fecha Inicial " + DateDots(WholeDay(w.f_ini)) +
                          " Fecha Final " + DateDots(WholeDay(w.f_fin)));
    w.ValorAntes = perDay(w.ValorAntes, frt.DIVANTES);
    if (CptDebug()) Write(" Valorantes$ en dias" + TraceNumber(w.ValorAntes) + " Frt:DivAntes " +
                          TraceNumber(frt.DIVANTES) + " DIASPER$ " + TraceNumber(w.DIASPER));

    frt.FCORTEDESPUES = DateOf(Cpt("Frt:FCorteDespues"));
    frt.DIASDESPUES = WholeNumberOf(Cpt("Frt:DiasDespues"));
    frt.DIVDESPUES = NumberOf(Cpt("Frt:DivDespues"));
    if (CptDebug()) Write(afterLine());
    if (frt.FCORTEDESPUES <= 0) frt.FCORTEDESPUES = db.GLO.W_F_CAMBIO + 1;
    if (frt.DIASDESPUES <= 0) frt.DIASDESPUES = 30;
    if (frt.DIVDESPUES <= 0) frt.DIVDESPUES = 30;
    if (CptDebug()) Write(afterLine());
    window(frt.FCORTEDESPUES, frt.DIASDESPUES);
    if (CptDebug()) Write(" Para Despues Fecha Inicial " + DateDots(WholeDay(w.f_ini)) + " Fecha Final " +
                          DateDots(WholeDay(w.f_fin)));
    w.ValorDespues = sum();
    if (CptDebug()) Write(" ValorDespues$ " + TraceNumber(w.ValorDespues) + " Fecha Inicial " +
                          DateDots(WholeDay(w.f_ini)) + " Fecha Final " + DateDots(WholeDay(w.f_fin)));
    w.ValorDespues = perDay(w.ValorDespues, frt.DIVDESPUES);
    if (CptDebug()) Write(" ValorDespues$ en dias" + TraceNumber(w.ValorDespues) + " Frt:DivDespues " +
                          TraceNumber(frt.DIVDESPUES) + " DIASPER$ " + TraceNumber(w.DIASPER));

    w.ValorObase = (w.ValorDespues - w.ValorAntes) * w.w_DD * frt.FACTOR;
    if (CptDebug()) Write(" ValorObase$ " + TraceNumber(w.ValorObase) + " ValorDespues$ " + TraceNumber(w.ValorDespues) +
                          " ValorAntes$ " + TraceNumber(w.ValorAntes) + " Dias Despues " + TraceNumber(w.w_DD) +
                          " Rtr:VlrTtlCpt " + TraceNumber(rtr.VLRTTLCPT));
    if (w.ValorObase <= 0) w.ValorObase = 0;
    rtr.VLRTTLCPT += w.ValorObase;
    if (CptDebug()) Write(" Rtr:VlrTtlCpt " + TraceNumber(rtr.VLRTTLCPT));
}

}  // namespace frtgn
