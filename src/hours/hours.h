// The hours-based salary of the calculation type "PTUD": the salary periods
// of the employee in the report window (QEMPM), their programmed hours, the
// attendance and novelty hours valued day by day at the salary in force, and
// the subject salaries they are valued with.
//
// Writes: QEMPM, the hours fields of loc (VALORLIQ, the value; TOTHRSRET,
// the hours under the new salary; the windows, links and salary types), the
// hours work variables of w, the row counters of prog, and loc.OPERACION.
// Reads: rpt, prm (GenPTUD_D, HorasMinutos), frt.AGRPAGO, QHCP, the EMP,
// TNM, CPR and HSL buffers; the salary history.
#pragma once

#include <string>

#include "history/salary_history.h"
#include "state/run_module.h"

namespace frtgn {

class Hours : RunModule {
public:
    Hours(RunState& s, RunLog& log, SalaryHistory& history);

    void LiquidarPTUD();
    void RevisarAumento();
    void BuscarSlrAnterior();
    void RecorrerPeriodos();
    void HorasPorTipo();
    void HorasAsistencia();
    void HorasNovedad();
    void AcumularValor();
    void BuscarSlrCausado();
    void SalarioAsignatura();
    void ValorAsignaturas();
    // Fills the EMPH buffer with the link and the employee; false, with
    // "SIGNATURAS NO ENCONTRADAS" in the trace log, when the employee has
    // no subject salary under that link.
    bool AsignaturasEncontradas(const std::string& link);

private:
    // The salary history of the employee in the statement buffer, traced
    // and opened on HSL.
    void AbrirHistoria();
    // ---- the steps of RecorrerPeriodos ----
    void PeriodoAntesDeLaVentana();
    void FinesDePeriodo();
    // A copy: the day-by-day routines may change the list.
    void HorasDelPeriodo(const QempmEntry e);

    SalaryHistory& history;
    Loc& loc;
    const Frt& frt;
    const Rpt& rpt;
    Work& w;
    const RunParams& prm;
    Progress& prog;
    std::vector<QempmEntry>& QEMPM;
    const std::vector<HcpRecord>& QHCP;
    std::string& statement;
};

}  // namespace frtgn
