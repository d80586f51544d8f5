// Statement and trace mechanics shared by every routine: trace lines to the
// trace log, the stop of a refused statement in its three message shapes,
// and the progress display with the event pump of long loops.
#include "state/run_log.h"

#include <fstream>

#include "platform/progress.h"
#include "platform/values.h"

namespace frtgn {

// Turns refused statements into stops and keeps the progress figures of the long loops. The three
// StopX methods differ in the message they build and all end in Stop, which throws RunStopped
// unless the host chooses to go on. The progress methods count in prog and GLO.TREG, and touch the
// display only between AbrirProgreso and CerrarProgreso.
RunLog::RunLog(RunState& s) : db(s.db), host(s.host), prm(s.prm), frt(s.frt), prog(s.prog) {}

// Defined here, where progress.h makes ProgressDisplay complete, as deleting the display requires.
RunLog::~RunLog() = default;

void RunLog::Write(std::string_view text) { db.AddTrace(text); }

bool RunLog::IsWebHost() const { return EqualsNoCase(Clip(db.SYF.PROCESO_WEB), kWebHostProcess); }

// Returns normally when the host declines to end, so the code after a StopX call must cope with
// the refused statement.
void RunLog::Stop(const std::string& message, std::string_view clip) {
    // The file is written and closed before the host is asked; an empty clip leaves an earlier
    // file as it was.
    if (!clip.empty()) {
        // the clipboard of this host is a file next to the application
        std::ofstream out(Clip(db.GLO.appPath) + "FRTGN.clip", std::ios::trunc);
        out << clip;
    }
    // Without an askEnd callback every stop ends the run.
    bool end = host.askEnd ? host.askEnd(message) : true;
    if (end) throw RunStopped(message);
}

void RunLog::StopA(std::string_view sep, std::string_view stmt) {
    Stop(db.Error() + std::string(sep) + db.FileError() + " " + std::string(stmt), stmt);
}

// Leads with the numeric code instead of the error text: code 42 and sep " OGR " give "42 OGR "
// and then the file error.
void RunLog::StopB(std::string_view sep) { Stop(std::to_string(db.ErrorCode()) + std::string(sep) + db.FileError()); }

void RunLog::StopC() { Stop(db.Error() + " " + db.FileError()); }

void RunLog::AbrirProgreso(const std::string& title, bool shown) {
    progressDisplay = std::make_unique<ProgressDisplay>(title, shown);
    progressDisplay->SetText("");
}

void RunLog::CerrarProgreso() {
    if (progressDisplay) progressDisplay->Close();
    progressDisplay.reset();
}

void RunLog::MostrarEmpleado(std::string_view text, std::string_view code) {
    if (IsWebHost() || !progressDisplay) return;
    progressDisplay->SetText(code.empty() ? std::string(text) : std::string(code) + " " + std::string(text));
    progressDisplay->Refresh();
}

void RunLog::PasoEventos() {
    if (IsWebHost()) return;
    // Events are pumped on every hundredth call, sparing the loops the cost on each row.
    if (++prog.pumpSteps >= 100) {
        if (progressDisplay) progressDisplay->ProcessEvents();
        prog.pumpSteps = 0;
    }
}

void RunLog::PasoProgreso() {
    PasoEventos();
    ++prog.rows;
    // Multiplied as a double, so fractions survive: row 25 of 200 gives 12.5.
    db.GLO.TREG = prog.rowTotal == 0 ? 0 : static_cast<double>(prog.rows) * 100 / static_cast<double>(prog.rowTotal);
    if (progressDisplay) progressDisplay->Refresh();
}

void RunLog::CompletarProgreso() {
    // With percent at 100, later calls of ActualizarProgreso only count.
    prog.percent = prog.shown = 100;
    db.GLO.TREG = 100;
    if (progressDisplay) {
        progressDisplay->SetCount(prog.total, prog.total);
        progressDisplay->Refresh();
    }
}

void RunLog::ActualizarProgreso() {
    ++prog.processed;
    if (prog.percent >= 100) return;
    // Integer division rounds down: 2 of 300 gives 0, 3 gives 1.
    int64_t pct = prog.total == 0 ? 0 : prog.processed * 100 / prog.total;
    prog.percent = static_cast<int>(pct > 100 ? 100 : pct);
    if (progressDisplay) progressDisplay->SetCount(prog.processed, prog.total);
    // Redraws only when the whole percent changes.
    if (prog.percent != prog.shown) {
        prog.shown = prog.percent;
        db.GLO.TREG = prog.percent;
        if (progressDisplay) {
            progressDisplay->SetPercent(prog.percent);
            progressDisplay->Refresh();
        }
    }
}

}  // namespace frtgn
