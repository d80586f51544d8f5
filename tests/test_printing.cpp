// Printing and preview against stand-ins for lp, lpstat, xdg-open and the
// pager (scripts on PATH that record how they were called): the argument
// vectors, the answers when there is no printer, and the preview's choices
// between viewer, pager and the question "print?".
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/printing.h"
#include "report_support.h"

namespace frtgn {
namespace {

using namespace test;

// Keeps programs and documents apart: bin holds the scripts that stand in for system programs,
// work holds the reports and what the scripts save. A test writes a script, puts bin on PATH with
// a PathGuard, calls the printing code and then reads back what the script recorded. Because bin
// can also be the whole PATH, a test can make a program missing even on a machine that has it
// installed.
class ReportPrinting : public ::testing::Test {
protected:
    // A stand-in that writes its arguments, one a line, to <name>.args.
    void FakeProgram(const std::string& name, const std::string& extra = "") {
        // The quoted "$@" keeps an argument with spaces on one line, though one holding a newline
        // would be recorded as several. The redirection truncates the record, so it tells of the
        // last call only. The extra commands come after the recording, so a script that ends with
        // exit 1 still leaves its arguments.
        WriteScript(bin / name,
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (bin / name) + ".args'\n" + extra);
    }
    std::vector<std::string> ArgsOf(const std::string& name) { return Lines(ReadFile(bin / (name + ".args"))); }
    // PATH with the stand-ins and the shell's own tools.
    std::string Path() { return bin.path().string() + ":/usr/bin:/bin"; }

