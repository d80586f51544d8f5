// The retroactive calculation of an employee: the salary search decides
// whether there is a change to process; then every concept line is read
// afresh from the concept list, gets its parameters, salaries (by subject or
// flexible where the salary row says so), measurements, and is valued by its
// calculation type; an accepted line goes to the outputs.
//
// Writes: the line buffer rtr, loc (salaries, APENMB, HRSRETCPT, CPTO,
// OPERACION, the accumulator period), frt (the concept's parameters),
// w.ChgSal, w.SlrDiaAnt/SlrDiaAct, w.FactDias, GLO:W_F_CAMBIO.
// Reads: RTR, rpt, prm, the measurements of measure and the value of hours.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "history/salary_history.h"
#include "hours/hours.h"
#include "measure/measure.h"
#include "output/output.h"
#include "state/calculation_type.h"
#include "state/run_module.h"

namespace frtgn {

class Retro : RunModule {
public:
    Retro(RunState& s, RunLog& log, SalaryHistory& history, Measure& measure, Hours& hours, Output& output);

    void ProcesarEmpleado();
    void ProcesarConcepto();  // one concept line in the line buffer
    void BuscarSlr();
    bool TipoDeCalculo();  // calculation type and final values; true = accepted
    // False, with the reason in the trace log, when a day count, date or
    // factor of the concept in hand is out of range: the concept is not
    // calculated.
    bool ConceptParametersInRange();
    void AsignaturaEMPM();
    void BuscarEMPC();
    void BUSCAHSLANT();
    void SalarioEMPM();
    void SalarioEMPC();
    // The concepts whose parameters were checked, and their outcome.
    std::map<std::string, bool, std::less<>>& conceptsChecked() { return conceptInRange; }

private:
    // The employee's salary history opened on HSL (its text in GLO:FILTRADO).
    // The salary-history statement, traced first when `traced`.
    void AbrirHistoria(bool traced);
    // ---- the steps of ProcesarConcepto ----
    void CalcularConcepto();     // its body; ProcesarConcepto tells the host
    void SalariosDelConcepto();  // switches, salary by subject or flexible
    bool SalariosDiarios();      // average and daily salaries; false: no average grouping
    void EntregarConcepto();     // report, text file, novelty, accumulator novelty

    // ---- the steps of TipoDeCalculo ----
    void FactoresDelConcepto();  // "Frt:Factor", "Frt:FactorPgd", the day factors
    [[nodiscard]] std::optional<double> ValorPorTipo(TipoRtr tipo);
    bool ValoresFinales(TipoRtr tipo, double total);  // false: nothing owed
    bool AceptarConcepto();                           // the novelty's concept and operation
    // ---- one routine per calculation type: the line's hours, the total ----
    double TipoV();
    double TipoDF();
    double TipoVU();
    double TipoVN(bool hoursAfter);  // VN and VH
    double TipoH();
    double TipoP();
    double TipoT();
    double TipoTN();
    double TipoDS();
    double TipoDD();
    double TipoHE();
    [[nodiscard]] std::optional<double> TipoPV();
    [[nodiscard]] std::optional<double> TipoBV();
    double TipoCW();
    double TipoVD();
    double TipoPTUD();
    double TipoFLEX();
    double TipoPP();
    double TipoOtro();
    double Hrs_Dia() const;  // TNM:Hrs_Dia
    double PorcentajeAntiguedad();
    [[nodiscard]] std::optional<double> EnProporcion(std::string_view type);
    void SinSalarioAnterior(std::string_view type);
    void TraceValorActual(double total);

    // ---- explain: the records of the employee the host names ----
    void ExplicarEmpleado();           // after the salary search
    void ExplicarPago();               // after BuscarPago
    void ExplicarDias(TipoRtr tipo);   // after BuscarDias
    void ExplicarValor(double total);  // after the value by type
    void ExplicarNovedad(NoveltyOutcome outcome);
    void Motivo(ConceptOutcome outcome) {
        if (explaining_) ex_.outcome = outcome;
    }
    bool explaining_ = false;  // the employee in hand is the one explained
    ConceptExplanation ex_;

    SalaryHistory& history;
    Measure& measure;
    Hours& hours;
    Output& output;
    Loc& loc;
    Frt& frt;
    const Rpt& rpt;
    const std::vector<RtrLine>& RTR;
    RtrLine& rtr;
    Work& w;
    const RunParams& prm;
    const RunHost& host;
    const bool& replaying;
    const std::function<void(const NvnRecord&, const RtrLine&)>& trialNovelty;
    // Concepts met so far, and whether their parameters are in range.
    std::map<std::string, bool, std::less<>> conceptInRange;
    std::string withheldFor_;  // the employee in hand, once their novelties are withheld (a row not read)
};

}  // namespace frtgn
