// Printing and previewing the report on this desktop. Pages go to the CUPS
// queue through `lp`; the default printer comes from `lpstat -d`. The
// preview opens the PDF with the desktop's viewer when there is a display,
// shows the pages as text through the pager on a terminal otherwise, and
// then asks whether to print. Programs are started with an argument vector,
// never through a shell, so no file or printer name is ever interpreted.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// The outcome of a program started by RunProgram.
struct ProgramResult {
    bool started = false;  // false: not found or could not be started
    int exitCode = -1;     // the exit status, or 128 + signal
    std::string output;    // standard output, when captured
    std::string errors;    // standard error, when captured
    std::string startError;
};

// Runs argv[0] (looked up in PATH) with `input` on its standard input when
// given (otherwise it inherits ours) and waits for it. With `capture` its
// standard output and error are collected instead of shown.
ProgramResult RunProgram(const std::vector<std::string>& argv, bool capture,
                         const std::optional<std::string>& input = std::nullopt);

struct PrintOutcome {
    bool printed = false;
    std::string message;  // what happened, for the user: the queue's answer or why nothing was printed
};

// Sends a PDF to the printer `printer` (blank: the default destination) in
// `copies` copies. No printer or no `lp` is not an error of the run: the
// outcome says so and nothing is printed.
PrintOutcome PrintDocument(const std::string& pdfPath, int copies, std::string_view printer = {});

// The name of the default printer, blank when there is none (or no CUPS).
std::string DefaultPrinterName();

// The desktop the preview runs on; Detect() reads it from this process.
struct PreviewSurroundings {
    bool display = false;    // DISPLAY or WAYLAND_DISPLAY is set
    bool stdoutTty = false;  // the pages can be shown as text
    bool stdinTty = false;   // the user can be asked
    std::string pager;       // $PAGER, "less" when unset or blank

    static PreviewSurroundings Detect();
};

// Shows the report and returns whether the user asked to print it. The PDF
// is copied first to a file of its own that outlives the call, because the
// viewer reads it after xdg-open has returned. `answerYes` answers the
// question "print?" with yes without asking; without a terminal the answer
// is no.
bool ShowPreview(const std::string& pdfPath, const std::vector<std::string>& pageTexts, bool answerYes);
bool ShowPreview(const std::string& pdfPath, const std::vector<std::string>& pageTexts, bool answerYes,
                 const PreviewSurroundings& where, std::istream& in, std::ostream& out);

// The answer to "print?": asked, or given by --print / --no-print.
enum class PrintAnswer { Ask, Yes, No };

// Where a finished report goes.
struct ReportDestination {
    std::string name;  // Pantalla, Impresora, Disco, Archivo or MetaFile
    std::string file;  // the PDF file of Disco
    int copies = 1;
    PrintAnswer answer = PrintAnswer::Ask;
    // where a report asked for and not printed is kept (the application
    // path); the system's temporary folder when empty
    std::string keepIn;
};

// Delivers the report at `pdfPath` to its destination and returns the notes
// for the user. Pantalla previews it (viewer, or pager on a terminal) and
// asks "print?"; with neither a display nor a terminal it only says so and
// how to have the report as a file. Impresora and Disco print (Disco: `writeTo(file)` writes
// the PDF there); on a terminal they ask first, before any pager ("p" shows
// the preview first), and without one they print without asking. Archivo
// and MetaFile have written their files: on a terminal they offer to print
// too. A report asked for and not printed, by answer or because the printer
// failed, is kept in a file the note names, in `keepIn`.
std::vector<std::string> DeliverReport(const std::string& pdfPath, const std::vector<std::string>& pageTexts,
                                       const ReportDestination& destination,
                                       const std::function<void(const std::string&)>& writeTo);
std::vector<std::string> DeliverReport(const std::string& pdfPath, const std::vector<std::string>& pageTexts,
                                       const ReportDestination& destination,
                                       const std::function<void(const std::string&)>& writeTo,
                                       const PreviewSurroundings& where, std::istream& in, std::ostream& out);

}  // namespace frtgn