    TempDir bin, work;
};

TEST_F(ReportPrinting, PrintsThroughLpWithOneArgumentPerValue) {
    FakeProgram("lp", "echo 'request id is Oficina-7 (1 file(s))'");
    PathGuard path(Path());
    // The space and the $(...) would be split or expanded if the command line went through a
    // shell, so finding the name unchanged as the last argument shows that it did not.
    const std::string pdf = work / "informe $(rm -rf x).pdf";
    WriteFile(pdf, "%PDF");
    // Zero copies are raised to one, and an empty printer name leaves out -d altogether, which
    // leaves the choice of printer to lp. The second name holds a semicolon and spaces and must
    // still arrive as a single argument.
    const struct {
        int copies;
        std::string printer;
        std::vector<std::string> args;
    } cases[] = {
        {2, "", {"-n", "2", pdf}},
        {0, "Oficina 2; rm -rf /tmp/x", {"-n", "1", "-d", "Oficina 2; rm -rf /tmp/x", pdf}},
    };
    for (const auto& c : cases) {
        PrintOutcome o = PrintDocument(pdf, c.copies, c.printer);
        EXPECT_TRUE(o.printed) << o.message;
        EXPECT_EQ(o.message, "request id is Oficina-7 (1 file(s))");
        EXPECT_EQ(ArgsOf("lp"), c.args);
    }
}

TEST_F(ReportPrinting, NoPrinterIsAMessageNotAFailure) {
    const std::string pdf = work / "informe.pdf";
    WriteFile(pdf, "%PDF");
    {
        // The inner block ends this guard before the failing lp is written and PATH is set again,
        // so the two causes, lp missing and lp refusing, are tested apart.
        PathGuard path(bin.path().string());  // no lp anywhere
        PrintOutcome o = PrintDocument(pdf, 1);
        EXPECT_FALSE(o.printed);
        EXPECT_NE(o.message.find("'lp' is not available"), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("cups-client"), std::string::npos) << o.message;
    }
    // The complaint goes to standard error with a non-zero status, and the message expected below
    // is that text behind "nothing was printed: ", without its final newline.
    FakeProgram("lp", "echo 'lp: Error - No default destination.' >&2; exit 1");
    PathGuard path(Path());
    PrintOutcome o = PrintDocument(pdf, 1);
    EXPECT_FALSE(o.printed);
    EXPECT_EQ(o.message, "nothing was printed: lp: Error - No default destination.");
}

TEST_F(ReportPrinting, DefaultPrinterComesFromLpstat) {
    // The name is what follows the colon, and only when lpstat succeeds. The third output has a
    // colon as well, so its exit status 1 is what keeps "Bad file descriptor" from being taken for
    // a printer.
    const struct {
        const char* output;
        int status;
        const char* name;
    } cases[] = {
        {"system default destination: Oficina_Piso2", 0, "Oficina_Piso2"},
        {"no system default destination", 0, ""},
        {"lpstat: Bad file descriptor", 1, ""},
    };
    PathGuard path(Path());
    for (const auto& c : cases) {
        FakeProgram("lpstat", std::string("echo '") + c.output + "'; exit " + std::to_string(c.status));
        EXPECT_EQ(DefaultPrinterName(), c.name) << c.output;
        EXPECT_EQ(ArgsOf("lpstat"), std::vector<std::string>{"-d"});
    }
    // PATH now names a directory that does not exist, so lpstat cannot be started; that gives the
    // same empty name as having no default printer.
    PathGuard none(bin.path().string() + "/nothing");
    EXPECT_EQ(DefaultPrinterName(), "");
}

TEST_F(ReportPrinting, PreviewOpensTheViewerOnACopyThatStays) {
    FakeProgram("xdg-open");
    PathGuard path(Path());
    const std::string pdf = work / "informe.pdf";
    WriteFile(pdf, "%PDF-1.5 report");
    // The first flag stands for a display and leads to the viewer; the next two belong to the
    // terminal and are both off here, so there is nobody to ask and the answer is no.
    PreviewSurroundings desktop{true, false, false, "less"};
    std::istringstream in;
    std::ostringstream out;
    EXPECT_FALSE(ShowPreview(pdf, {"page one\n"}, false, desktop, in, out)) << "no terminal to ask: no";
    // The record is read as soon as ShowPreview returns, so this holds only if the viewer command
    // has finished by then.
    std::vector<std::string> args = ArgsOf("xdg-open");
    ASSERT_EQ(args.size(), 1u);
    // The viewer gets another path with the same bytes. The copy must outlive the call because
    // xdg-open hands the file to a program that may read it later, so the test removes it itself.
    EXPECT_NE(args[0], pdf);
    EXPECT_EQ(ReadFile(args[0]), "%PDF-1.5 report");
    std::filesystem::remove(args[0]);
    EXPECT_EQ(out.str(), "");
}

TEST_F(ReportPrinting, PreviewOnATerminalPagesTheTextAndAsks) {
    const std::string shown = work / "shown.txt";
    // This pager saves its arguments and its standard input separately, so the option and the text
    // can be checked on their own.
    WriteScript(bin / "fakepager", "printf '%s\\n' \"$@\" > '" + shown + ".args'; cat > '" + shown + "'");
    PathGuard path(Path());
    const std::string pdf = work / "informe.pdf";
    WriteFile(pdf, "%PDF");
    // The pager setting is a command with an option: it has to be split into the program fakepager
    // and the one argument -R.
    PreviewSurroundings terminal{false, true, true, "fakepager -R"};
    // Only an explicit yes prints: a bare Enter and the end of input (the empty string) both count
    // as no. In the last case the answer is given beforehand, so no question appears and the typed
    // "n" has no effect.
    const struct {
        const char* typed;
        bool answerYes;
        bool print;
        bool asked;
    } cases[] = {
        {"y\n", false, true, true}, {"Yes\n", false, true, true}, {"n\n", false, false, true},
        {"\n", false, false, true}, {"", false, false, true},     {"n\n", true, true, false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.typed);
        std::ostringstream out;
        EXPECT_EQ(ShowPreview(pdf, {"page one\n", "page two\n"}, c.answerYes, terminal, in, out), c.print) << c.typed;
        EXPECT_EQ(out.str(), c.asked ? "print? [y/N] " : "") << c.typed;
        std::string text = ReadFile(shown);
        EXPECT_EQ(text.find("page one\n"), 0u);
        EXPECT_NE(text.find("page two\n"), std::string::npos);
        EXPECT_EQ(Lines(ReadFile(shown + ".args")), std::vector<std::string>{"-R"});
    }
}

TEST_F(ReportPrinting, WithoutTerminalOrDisplayNothingIsShownAndTheAnswerIsNo) {
    PathGuard path(bin.path().string());  // a pager or viewer started now would fail the test below
    std::istringstream in("y\n");
    std::ostringstream out;
    PreviewSurroundings none{false, false, false, "less"};
    // The waiting "y" must not count, since without a terminal no question is put; the answer
    // passed in decides alone. The report's path need not exist, as nothing opens it.
    EXPECT_FALSE(ShowPreview("/nonexistent.pdf", {"page\n"}, false, none, in, out));
    EXPECT_TRUE(ShowPreview("/nonexistent.pdf", {"page\n"}, true, none, in, out));
    EXPECT_EQ(out.str(), "");
}

TEST_F(ReportPrinting, ProgramsGetTheirInputAndGiveTheirOutput) {
    // More than a pipe holds in both directions at once.
    std::string big(300000, 'x');
    // cat writes back while it is still being fed. Sending all 300000 bytes before reading any
    // output would leave both sides blocked on full pipes.
    ProgramResult r = RunProgram({"sh", "-c", "cat; echo done >&2"}, true, big);
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), big.size());
    EXPECT_EQ(r.errors, "done\n");
    // head quits after 10 bytes, so the rest of the input meets a closed pipe. By default that
    // raises SIGPIPE, which would end the test process; instead the program's own status 3 has to
    // come back.
    ProgramResult early = RunProgram({"sh", "-c", "head -c 10 >/dev/null; exit 3"}, true, big);
    EXPECT_EQ(early.exitCode, 3) << "a reader that leaves early does not stop us";
    // A program that cannot be found is reported through started and startError, apart from one
    // that ran and returned a failing status.
    ProgramResult missing = RunProgram({"frtgn-no-such-program"}, true);
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.startError.find("frtgn-no-such-program"), std::string::npos);
}

}  // namespace
}  // namespace frtgn

