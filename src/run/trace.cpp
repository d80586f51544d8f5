// Statement and trace mechanics shared by every routine: trace lines to the
// trace log, the stop of a refused statement in its three message shapes,
// and the event pump of long row loops.
#include <fstream>

#include "platform/progress.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::Write(std::string_view text) { db.AddTrace(text); }

void FrtgnRun::Stop(const std::string& message, std::string_view clip) {
    if (!clip.empty()) {
        // the clipboard of this host is a file next to the application
        std::ofstream out(Clip(db.GLO.appPath) + "FRTGN.clip", std::ios::trunc);
        out << clip;
    }
    bool end = host.askEnd ? host.askEnd(message) : true;
    if (end) throw RunStopped(message);
}

void FrtgnRun::StopA(std::string_view sep, std::string_view stmt) {
    Stop(db.Error() + std::string(sep) + db.FileError() + " " + std::string(stmt), stmt);
}

void FrtgnRun::StopB(std::string_view sep) {
    Stop(std::to_string(db.ErrorCode()) + std::string(sep) + db.FileError());
}

void FrtgnRun::StopC() { Stop(db.Error() + " " + db.FileError()); }

void FrtgnRun::PasoProgreso() {
    if (!IsWebHost()) {
        if (++prog.pumpSteps >= 100) {
            if (progressDisplay) progressDisplay->ProcessEvents();
            prog.pumpSteps = 0;
        }
    }
    ++prog.rows;
    db.GLO.TREG = prog.rowTotal == 0 ? 0 : static_cast<double>(prog.rows) * 100 / static_cast<double>(prog.rowTotal);
    if (progressDisplay) progressDisplay->Refresh();
}

}  // namespace frtgn
