// Average basis. promedio sums the average grouping of the concept in hand
// over the average window (by default the 365 days, or 360 with the "J"
// calendar, up to the change date) and divides the sum by the day count, to
// give the daily average that the concept loop adds to both daily salaries.
// An employee hired inside the window has the window start on the hiring
// date and the divisor shortened to match, so a short employment is not
// averaged over days he was not there.
#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/values.h"

namespace frtgn {

void Measure::promedio() {
    const EmpRecord& emp = db.EMP.rec;
    frt.DIASPROMEDIO = WholeNumberOf(Cpt("Frt:Diaspromedio"));
    if (frt.DIASPROMEDIO <= 0) frt.DIASPROMEDIO = frt.TIPCLD == "J" ? 360 : 365;
    frt.FFINPROMEDIO = DateOf(Cpt("Frt:FFinPromedio"));
    if (frt.FFINPROMEDIO <= 0) frt.FFINPROMEDIO = db.GLO.W_F_CAMBIO;

    // no day is added back: the window covers DIASPROMEDIO + 1 calendar days
    w.f_fin = frt.FFINPROMEDIO;
    w.f_ini = static_cast<double>(frt.FFINPROMEDIO) - frt.DIASPROMEDIO;
    w.divisor = frt.DIASPROMEDIO;
    const bool commercial = frt.TIPCLD == "C";
    if (commercial) w.f_ini = PayrollLibrary::O_FCHCOMERCIAL(frt.FFINPROMEDIO, frt.DIASPROMEDIO, "-");
    if (w.f_ini < emp.F_ANTIGUEDAD) {
        w.f_ini = emp.F_ANTIGUEDAD;
        w.divisor = commercial ? DiferenciaComercial(w.f_ini, w.f_fin) + 1 : w.f_fin - w.f_ini + 1;
    }
    Trace(CptDebug(), " Dias Promedio ", frt.DIASPROMEDIO, " Antiguedad ", Dots(emp.F_ANTIGUEDAD), " Fecha Inicial ",
          Dots(w.f_ini), " divisor ", w.divisor);

    w.Promedio = lib.O_SALPRO(frt.AGRPROMEDIO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, WholeDay(w.f_ini),
                              WholeDay(w.f_fin), 0);
    Trace(CptDebug(), " Promedio ", w.Promedio, " Fecha Inicial ", Dots(w.f_ini), " Fecha Final ", Dots(w.f_fin),
          " divisor ", w.divisor);
    // A hiring date after the window end leaves no day to average over: no
    // average rather than a negative or infinite one.
    w.Promedio = w.divisor > 0 ? w.Promedio / w.divisor : 0.0;
    Trace(CptDebug(), " Promedio Dividido ", w.Promedio, " Fecha Inicial ", Dots(w.f_ini), " Fecha Final ",
          Dots(w.f_fin), " divisor ", w.divisor);
}

}  // namespace frtgn
