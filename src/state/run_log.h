// The run's log and its stops: trace lines to the trace log, the stop of a
// refused statement in its three message shapes, the progress display of a
// desktop run with its event pump. Every module writes through it; it reads
// the run parameters and the concept parameters for the trace switches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/values.h"
#include "state/run_state.h"

namespace frtgn {

// ---- trace lines ----
// A trace line is written from its pieces: texts as they are, whole numbers
// in their digits, reals in the trace's number form (TraceNumber: at most 15
// significant digits, no trailing zeros), and dates and times in the forms
// below. Nothing is formatted until the line is built, and a line whose
// switch is off is not built at all.
struct Dots {  // a date dd.mm.yyyy ("" for 0); a real date counts its whole day
    int32_t day;
    Dots(int32_t d) : day(d) {}
    Dots(double d) : day(WholeDay(d)) {}
};
struct Slashes {  // a date dd/mm/yyyy ("" for 0)
    int32_t day;
    Slashes(int32_t d) : day(d) {}
};
struct HhMm {  // a time of day hh:mm, from hundredths of a second
    int64_t hundredths;
};
struct ClippedText {  // a text without its trailing blanks
    std::string_view text;
};
struct Padded {  // a text cut or filled with blanks to a width
    std::string_view text;
    size_t width;
};

template <class T>
void AppendTracePiece(std::string& line, const T& piece) {
    if constexpr (std::is_same_v<T, Dots>)
        line += DateDots(piece.day);
    else if constexpr (std::is_same_v<T, Slashes>)
        line += DateSlashes(piece.day);
    else if constexpr (std::is_same_v<T, HhMm>)
        line += TimeHhMm(piece.hundredths);
    else if constexpr (std::is_same_v<T, ClippedText>)
        line += Clip(piece.text);
    else if constexpr (std::is_same_v<T, Padded>)
        line += Pad(piece.text, piece.width);
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char>)
        static_assert(!sizeof(T), "a switch or a character is no piece of a trace line");
    else if constexpr (std::is_integral_v<T>)
        line += std::to_string(piece);
    else if constexpr (std::is_floating_point_v<T>)
        line += TraceNumber(piece);
    else
        line += std::string_view(piece);
}

// The line made of `pieces`, in order.
template <class... P>
std::string TraceLine(const P&... pieces) {
    std::string line;
    (AppendTracePiece(line, pieces), ...);
    return line;
}

class ProgressDisplay;

class RunLog {
public:
    explicit RunLog(RunState& s);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Trace line written in every case.
    void Write(std::string_view text);
    template <class... P>
    requires(sizeof...(P) > 1) void Write(const P&... pieces) { Write(std::string_view(TraceLine(pieces...))); }
    // Trace line written, and built, only when `on`.
    template <class... P>
    void Trace(bool on, const P&... pieces) {
        if (on) Write(std::string_view(TraceLine(pieces...)));
    }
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
    // The employee in hand in the progress window (its code before the
    // text, when given).
    void MostrarEmpleado(std::string_view text, std::string_view code = {});
    // One step of the every-100 event pump (desktop only).
    void PasoEventos();
    // One row of a row loop: the event pump and the row progress.
    void PasoProgreso();
    // One employee of the employee loop: the percentage shown.
    void ActualizarProgreso();
    // The run's work done (the report made): 100 % shown.
    void CompletarProgreso();

private:
    DataLibrary& db;
    const RunHost& host;
    const RunParams& prm;
    const Frt& frt;
    Progress& prog;
    std::unique_ptr<ProgressDisplay> progressDisplay;
};

}  // namespace frtgn
