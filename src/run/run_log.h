// The run's log and its stops: trace lines to the trace log, the stop of a
// refused statement in its three message shapes, the progress display of a
// desktop run with its event pump. Every module writes through it; it reads
// the run parameters and the concept parameters for the trace switches.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "run/run_state.h"

namespace frtgn {

class ProgressDisplay;

class RunLog {
public:
    explicit RunLog(RunState& s);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Trace line written in every case.
    void Write(std::string_view text);
    // Trace line written when `on` is non-zero. Its text is built before
    // the call, switch on or off: where a routine runs for every concept of
    // every employee, write `if (on) Write(...)` instead, so that a line
    // that is not written is not built either.
    void Trace(bool on, std::string_view text) { if (on) Write(text); }
    bool RunDebug() const { return prm.Debug != 0; }
    bool CptDebug() const { return frt.DEBUG != 0; }
    // The run is hosted by the web host (its process name in SYF).
    bool IsWebHost() const;

    // A refused statement: shows the message and, unless the user goes on,
    // ends the program (RunStopped). `clip` is put on the clipboard first.
    void Stop(const std::string& message, std::string_view clip = {});
    // The three shapes of the stop message.
    void StopA(std::string_view sep, std::string_view stmt);
    void StopB(std::string_view sep);
    void StopC();

    // The progress display of a desktop run: opened by run, closed at the
    // end (closing twice is harmless).
    void AbrirProgreso(const std::string& title, bool shown);
    void CerrarProgreso();
    // The employee in hand on the display.
    void MostrarEmpleado(std::string_view text);
    // One step of the every-100 event pump (desktop only).
    void PasoEventos();
    // One row of a row loop: the event pump and the row progress.
    void PasoProgreso();
    // One employee of the employee loop: the percentage shown.
    void ActualizarProgreso();

private:
    DataLibrary& db;
    const RunHost& host;
    const RunParams& prm;
    const Frt& frt;
    Progress& prog;
    std::unique_ptr<ProgressDisplay> progressDisplay;
};

}  // namespace frtgn