namespace frtgn {
namespace {

using namespace test;

// What each destination does with a finished report, with and without a
// terminal, asked or answered by --print / --no-print: which of the pager,
// lp and the Disco file were used, what was asked, and the notes. A report
// asked for and not printed is kept in a file the note names, in the
// application path.
TEST_F(ReportPrinting, EachDestinationDeliversWithOrWithoutATerminal) {
    FakeProgram("lp", "echo 'request id is Oficina-8 (1 file(s))'");
    const std::string paged = work / "paged.txt";
    WriteScript(bin / "fakepager", "cat > '" + paged + "'");
    PathGuard path(Path());
    const std::string pdf = work / "informe.pdf";
    WriteFile(pdf, "%PDF report");
    const PreviewSurroundings none{false, false, false, "fakepager"}, terminal{false, true, true, "fakepager"};
    const std::string disco = work / "r.pdf";
    const std::string kept = "; it is in ";
    // a report not printed is kept in the application path, not the system's temporary folder
    const std::string keepIn = work / "app";
    std::filesystem::create_directories(keepIn);
    // Enter picks the capital letter of the question: yes for Impresora, no for Archivo. In "disk,
    // terminal, preview then yes" the typed "p" runs the pager, the second question then reads
    // "y", and the Disco file is written without lp being called.
    struct Case {
        const char* name;
        std::string destination;
        PrintAnswer answer;
        PreviewSurroundings where;
        const char* typed;
        std::string asked;
        bool paged, printed, written;
        std::string note;  // the last note, up to a kept file's name
    } cases[] = {
        {"printer, no terminal", "Impresora", PrintAnswer::Ask, none, "", "", false, true, false,
         "request id is Oficina-8 (1 file(s))"},
        {"disk, no terminal", "Disco", PrintAnswer::Ask, none, "", "", false, false, true,
         "report printed to the file " + disco},
        {"screen, no terminal", "Pantalla", PrintAnswer::Ask, none, "", "", false, false, false,
         "no terminal or display to show the preview on: the report was not shown (--destination Disco --file "
         "FILE.pdf writes it to a file)"},
        {"screen, no terminal, --print", "Pantalla", PrintAnswer::Yes, none, "", "", false, true, false,
         "request id is Oficina-8 (1 file(s))"},
        {"files, no terminal", "MetaFile", PrintAnswer::Ask, none, "", "", false, false, false, ""},
        {"printer, terminal, enter", "Impresora", PrintAnswer::Ask, terminal, "\n",
         "print the report on the printer? [Y/n, p: preview first] ", false, true, false,
         "request id is Oficina-8 (1 file(s))"},
        {"disk, terminal, preview then yes", "Disco", PrintAnswer::Ask, terminal, "p\ny\n",
         "print the report to the file " + disco + "? [Y/n, p: preview first] print? [y/N] ", true, false, true,
         "report printed to the file " + disco},
        {"disk, terminal, no", "Disco", PrintAnswer::Ask, terminal, "n\n",
         "print the report to the file " + disco + "? [Y/n, p: preview first] ", false, false, false,
         "the report was not printed to the file " + disco + kept},
        {"printer, terminal, --no-print", "Impresora", PrintAnswer::No, terminal, "y\n", "", false, false, false,
         "the report was not printed on the printer" + kept},
        {"disk, terminal, --print", "Disco", PrintAnswer::Yes, terminal, "n\n", "", false, false, true,
         "report printed to the file " + disco},
        {"screen, terminal, --no-print", "Pantalla", PrintAnswer::No, terminal, "y\n", "", true, false, false, ""},
        {"screen, terminal, yes", "Pantalla", PrintAnswer::Ask, terminal, "y\n", "print? [y/N] ", true, true, false,
         "request id is Oficina-8 (1 file(s))"},
        {"files, terminal, enter", "Archivo", PrintAnswer::Ask, terminal, "\n",
         "print the report on the printer? [y/N, p: preview first] ", false, false, false, ""},
    };
    for (const auto& c : cases) {
        // The checks below go by whether these files exist, so traces of the previous case would
        // pass for actions of this one.
        std::filesystem::remove(paged);
        std::filesystem::remove(bin / "lp.args");
        std::filesystem::remove(disco);
        std::istringstream in(c.typed);
        std::ostringstream out;
        // The callback writes the Disco file and gives it other content than the PDF. The 2 is the
        // number of copies, which shows up as "-n 2" when lp is used.
        auto notes = DeliverReport(
            pdf, {"page one\n"}, {c.destination, disco, 2, c.answer, keepIn},
            [](const std::string& f) { WriteFile(f, "%PDF disco"); }, c.where, in, out);
        EXPECT_EQ(out.str(), c.asked) << c.name;
        EXPECT_EQ(std::filesystem::exists(paged), c.paged) << c.name;
        EXPECT_EQ(std::filesystem::exists(bin / "lp.args"), c.printed) << c.name;
        if (c.printed) {
            EXPECT_EQ(ArgsOf("lp"), (std::vector<std::string>{"-n", "2", pdf})) << c.name;
        }
        EXPECT_EQ(std::filesystem::exists(disco), c.written) << c.name;
        // An empty expected note means no notes at all. Otherwise only the start of the last note
        // is compared, because the name of a kept file is not known beforehand.
        if (c.note.empty()) {
            EXPECT_TRUE(notes.empty()) << c.name << ": " << testing::PrintToString(notes);
            continue;
        }
        ASSERT_FALSE(notes.empty()) << c.name;
        EXPECT_EQ(notes.back().substr(0, c.note.size()), c.note) << c.name;
        // Tests whether the expected note ends in "; it is in ", so that a file name must follow.
        // The length is compared first because the subtraction is unsigned and would wrap for a
        // shorter note.
        if (c.note.size() >= kept.size() && c.note.compare(c.note.size() - kept.size(), kept.size(), kept) == 0) {
            std::string file = notes.back().substr(c.note.size());
            // The name is cut at the first space, so the application path used here must not
            // contain one.
            file = file.substr(0, file.find(' '));
            EXPECT_EQ(ReadFile(file), "%PDF report") << c.name;
            EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(keepIn)) << c.name;
            std::filesystem::remove(file);
        }
    }
}

TEST_F(ReportPrinting, AReportThePrinterRefusedIsKept) {
    PathGuard path(bin.path().string());  // no lp
    const std::string pdf = work / "informe.pdf";
    WriteFile(pdf, "%PDF report");
    std::istringstream in;
    std::ostringstream out;
    // The folder for kept reports is empty this time, and no writer for a Disco file is given
    // because the destination is the printer.
    auto notes = DeliverReport(pdf, {"page\n"}, {"Impresora", "", 1, PrintAnswer::Ask, ""}, nullptr,
                               {false, false, false, "less"}, in, out);
    ASSERT_EQ(notes.size(), 1u);
    // The wording differs from the note for a report the user declined, and here the path runs to
    // the end of the note, so nothing is cut off after it.
    const std::string at = "; the report is in ";
    auto pos = notes[0].find(at);
    ASSERT_NE(pos, std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("'lp' is not available"), std::string::npos) << notes[0];
    const std::string file = notes[0].substr(pos + at.size());
    EXPECT_EQ(ReadFile(file), "%PDF report");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace frtgn
