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
    if (CptDebug()) Write("--inicio manejofebrero Frt:PagaDiasFeb " + frt.PAGADIASFEB + " TBC:Concepto " + conceptCode);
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
    if (CptDebug()) Write("-- en manejofebrero DayF$ " + TraceNumber(w.DayF) + " FechaFeb$ " +
                          DateDots(WholeDay(w.FechaFeb)) + " f_ctrlFbrero$ " + DateDots(WholeDay(w.f_ctrlFbrero)));
    if (CptDebug()) Write("   f_ini$ " + DateDots(WholeDay(w.f_ini)) + " f_fin$ " + DateDots(WholeDay(w.f_fin)));
    if (w.f_ini <= w.FechaFeb && w.FechaFeb <= w.f_fin) {
        w.DIASFEB = TruncInt32(30 - w.DayF);
        if (CptDebug()) Write("--fin manejofebrero  SUMAR DIASFEB# " + std::to_string(w.DIASFEB));
    }
}

}  // namespace frtgn
