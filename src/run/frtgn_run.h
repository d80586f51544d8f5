// One run of the global generation of retroactive pay. The procedure's
// routines share their state by design: the local group `loc`, the concept
// parameters `frt`, the report period `rpt`, the concept list and its line
// buffer, the work variables `w`, and the data library's record buffers and
// globals. They live here, on one object per run, and every routine is a
// member function named as the payroll department knows it
// (`ProcesarEmpleado`, `BuscarSlr`, ...). Two runs on two threads are two
// objects with two data libraries: they share nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "external/data_library.h"
#include "external/payroll_library.h"

namespace frtgn {

class RetroReport;
class ProgressDisplay;

// A line of the concept list, and the line buffer the calculation works in.
struct RtrLine {
    std::string CONCEPTO = std::string(4, ' ');
    std::string DESCRIPCION = std::string(30, ' ');
    double FCTBSC = 0;
    double HORANTCPT = 0, HORACTCPT = 0, HORPGDCPT = 0;
    double VLRPGDCPT = 0, VLRTTLCPT = 0, VLRRETCPT = 0;
    double SLRANT = 0, SLRACT = 0;
};

// A salary period of the employee in hand.
struct QempmEntry {
    std::string EMPLEADO;
    int32_t FECHA = 0;
    int32_t FECHASIG = 0;
    std::string TPSALARIO;
    std::string CNSEMPH;
};

// The run's local group.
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

// The parameters of the concept in hand.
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

// The report period: the paying period and the retroactive range.
struct Rpt {
    int32_t DIAINI = 0, DIAFIN = 0, FCHINI = 0, FCHFNL = 0;
};

// The run-wide work variables, all zero when the run starts. Dates held in
// reals are day numbers.
struct Work {
    int32_t ChgSal = 0;
    double w_DA = 0, w_DD = 0;
    double Promedio = 0;
    double SlrDiaAnt = 0, SlrDiaAct = 0;
    double HrsPago = 0, VlrPago = 0;
    int32_t w_TAnt = 0;
    int32_t CNSHSL = 0;
    double W_SAL_BH = 0;
    double FactDias = 0;
    double Rtr_VlrPgdCpt = 0;
    // period measurement
    double f_ini = 0, f_fin = 0;
    double fvac = 0, fsv = 0, FchSalVac = 0, FchRegVac = 0;
    int32_t DIASFEB = 0;
    double FechaFeb = 0, f_ctrlFbrero = 0, DayF = 0;
    double divisor = 0;
    double DIASPER = 0, ValorAntes = 0, ValorDespues = 0, ValorObase = 0;
    // hours-based salary
    int32_t LON = 0, IX = 0;
    double HORASNVN = 0;
    double w_Valor = 0;
    int32_t FECHA = 0;
    double HORASENT = 0, MINUTOS = 0;
    double SALARIOM = 0, SALARIOH = 0;
    // seniority
    double DIASRETIROS = 0, FANTIG = 0, F_CUMPLE = 0, F_IniAntg = 0, F_FinAntg = 0;
    int32_t wPagVac = 0;
    // novelties
    int32_t NroNovedad = 0;  // the run's novelty counter
};

// The run parameters, each in its own variable.
struct RunParams {
    uint8_t Debug = 0;                        // "Frt:Debug"
    std::string GenPTUD_D = std::string(4, ' ');     // "Tovu:GenPTUD_D"
    std::string HorasMinutos = std::string(4, ' ');  // "tovu:HorasMinutos"
    int32_t Fecha = 0;                         // "Frt:Fecha"
    std::string IncRet = " ";                  // "Frt:IncRet"
    std::string SinFAum = " ";                 // "Frt:SinFAum"
};

// Progress counters of the employee loop and of row loops.
struct Progress {
    int64_t processed = 0, total = 0;
    int percent = 0, shown = 0;
    int pumpSteps = 0;
    int64_t rows = 0, rowTotal = 0;
};

// What the host supplies beyond the globals: how to ask the user, where the
// outputs go, what to limit the run to.
struct RunHost {
    bool terminal = false;           // a user is at a terminal
    bool quiet = false;              // no progress display
    bool answerPrint = false;        // "print?" answered yes
    int debugOverride = -1;          // >= 0 replaces "Frt:Debug"
    bool conceptDebug = false;       // every concept traced, whatever its "Frt:Debug"
    std::vector<std::string> employees;  // only these employees (empty = all)
    // Asks "end the program? [Y/n]"; true to end. Null: end.
    std::function<bool(const std::string& message)> askEnd;
    // Notes for the user (no printer, ...), shown on stderr by the host.
    std::function<void(const std::string& note)> note;
    // Each novelty the database took, with the concept-list line that
    // produced it (the host keeps the run's novelties in its register).
    std::function<void(const NvnRecord& novelty, const RtrLine& line)> noveltyAdded;
};

// The program was stopped by a refused statement (the user chose to end).
class RunStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrtgnRun {
public:
    FrtgnRun(DataLibrary& db, RunHost host);
    ~FrtgnRun();

