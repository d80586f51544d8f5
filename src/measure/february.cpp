// February adjustment of commercial day counts. A commercial count takes the
// plain day of the month, so a window holding the end of February counts that
// month short of 30 days by 2 (1 in a leap year). manejofebrero works out the
// shortfall for the February of the year the window ends in (only that one)
// and the last day of that February; BuscarDias adds the shortfall on the
// side of the change date where February ends.
#include "measure/measure.h"

#include <cmath>

#include "platform/values.h"

namespace frtgn {

void Measure::manejofebrero() {
    w.DIASFEB = 0;
    // The switch belongs to the concept of the global concept buffer, which
    // the concept loop keeps on the concept in hand.
    const std::string& conceptCode = db.GLO.TAB_C.Concepto;
    frt.PAGADIASFEB = Pad(lib.VARCPTGEN(conceptCode, "No", "No", "Frt:PagaDiasFeb"), 4);
    Trace(CptDebug(), "--inicio manejofebrero Frt:PagaDiasFeb ", frt.PAGADIASFEB, " TBC:Concepto ", conceptCode);
    const std::string paga = ClipUpper(frt.PAGADIASFEB);
    if (paga.empty() || paga == "N") return;

    int y, m, d;
    YearMonthDay(WholeDay(w.f_fin), y, m, d);
    w.f_ctrlFbrero = DayNumber(y, 2, 1);
    // Unlike BuscarDias, this test ignores case: a lower-case "c" still gets
    // the top-up although its days were counted by the calendar.
    if (ClipUpper(frt.TIPCLD) != "C") return;

    w.DayF = PayrollLibrary::O_LASTDAY(WholeDay(w.f_ctrlFbrero));
    w.FechaFeb = DayNumber(y, 2, static_cast<int>(w.DayF));
    Trace(CptDebug(), "-- en manejofebrero DayF$ ", w.DayF, " FechaFeb$ ", Dots(w.FechaFeb), " f_ctrlFbrero$ ",
          Dots(w.f_ctrlFbrero));
    Trace(CptDebug(), "   f_ini$ ", Dots(w.f_ini), " f_fin$ ", Dots(w.f_fin));
    if (w.f_ini <= w.FechaFeb && w.FechaFeb <= w.f_fin) {
        w.DIASFEB = TruncInt32(30 - w.DayF);
        Trace(CptDebug(), "--fin manejofebrero  SUMAR DIASFEB# ", w.DIASFEB);
    }
}

}  // namespace frtgn
