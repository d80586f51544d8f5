// What every module of the procedure reaches besides its own state groups:
// the data library with its record buffers and globals, the payroll library
// and the run's log. The short forms (Write, RunDebug, StopB, Fmt, Cpt, ...)
// let a routine body read the same in whichever module it lives.
#pragma once

#include <string>
#include <string_view>

#include "external/payroll_library.h"
#include "state/run_log.h"
#include "state/run_state.h"

namespace frtgn {

class RunModule {
protected:
    RunModule(RunState& s, RunLog& runLog) : db(s.db), lib(s.lib), log(runLog), line_(s.rtr) {}

    DataLibrary& db;
    PayrollLibrary& lib;
    RunLog& log;

    void Write(std::string_view text) { log.Write(text); }
    template <class... P>
    requires(sizeof...(P) > 1) void Write(const P&... pieces) { log.Write(pieces...); }
    template <class... P>
    void Trace(bool on, const P&... pieces) {
        log.Trace(on, pieces...);
    }
    bool RunDebug() const { return log.RunDebug(); }
    bool CptDebug() const { return log.CptDebug(); }
    bool IsWebHost() const { return log.IsWebHost(); }
    void Stop(const std::string& message, std::string_view clip = {}) { log.Stop(message, clip); }
    void StopA(std::string_view sep, std::string_view stmt) { log.StopA(sep, stmt); }
    void StopB(std::string_view sep) { log.StopB(sep); }
    void StopC() { log.StopC(); }
    void PasoProgreso() { log.PasoProgreso(); }
    void PasoEventos() { log.PasoEventos(); }
    static std::string Fmt(std::string_view v) { return PayrollLibrary::FNSQLFMT(v); }
    static std::string FmtDate(int32_t d) { return PayrollLibrary::FNSQLFMT_DATE(d); }
    // A parameter of the concept in the line buffer.
    std::string Cpt(std::string_view key) { return lib.VARCPTGEN(line_.CONCEPTO, "No", "No", key); }

private:
    const RtrLine& line_;
};

}  // namespace frtgn