    // The procedure: one run from start to end. The response is left in
    // GLO:GLOBALRESPONSE (1 completed, 2 cancelled). Throws RunStopped when
    // a refused statement ended the program.
    void FRTGN();

    // ---- shared state ----
    DataLibrary& db;
    PayrollLibrary lib;
    RunHost host;
    Loc loc;
    Frt frt;
    Rpt rpt;
    std::vector<RtrLine> RTR;  // the concept list
    RtrLine rtr;               // its line buffer
    std::vector<HcpRecord> QHCP;
    std::vector<QempmEntry> QEMPM;
    Work w;
    RunParams prm;
    Progress prog;
    int response = 0;
    std::string statement;     // the run's statement buffer
    std::FILE* textFile = nullptr;  // the text export file
    std::unique_ptr<RetroReport> report;
    std::unique_ptr<ProgressDisplay> progressDisplay;
    int64_t failedAdds = 0;    // novelties whose add the database refused
    // Concepts met so far, and whether their parameters are in range.
    std::map<std::string, bool, std::less<>> conceptInRange;

    // ---- run control ----
    bool IsWebHost() const;
    void Salir();                       // ends the run from any depth
    void IniciarENV();
    void LeerParametrosIniciales();     // "Frt:Debug", "Tovu:GenPTUD_D", "tovu:HorasMinutos"
    void LeerParametrosFinales();       // "Frt:Fecha", "Frt:IncRet", "Frt:SinFAum", "Frt:RevSalPost"
    void PrepararSalida();              // output set-up, web host or desktop
    void Terminar();                    // finishing on the desktop
    void Limpiar();                     // the end-of-run clean-up
    void PrepararArchivoTexto();        // text export file recreated empty
    void AbrirArchivoTexto();           // the text export file opened as it stands
    void CerrarArchivoTexto();

    // ---- statements and trace ----
    // Trace line written in every case.
    void Write(std::string_view text);
    // Trace line written when `on` is non-zero. Its text is built before
    // the call, switch on or off: where a routine runs for every concept of
    // every employee, write `if (on) Write(...)` instead, so that a line
    // that is not written is not built either.
    void Trace(bool on, std::string_view text) { if (on) Write(text); }
    bool RunDebug() const { return prm.Debug != 0; }
    bool CptDebug() const { return frt.DEBUG != 0; }
    // A refused statement: shows the message and, unless the user goes on,
    // ends the program (RunStopped). `clip` is put on the clipboard first.
    void Stop(const std::string& message, std::string_view clip = {});
    // The three shapes of the stop message.
    void StopA(std::string_view sep, std::string_view stmt);
    void StopB(std::string_view sep);
    void StopC();
    // One step of the event pump and row progress of a row loop.
    void PasoProgreso();
    std::string Fmt(std::string_view v) const { return PayrollLibrary::FNSQLFMT(v); }
    std::string FmtDate(int32_t d) const { return PayrollLibrary::FNSQLFMT_DATE(d); }
    std::string Cpt(std::string_view key) { return lib.VARCPTGEN(rtr.CONCEPTO, "No", "No", key); }

    // ---- selection ----
    void RecorrerEmpleados();           // the employee run loop
    void carga_agr();
    void CargarHorarios();

    // ---- retroactive calculation core ----
    void ProcesarEmpleado();
    void ActualizarProgreso();
    void ProcesarConcepto();            // one concept line in the line buffer
    void PasoEventos();                 // one step of the every-100 event pump
    void BuscarSlr();
    // Reads the salary-history statement in hand on to the next row that
    // counts as a salary in force before the change date; false at the end.
    // With "Frt:RevSalPost" "S" every row not dated on the change date counts.
    bool SiguienteSalarioAnterior();
    bool TipoDeCalculo();               // calculation type and final values; true = accepted
    // False, with the reason in the trace log, when a day count, date or
    // factor of the concept in hand is out of range: the concept is not
    // calculated.
    bool ConceptParametersInRange();
    void AsignaturaEMPM();
    void BuscarEMPC();
    void BUSCAHSLANT();
    void SalarioEMPM();
    void SalarioEMPC();

    // ---- period measurement ----
    // Days from `from` to `to` in a calendar of 30-day months, with the plain
    // day of the month (31 stays 31, the end of February is not raised).
    static double DiferenciaComercial(double from, double to);
    void BuscarDias();
    void manejofebrero();
    void BuscarVAC();
    void BuscarHVA();
    // One row of either vacation table; the window narrowed to the span.
    void VacacionDelPeriodo(int32_t leave, int32_t back, std::string_view table);
    void VentanaDeVacacion();
    void BuscarPago();
    void promedio();
    void BuscarOBase();

    // ---- hours-based salary and seniority ----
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
    void BuscarAntiguedad();
    void CargarVLD();
    void DiasReingresos();

    // ---- outputs ----
    void GenerarNVN();
    void EscribirEncabezado();          // header line of the text export file
    void EscribirLinea();               // detail line of the text export file
    void ImprimirDetalle();             // report detail line (desktop)
};

// Ends the run through `Salir`; caught by FRTGN.
struct RunExit {};

}  // namespace frtgn
