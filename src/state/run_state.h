// The shared state of one run of the global generation of retroactive pay.
// The procedure's routines share their state by design; it lives here in
// named groups, as plain structs, one `RunState` per run. Each group says who
// writes it and who reads it. Two runs on two threads are two states over
// two data libraries: they share nothing.
//
// Modules (see docs/architecture.md): run (sequence and set-up),
// selection, retro (employee and concept), hours, measure, output, and the
// salary history. "run" below means run/run_sequence.cpp and run_setup.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "external/data_library.h"
#include "external/payroll_library.h"
#include "platform/output_files.h"
#include "state/explanation.h"

namespace frtgn {

// A line of the concept list, and the line buffer the calculation works in.
// The list (RTR) is filled by run (IniciarENV) and selection (carga_agr);
// retro copies each line into the buffer `rtr` and fills its figures
// (measure: BuscarPago the paid hours and value, BuscarOBase the total of
// "VU"; retro: the calculation type the rest); output reads the buffer.
struct RtrLine {
    std::string CONCEPTO = std::string(4, ' ');
    std::string DESCRIPCION = std::string(30, ' ');
    double FCTBSC = 0;
    double HORANTCPT = 0, HORACTCPT = 0, HORPGDCPT = 0;
    double VLRPGDCPT = 0, VLRTTLCPT = 0, VLRRETCPT = 0;
    double SLRANT = 0, SLRACT = 0;
};

// A salary period of the employee in hand (the QEMPM queue): written and
// read by hours only (RevisarAumento, BuscarSlrAnterior, RecorrerPeriodos).
struct QempmEntry {
    std::string EMPLEADO;
    int32_t FECHA = 0;
    int32_t FECHASIG = 0;
    std::string TPSALARIO;
    std::string CNSEMPH;
};

// The run's local group.
// - APENMB, HRSRETCPT, TOTHRSRET, OPERACION, CPTO, ANOACU/MESACU/PERACU:
//   written by retro (and hours: TOTHRSRET, OPERACION); read by output.
// - SLRHORANT/SLRHORACT and their originals: written by retro (BuscarSlr,
//   AsignaturaEMPM, BuscarEMPC); read by retro.
// - TIPOLIQ, TITINF, TPFIL: written by run; read by selection and retro.
// - FILTER: the statement text of selection and measure (vacations).
// - TPSALARIO, CNSEMD, CNSEMPB, F_AUMENTO: written by retro (salary by
//   subject, flexible salary) and hours (BuscarSlrAnterior).
// - the hours-based salary fields: written and read by hours; VALORLIQ is
//   read by retro (type "PTUD").
struct Loc {
    std::string APENMB = std::string(30, ' ');
    std::string TITINF;
    std::string FILTER;
    std::string ORDEN;
    std::string OPERACION = " ";
    std::string CPTO = std::string(4, ' ');
    uint8_t TIPOLIQ = 0;
    double HRSRETCPT = 0, SLRHORANT = 0, SLRHORACT = 0;
    std::string TPFIL;
    double SlrHorAntOrg = 0, SlrHorActOrg = 0;
    double TOTHRSRET = 0;
    std::string ANOACU = std::string(4, ' '), MESACU = std::string(2, ' '), PERACU = std::string(2, ' ');
    // salary by subject and flexible salary
    std::string TPSALARIO = " ";
    std::string CNSEMD = std::string(12, ' ');
    std::string CNSEMPB = std::string(12, ' ');
    int32_t F_AUMENTO = 0;
    // hours-based salary
    int32_t cprdesde = 0, cprhasta = 0;
    int32_t FINICIAL = 0, FFINAL = 0;
    double VALORLIQ = 0;
    int32_t FchUltSlr = 0;
    std::string TIPOS = std::string(10, ' ');
    std::string CNSEMPHANT = std::string(12, ' ');
    std::string CNSEMPHACT = std::string(40, ' ');
    std::string CNSEMPH = std::string(40, ' ');
    int32_t HORARPRD = 0;
    int32_t FECHASIG = 0;
    double HRSDIA = 0;
    int32_t FECHA_ = 0;
    std::string MANUAL = " ";
    // a value slot no step of the run assigns (type "FLEX")
    double VALORFLEX = 0;
};

// The parameters of the concept in hand, read afresh for every concept line
// from the concept's parameters. Each routine writes the ones it reads:
// retro (ProcesarConcepto, TipoDeCalculo, salary by subject), measure (the
// windows of BuscarDias, BuscarPago, promedio, BuscarOBase; seniority),
// hours reads AGRPAGO. REVSALPOST is the one run parameter kept here
// (written by run, read by the salary history).
struct Frt {
    std::string NPAG = " ", TIPCLD = " ", PROMEDIO = std::string(12, ' '), AGRPROMEDIO = std::string(4, ' ');
    double FACTOR = 0;
    int32_t DIASPROMEDIO = 0, FFINPROMEDIO = 0;
    std::string AGRPAGO = std::string(4, ' ');
    int32_t DIASPAGO = 0, FFINPAGO = 0;
    int32_t FINIRTR = 0, FFINRTR = 0;
    std::string TPRTR = std::string(12, ' ');
    std::string NVADICIONAL = std::string(4, ' ');
    double FACTDIASPAG = 0, FACTDIASPER = 0;
    uint8_t DEBUG = 0;
    std::string AFECACU = " ";
    std::string ANOACU = std::string(4, ' '), MESACU = std::string(2, ' '), PERACU = std::string(2, ' ');
    std::string CPTACU = std::string(4, ' ');
    double FACTORPGD = 0;
    std::string TABLAANTG = std::string(4, ' ');
    double FCTINT = 0;
    std::string TIPO_CTL = std::string(4, ' ');
    double DIASANO = 0;
    std::string VEREMR = std::string(4, ' '), TPLIMITE = std::string(4, ' '), TIPCLDEMR = std::string(4, ' ');
    std::string AGROBASE = std::string(4, ' ');
    int32_t FCORTEANTES = 0, DIASANTES = 0;
    double DIVANTES = 0;
    int32_t FCORTEDESPUES = 0, DIASDESPUES = 0;
    double DIVDESPUES = 0;
    std::string FPAGOCPR = std::string(4, ' ');
    std::string VALFVAC = std::string(4, ' '), VERFSALR = std::string(4, ' '), VERFECHVA = std::string(4, ' ');
    std::string BUSCAREMPM = std::string(4, ' '), AGRUPEMPM = std::string(4, ' '), AGRUPFLEX = std::string(4, ' ');
    std::string PAGADIASFEB = std::string(4, ' ');
    std::string REVSALPOST = std::string(4, ' ');
    std::string AGRHRSPAGO = std::string(4, ' ');
    std::string TIPSLRFLEX = std::string(4, ' ');
};

// The report period: the paying period (DIAINI/DIAFIN) and the retroactive
// range (FCHINI/FCHFNL). Written by run (IniciarENV) once; read by every
// module.
struct Rpt {
    int32_t DIAINI = 0, DIAFIN = 0, FCHINI = 0, FCHFNL = 0;
};

// The run-wide work variables, all zero when the run starts. Dates held in
// reals are day numbers.
struct Work {
    // Written by retro (BuscarSlr, ProcesarConcepto); read by measure and
    // retro (the calculation types).
    int32_t ChgSal = 0;
    double w_DA = 0, w_DD = 0;  // days before / from the change date: measure (BuscarDias)
    double Promedio = 0;        // daily average: measure (promedio)
    double SlrDiaAnt = 0, SlrDiaAct = 0;
    double HrsPago = 0, VlrPago = 0;  // paid hours and value: measure (BuscarPago)
    int32_t w_TAnt = 0;               // seniority years: measure (BuscarAntiguedad)
    int32_t CNSHSL = 0;
    double W_SAL_BH = 0;
    double FactDias = 0;
    double Rtr_VlrPgdCpt = 0;
    // The working window [f_ini, f_fin]: each measurement routine of
    // measure sets it for its own sums and leaves it as it set it:
    // promedio (the average window), BuscarPago (the payment window; left
    // alone without a payment grouping), BuscarDias (the retroactive window,
    // narrowed by BuscarVAC/BuscarHVA to the vacation), BuscarOBase (the two
    // cut windows of "VU", the second left). The next routine starts it
    // afresh; manejofebrero reads what BuscarDias left.
    double f_ini = 0, f_fin = 0;
    double fvac = 0, fsv = 0, FchSalVac = 0, FchRegVac = 0;
    int32_t DIASFEB = 0;
    double FechaFeb = 0, f_ctrlFbrero = 0, DayF = 0;
    double divisor = 0;
    double DIASPER = 0, ValorAntes = 0, ValorDespues = 0, ValorObase = 0;
    // hours-based salary: written and read by hours
    int32_t LON = 0, IX = 0;
    double HORASNVN = 0;
    double w_Valor = 0;
    int32_t FECHA = 0;
    double HORASENT = 0, MINUTOS = 0;
    double SALARIOM = 0, SALARIOH = 0;
    // seniority: written and read by measure (BuscarAntiguedad, DiasReingresos)
    double DIASRETIROS = 0, FANTIG = 0, F_CUMPLE = 0, F_IniAntg = 0, F_FinAntg = 0;
    int32_t wPagVac = 0;
    // novelties: set to 1 by run (IniciarENV), moved by output (GenerarNVN)
    int32_t NroNovedad = 0;  // the run's novelty counter
};

// The run parameters, each in its own variable. Written by run
// (LeerParametrosIniciales/Finales); read by every module.
struct RunParams {
    uint8_t Debug = 0;                               // "Frt:Debug"
    std::string GenPTUD_D = std::string(4, ' ');     // "Tovu:GenPTUD_D"
    std::string HorasMinutos = std::string(4, ' ');  // "tovu:HorasMinutos"
    int32_t Fecha = 0;                               // "Frt:Fecha"
    std::string IncRet = " ";                        // "Frt:IncRet"
    std::string SinFAum = " ";                       // "Frt:SinFAum"
};

// Progress counters of the employee loop and of row loops: written by the
// log (ActualizarProgreso, PasoProgreso) and by run (PrepararSalida: the
// totals) and hours (the row counters of its row loops).
struct Progress {
    int64_t processed = 0, total = 0;
    int percent = 0, shown = 0;
    int pumpSteps = 0;
    int64_t rows = 0, rowTotal = 0;
};

// What the host supplies beyond the globals: how to ask the user, where the
// outputs go, what to limit the run to. Read-only for the run.
struct RunHost {
    bool terminal = false;               // a user is at a terminal
    bool quiet = false;                  // no progress display
    bool answerPrint = false;            // "print?" answered yes
    bool answerNoPrint = false;          // "print?" answered no
    int debugOverride = -1;              // >= 0 replaces "Frt:Debug"
    bool reconcile = false;              // the report ends with its reconciliation with the summary
    bool conceptDebug = false;           // every concept traced, whatever its "Frt:Debug"
    std::vector<std::string> employees;  // only these employees (empty = all)
    // explain: the one employee whose trace lines are wanted (blank: none).
    // Only the employees its lines depend on are processed.
    std::string explainEmployee;
    // The fewest employees processed before it (0: the usual number;
    // negative: every employee of the selection, as a run processes them).
    int explainWindow = 0;
    // Asks "end the program? [Y/n]"; true to end. Null: end.
    std::function<bool(const std::string& message)> askEnd;
    // Notes for the user (no printer, ...), shown on stderr by the host.
    std::function<void(const std::string& note)> note;
    // Each novelty the database took, with the concept-list line that
    // produced it (the host keeps the run's novelties in its register).
    std::function<void(const NvnRecord& novelty, const RtrLine& line)> noveltyAdded;
    // Told whose trace lines follow: an employee's code as its processing
    // begins, blank for the line that separates two employees. Null: nobody
    // listens.
    std::function<void(std::string_view employee)> traceOwner;
    // Set (by a signal, a stop button) to stop the run before its next
    // employee: the run ends with StopRequested. Null: never.
    const std::atomic<bool>* stopRequested = nullptr;
    // Adding to the novelties already there (--append): the first
    // consecutive number to give, and each employee and concept (clipped)
    // that already has a novelty of the period and origin.
    int32_t firstNovelty = 1;
    std::set<std::pair<std::string, std::string>> alreadyPaid;
    // explain: who is told how the explained employee was calculated, as
    // each record is complete (state/explanation.h). Null: nobody.
    std::function<void(const EmployeeExplanation&)> employeeExplained;
    std::function<void(const ConceptExplanation&)> conceptExplained;
    // Where the output files go until the run has completed. Null: straight
    // under their final names.
    OutputFiles* outputFiles = nullptr;
};

// The process name of the web host (SYF:PROCESO_WEB); any other name is a
// desktop host.
inline constexpr std::string_view kWebHostProcess = "Qorin.exe";

// The program was stopped by a refused statement (the user chose to end).
class RunStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A novelty that cannot be a sum of money (a value or hours not finite or
// beyond 1e15, negative hours): never written; the run stops on it.
class NoveltyOutOfBounds : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An output file could not be written (disk full, ...): the run fails.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host asked the run to stop (RunHost::stopRequested).
class StopRequested : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the run through `Salir`; caught by FRTGN.
struct RunExit {};

// All the state of one run. The data library `db` holds the record buffers
// (`db.EMP.rec`, ...) and globals (`db.GLO`, `db.SYF`): the buffers are
// written by whoever reads a row into them, the globals by run and, for
// GLO:W_F_CAMBIO, by retro (the change date) and measure (a vacation may
// move it).
// Why the procedure ended its run at the start, cancelled (response 2):
// written where it cancels, read by the host to say it.
enum class StartCancel {
    None,
    ConceptNotDefined,      // PRT.CPT_RET is not a row of CPT
    PayrollTypeNotDefined,  // the payroll type is not a row of TNM
    NoConcepts,             // neither a concept nor a grouping's concepts to pay
    DeviceAbandoned,        // the desktop's choice of device abandoned
};

struct RunState {
    RunState(DataLibrary& database, RunHost runHost) : db(database), lib(database), host(std::move(runHost)) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    DataLibrary& db;
    PayrollLibrary lib;
    RunHost host;
    Loc loc;
    Frt frt;
    Rpt rpt;
    std::vector<RtrLine> RTR;       // the concept list
    RtrLine rtr;                    // its line buffer
    std::vector<HcpRecord> QHCP;    // ordinary schedules: written by selection, read by hours
    std::vector<QempmEntry> QEMPM;  // salary periods: hours
    Work w;
    RunParams prm;
    Progress prog;
    int response = 0;        // the run's answer: run
    StartCancel cancelled = StartCancel::None;  // why it was cancelled at the start: run; read by the host
    std::string statement;   // the run's statement buffer: selection, hours, measure
    int64_t failedAdds = 0;  // novelties whose add the database refused: output; read by the host
    // Employee and concept of each novelty not added because one of the
    // period and origin was already there, as "E00013/0012": output; read by
    // the host.
    std::vector<std::string> skippedAlreadyPaid;
    // explain (selection): the employee in hand is processed only for what
    // it leaves to the next one. Its trace lines belong to nobody, its
    // novelties are neither added nor counted.
    bool replaying = false;
    // explain's trials (selection): each novelty is handed here instead of
    // being added.
    std::function<void(const NvnRecord& novelty, const RtrLine& line)> trialNovelty;
};

}  // namespace frtgn
