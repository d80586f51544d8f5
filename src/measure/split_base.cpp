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

// One of the two cut windows of the split base: its parameters, the day of
// its default cut counted from the change date, and the texts of its trace.
struct CorteOBase {
    std::string_view keyCut, keyDays, keyDiv;
    int32_t fromChange;
    std::string_view window, value;
};

namespace {
constexpr CorteOBase kAntes{"Frt:FCorteAntes", "Frt:DiasAntes", "Frt:DivAntes", -1, " Para Antes Fecha Inicial ",
                            " Valorantes$"};
constexpr CorteOBase kDespues{
    "Frt:FCorteDespues", "Frt:DiasDespues", "Frt:DivDespues", +1, " Para Despues Fecha Inicial ", " ValorDespues$"};
}  // namespace

void Measure::BuscarOBase() {
    const TnmRecord& tnm = db.TNM.rec;
    frt.AGROBASE = Pad(Cpt("Frt:AgrOBase"), 4);
    if (IsBlank(frt.AGROBASE)) return;
    w.DIASPER = SafeDiv(tnm.HORS_POR_MES, tnm.HRS_DIA);
    ValorDelCorte(kAntes, frt.FCORTEANTES, frt.DIASANTES, frt.DIVANTES, w.ValorAntes);
    ValorDelCorte(kDespues, frt.FCORTEDESPUES, frt.DIASDESPUES, frt.DIVDESPUES, w.ValorDespues);

    w.ValorObase = (w.ValorDespues - w.ValorAntes) * w.w_DD * frt.FACTOR;
    Trace(CptDebug(), " ValorObase$ ", w.ValorObase, " ValorDespues$ ", w.ValorDespues, " ValorAntes$ ", w.ValorAntes,
          " Dias Despues ", w.w_DD, " Rtr:VlrTtlCpt ", rtr.VLRTTLCPT);
    if (w.ValorObase <= 0) w.ValorObase = 0;
    rtr.VLRTTLCPT += w.ValorObase;
    Trace(CptDebug(), " Rtr:VlrTtlCpt ", rtr.VLRTTLCPT);
}

void Measure::ValorDelCorte(const CorteOBase& c, int32_t& cut, int32_t& days, double& divisor, double& value) {
    const EmpRecord& emp = db.EMP.rec;
    auto traceParameters = [&](const auto&... more) {
        Trace(CptDebug(), " ", c.keyDays, " ", days, " ", c.keyCut, " ", Dots(cut), " ", c.keyDiv, " ", divisor,
              more...);
    };
    cut = DateOf(Cpt(c.keyCut));
    days = WholeNumberOf(Cpt(c.keyDays));
    divisor = NumberOf(Cpt(c.keyDiv));
    if (c.fromChange < 0)
        traceParameters(" Dias Despues ", w.w_DD, " DIASPER$ ", w.DIASPER);
    else
        traceParameters();
    if (cut <= 0) cut = db.GLO.W_F_CAMBIO + c.fromChange;
    if (days <= 0) days = 30;
    if (divisor <= 0) divisor = 30;
    traceParameters();

    // The window reaches back from its cut date; it does not start at the
    // change date.
    w.f_fin = cut;
    w.f_ini = static_cast<double>(cut) - days;
    if (frt.TIPCLD == "C") w.f_ini = PayrollLibrary::O_FCHCOMERCIAL(cut, days, "-");
    if (w.f_ini < emp.F_ANTIGUEDAD) w.f_ini = emp.F_ANTIGUEDAD;
    Trace(CptDebug(), c.window, Dots(w.f_ini), " Fecha Final ", Dots(w.f_fin));
    value =
        lib.O_SALPRO(frt.AGROBASE, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, WholeDay(w.f_ini), WholeDay(w.f_fin), 0);
    Trace(CptDebug(), c.value, " ", value, " Fecha Inicial ", Dots(w.f_ini), " Fecha Final ", Dots(w.f_fin));
    // The value per day, expressed through the days of a month and back: it
    // is the sum over the divisor unless the payroll type has no days per
    // month, where there is no value.
    value = w.DIASPER == 0 ? 0.0 : SafeDiv(value, divisor);
    Trace(CptDebug(), c.value, " en dias", value, " ", c.keyDiv, " ", divisor, " DIASPER$ ", w.DIASPER);
}

}  // namespace frtgn
