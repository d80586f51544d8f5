// The measurements of the concept in hand: the days before and from the
// change date (BuscarDias, with February's top-up and the vacation window),
// the value and hours already paid (BuscarPago), the daily average
// (promedio), the split base of "VU" (BuscarOBase) and the seniority of the
// types "T" and "TN" (BuscarAntiguedad).
//
// Writes: the working window w.f_ini/w.f_fin (each routine for its own
// sums), w.w_DA/w.w_DD, w.Promedio, w.HrsPago/w.VlrPago, w.w_TAnt and the
// other measurement and seniority work variables; the line's paid hours and
// value (BuscarPago) and total (BuscarOBase); the window and seniority
// parameters of frt; GLO:W_F_CAMBIO when a vacation moves the change date.
// Reads: rpt, the EMP/TNM buffers, the concept's parameters.
#pragma once

#include <string_view>

#include "state/run_module.h"

namespace frtgn {

struct CorteOBase;

class Measure : RunModule {
public:
    Measure(RunState& s, RunLog& log);

    // Days from `from` to `to` in a calendar of 30-day months, with the plain
    // day of the month (31 stays 31, the end of February is not raised).
    static double DiferenciaComercial(double from, double to);
    void BuscarDias();
    void manejofebrero();
    void BuscarVAC();
    void BuscarHVA();
    void BuscarPago();
    void promedio();
    void BuscarOBase();
    void BuscarAntiguedad();
    void CargarVLD();
    void DiasReingresos();

private:
    // One row of either vacation table; the window narrowed to the span.
    void VacacionDelPeriodo(int32_t leave, int32_t back, std::string_view table);
    void VentanaDeVacacion();
    // One cut window of "VU": its parameters with their defaults, the sum
    // of the other base over it and its value per day.
    void ValorDelCorte(const CorteOBase& c, int32_t& cut, int32_t& days, double& divisor, double& value);

    Loc& loc;
    Frt& frt;
    const Rpt& rpt;
    RtrLine& rtr;
    Work& w;
    std::string& statement;
};

}  // namespace frtgn
