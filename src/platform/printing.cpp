// Printer queue, default printer and preview, through the desktop's own
// programs (lp, lpstat, xdg-open, the pager). Each program is started with
// posix_spawnp and an argument vector; its pipes are served with poll so a
// program that writes a lot while we feed it cannot stall either side.
#include "platform/printing.h"
#include "platform/language.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

// Runs outside programs and builds printing, preview and report delivery on them. Run starts a
// child and Exchange serves its pipes; the ProgramResult tells a program that did not start from
// one that ended with a failing status. PrintDocument, DefaultPrinterName and ShowPreview go
// through Run, while DeliverReport decides from the destination, the answer given beforehand and
// the surroundings whether to preview, ask, print or write a file. Pipes, signal mask and spawn
// settings belong to small objects whose destructors undo them on every way out.
extern char** environ;

namespace frtgn {

namespace {

// A pipe whose ends close themselves.
struct Pipe {
    // -1 marks a closed end; closeEnd and Exchange both go by it.
    int fd[2] = {-1, -1};
    Pipe() {
        // With O_CLOEXEC the child keeps only the ends that dup2 puts on its standard streams.
        // Otherwise it would hold the writing end of its own input and never see that input end.
        if (pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        // Forgetting the number makes a second call do nothing. Closing it again could hit another
        // file that has been given the same number since.
        fd[i] = -1;
    }
};

// The descriptor moves to be made in the child before the program starts.
struct SpawnActions {
    posix_spawn_file_actions_t a;
    SpawnActions() { posix_spawn_file_actions_init(&a); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
};

struct SpawnAttributes {
    posix_spawnattr_t a;
    SpawnAttributes() { posix_spawnattr_init(&a); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&a); }
};

// SIGPIPE blocked on this thread while we feed a child: a pager the user
// quits early must not end the run. A pending SIGPIPE is consumed before
// the old mask returns.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        // While SIGPIPE is blocked, writing to a pipe nobody reads fails with EPIPE, which
        // Exchange takes as the reader having left.
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &old_);
    }
    ~SigpipeGuard() {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        timespec zero{0, 0};
        // The zero timeout makes this a check without waiting; the loop ends once no SIGPIPE is
        // pending. One left pending would be delivered as soon as the old mask is back.
        while (sigtimedwait(&pipeOnly, nullptr, &zero) > 0) {}
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    // Run hands this mask to the child, which would otherwise inherit the blocked SIGPIPE.
    const sigset_t& oldMask() const { return old_; }

private:
    sigset_t old_;
};

// The child's environment: ours, with the settings of `extra` ("NAME=value")
// in place of inherited ones of the same name. Points into `extra`.
std::vector<char*> Environment(std::vector<std::string>& extra) {
    // Holds bare pointers into `extra` and `environ`, so neither may change until the program has
    // been started.
    std::vector<char*> env;
    for (std::string& e : extra) env.push_back(e.data());
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        // Names are compared with their equals sign, so "LC_ALL=" matches only LC_ALL and not a
        // longer name that begins alike.
        for (const std::string& x : extra)
            if (entry.substr(0, entry.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1)) replaced = true;
        if (!replaced) env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

// Feeds the child `input` and, with `capture`, reads its output and errors
// into `r`, until every pipe is closed.
void Exchange(Pipe& in, Pipe& out, Pipe& err, bool capture, const std::optional<std::string>& input,
              ProgramResult& r) {
    size_t written = 0;
    if (input && input->empty()) in.closeEnd(1);
    for (;;) {
        // Built anew each round from the ends still open; the loop is over when none is left.
        std::vector<pollfd> fds;
        if (in.fd[1] >= 0) fds.push_back({in.fd[1], POLLOUT, 0});
        if (capture && out.fd[0] >= 0) fds.push_back({out.fd[0], POLLIN, 0});
        if (capture && err.fd[0] >= 0) fds.push_back({err.fd[0], POLLIN, 0});
        if (fds.empty()) break;
        // Waits without a time limit, as a pager stays open for as long as the user reads.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const pollfd& p : fds) {
            // A hang-up or an error also sets `revents`; the read or write that follows meets it
            // and closes that end.
            if (p.revents == 0) continue;
            // A closed end is -1, which no polled descriptor equals, so these comparisons still
            // hold after an end was closed earlier in the same round.
            if (p.fd == in.fd[1]) {
                // A pipe may take only part of the text; `written` remembers where the next round
                // goes on.
                ssize_t n = ::write(p.fd, input->data() + written, input->size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                // Nothing is lost here: the end stays open and the same bytes are offered again in
                // the next round.
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0 || written == input->size()) in.closeEnd(1);  // done, or the reader left
            } else {
                char buf[4096];
                ssize_t n = ::read(p.fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (p.fd == out.fd[0])
                        out.closeEnd(0);
                    else
                        err.closeEnd(0);
                    continue;
                }
                (p.fd == out.fd[0] ? r.output : r.errors).append(buf, static_cast<size_t>(n));
            }
        }
    }
}

ProgramResult Run(const std::vector<std::string>& argv, bool capture, const std::optional<std::string>& input,
                  const std::vector<std::string>& extraEnv) {
    ProgramResult r;
    if (argv.empty() || argv[0].empty()) {
        r.startError = "no program to run";
        return r;
    }
    // Made before the spawn, so SIGPIPE is already blocked when the first byte is written, and the
    // mask to give the child is known.
    SigpipeGuard guard;
    Pipe in, out, err;
    SpawnActions actions;
    // Without `input` the child shares our standard input.
    if (input) {
        posix_spawn_file_actions_adddup2(&actions.a, in.fd[0], STDIN_FILENO);
    }
    // Without capture the child writes straight to our output, which is how a pager reaches the
    // terminal.
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions.a, out.fd[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions.a, err.fd[1], STDERR_FILENO);
    }
    SpawnAttributes attrs;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, so the child's SIGPIPE is set back to its
    // default action here.
    posix_spawnattr_setsigdefault(&attrs.a, &defaults);
    posix_spawnattr_setsigmask(&attrs.a, &guard.oldMask());
    // Without these flags the two settings above would have no effect.
    posix_spawnattr_setflags(&attrs.a, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    // posix_spawnp wants pointers to non-const char, though it does not change the strings. They
    // point into `argv`, which outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv.begin(), extraEnv.end());
    std::vector<char*> env = Environment(envStore);

    pid_t pid = 0;
    // Returns the error number itself and need not set errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions.a, &attrs.a, args.data(), env.data());
    if (rc != 0) {
        r.startError = argv[0] + ": " + std::strerror(rc);
        return r;
    }
    r.started = true;
    // The child has its own copies by now. As long as we held the writing ends of its output, our
    // reads would never see the end and Exchange would not return.
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);
    if (!input) in.closeEnd(1);
    // Our end of the child's input must not block: a child that answers
    // while we feed it fills its output pipe, and we must drain that.
    if (in.fd[1] >= 0) fcntl(in.fd[1], F_SETFL, fcntl(in.fd[1], F_GETFL) | O_NONBLOCK);

    Exchange(in, out, err, capture, input, r);
    int status = 0;
    // Waited for only after the pipes are served, so a child with much to write is not left
    // blocked. An interrupted wait is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return r;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks ends here, so the search from the back below always finds a
    // character.
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Splits at white space only: "less -R" gives two words, and quotes have no special meaning.
std::vector<std::string> SplitWords(std::string_view s) {
    std::vector<std::string> words;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// A copy of the PDF that stays after the run, for a viewer that reads it
// later, in `folder` (the system's temporary folder when empty).
std::string KeepForViewer(const std::string& pdfPath, const std::string& folder = "") {
    std::error_code ec;
    std::filesystem::path base = folder.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(folder);
    // `ec` can only be set by the search for the temporary folder; a folder passed in leaves it
    // clear.
    if (ec) base = "/tmp";
    std::string name = (base / "frtgn-report-XXXXXX.pdf").string();
    // 4 is the length of ".pdf", which follows the X's to be replaced. The call creates the file,
    // so the name is taken at once.
    int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        throw std::runtime_error("cannot make a copy of the report for the viewer under " + base.string() + ": " +
                                 std::strerror(errno) + " (check TMPDIR)");
    ::close(fd);
    // The file already exists from mkstemps, so without overwrite_existing the copy would fail.
    std::filesystem::copy_file(pdfPath, name, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy the report " + pdfPath + " for the viewer: " + ec.message());
    return name;
}

std::string JoinPages(const std::vector<std::string>& pages) {
    std::string all;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) all += std::string(100, '=') + "\n";  // a page break on a terminal
        all += pages[i];
    }
    return all;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, bool capture, const std::optional<std::string>& input) {
    return Run(argv, capture, input, {});
}

PrintOutcome PrintDocument(const std::string& pdfPath, int copies, std::string_view printer) {
    PrintOutcome o;
    // An absolute path cannot be mistaken by lp for one of its options.
    std::error_code ec;
    std::string file = std::filesystem::absolute(pdfPath, ec).string();
    // When the absolute path cannot be worked out, the path is used as given.
    if (ec) file = pdfPath;
    // A count below 1 is raised to 1.
    std::vector<std::string> argv = {"lp", "-n", std::to_string(copies < 1 ? 1 : copies)};
    std::string queue = Trim(printer);
    // Without -d, lp chooses the queue itself.
    if (!queue.empty()) {
        argv.push_back("-d");
        argv.push_back(queue);
    }
    argv.push_back(file);
    // The C locale keeps lp's messages untranslated whatever the user's language.
    ProgramResult r = Run(argv, true, std::nullopt, {"LC_ALL=C"});
    if (!r.started) {
        o.message = "nothing was printed: the print command 'lp' is not available (" + r.startError +
                    "); install the CUPS client (Debian package cups-client) or choose another destination";
        return o;
    }
    if (r.exitCode != 0) {
        // Prefers what lp wrote as errors, then its ordinary output; the exit status is named only
        // when both are blank.
        std::string why = Trim(r.errors.empty() ? r.output : r.errors);
        o.message =
            "nothing was printed: " + (why.empty() ? "lp ended with status " + std::to_string(r.exitCode) : why);
        return o;
    }
    o.printed = true;
    o.message = Trim(r.output);
    if (o.message.empty()) o.message = "sent to the printer";
    return o;
}

std::string DefaultPrinterName() {
    // The C locale is needed here, since the text searched for below is lpstat's English wording.
    ProgramResult r = Run({"lpstat", "-d"}, true, std::nullopt, {"LC_ALL=C"});
    if (!r.started || r.exitCode != 0) return "";
    // "system default destination: NAME", or "no system default destination".
    const std::string_view key = "system default destination:";
    size_t at = r.output.find(key);
    if (at == std::string::npos || (at > 0 && r.output.compare(at - 3, 3, "no ") == 0)) return "";
    // From "system default destination: office" and a line end this leaves " office", which Trim
    // makes "office".
    std::string rest = r.output.substr(at + key.size());
    return Trim(rest.substr(0, rest.find('\n')));
}

PreviewSurroundings PreviewSurroundings::Detect() {
    PreviewSurroundings s;
    s.display = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
    s.stdoutTty = isatty(STDOUT_FILENO) == 1;
    s.stdinTty = isatty(STDIN_FILENO) == 1;
    const char* pager = std::getenv("PAGER");
    // A PAGER of nothing but blanks counts as not set, so the command has at least one word.
    s.pager = pager != nullptr && !Trim(pager).empty() ? pager : "less";
    return s;
}

bool ShowPreview(const std::string& pdfPath, const std::vector<std::string>& pageTexts, bool answerYes) {
    // Questions and notices go to standard error, apart from the pages on standard output.
    return ShowPreview(pdfPath, pageTexts, answerYes, PreviewSurroundings::Detect(), std::cin, std::cerr);
}

bool ShowPreview(const std::string& pdfPath, const std::vector<std::string>& pageTexts, bool answerYes,
                 const PreviewSurroundings& where, std::istream& in, std::ostream& out) {
    bool shown = false;
    if (where.display) {
        std::string copy = KeepForViewer(pdfPath);
        ProgramResult r = Run({"xdg-open", copy}, true, std::nullopt, {});
        // Only an exit status of 0 counts as shown; after anything else the user is told where the
        // copy is, and the terminal is tried next.
        shown = r.started && r.exitCode == 0;
        if (!shown)
            out << "the report could not be opened in a viewer ("
                << (r.started
                        ? Trim(r.errors.empty() ? "xdg-open ended with status " + std::to_string(r.exitCode) : r.errors)
                        : r.startError)
                << "); it is in " << copy << "\n";
    }
    if (!shown && where.stdoutTty) {
        std::string text = JoinPages(pageTexts);
        std::vector<std::string> pager = SplitWords(where.pager.empty() ? "less" : where.pager);
        ProgramResult r = Run(pager, false, text, {});
        // Only a pager that could not start leads here. One that was quit early or ended with a
        // failing status did run, so the pages are not written a second time.
        if (!r.started) {
            std::cout << text;  // no pager: the pages scroll by on the terminal
            std::cout.flush();
        }
    }
    // An answer given beforehand takes effect after the preview, without a question.
    if (answerYes) return true;
    // Nobody can answer without a terminal, so this counts as no.
    if (!where.stdinTty) return false;
    out << "print? [y/N] ";
    out.flush();
    std::string answer;
    // The end of the input also counts as no.
    if (!std::getline(in, answer)) return false;
    answer = Trim(answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

std::vector<std::string> DeliverReport(const std::string& pdfPath, const std::vector<std::string>& pageTexts,
                                       const ReportDestination& d,
                                       const std::function<void(const std::string&)>& writeTo) {
    return DeliverReport(pdfPath, pageTexts, d, writeTo, PreviewSurroundings::Detect(), std::cin, std::cerr);
}

std::vector<std::string> DeliverReport(const std::string& pdfPath, const std::vector<std::string>& pageTexts,
                                       const ReportDestination& d,
                                       const std::function<void(const std::string&)>& writeTo,
                                       const PreviewSurroundings& where, std::istream& in, std::ostream& out) {
    std::vector<std::string> notes;
    // True for the destinations chosen in order to print. It is the default answer to the question
    // below and decides whether a report left unprinted gets a note.
    const bool printing = d.name == "Impresora" || d.name == "Disco";
    const bool toFile = d.name == "Disco";
    bool print = false;
    if (d.name == "Pantalla") {
        if (!where.display && !where.stdoutTty) {
            notes.push_back(
                _("no terminal or display to show the preview on: the report was not shown "
                  "(--destination Disco --file FILE.pdf writes it to a file)"));
            // Without a preview there is no question either: printing happens only if yes was
            // given beforehand.
            print = d.answer == PrintAnswer::Yes;
        } else {
            PreviewSurroundings asked = where;
            // Without a terminal for input ShowPreview shows the pages and returns false unasked,
            // which is the answer already given.
            if (d.answer == PrintAnswer::No) asked.stdinTty = false;  // answered: no
            print = ShowPreview(pdfPath, pageTexts, d.answer == PrintAnswer::Yes, asked, in, out);
        }
    } else if (d.answer != PrintAnswer::Ask) {
        print = d.answer == PrintAnswer::Yes;
    } else if (!where.stdinTty) {
        // With nobody to ask, the destination decides: "Impresora" and "Disco" print, another name
        // does not.
        print = printing;
    } else {
        // asked before any pager: the destination was chosen to print
        // TRANSLATORS: the answers y, n and p are asked for in every language (s, yes in Spanish, too)
        out << (toFile ? Say(printing ? N_("print the report to the file {file}? [Y/n, p: preview first] ")
                                      : N_("print the report to the file {file}? [y/N, p: preview first] "),
                             fmt::arg("file", d.file))
                       : std::string(printing ? _("print the report on the printer? [Y/n, p: preview first] ")
                                              : _("print the report on the printer? [y/N, p: preview first] ")));
        out.flush();
        std::string answer;
        // If reading fails, `answer` stays empty and counts as just pressing Enter.
        std::getline(in, answer);
        answer = Trim(answer);
        // A space stands for an empty answer. The cast is needed because tolower is undefined for
        // negative values, which a plain char can hold.
        const char a = answer.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
        if (a == 'p')
            print = ShowPreview(pdfPath, pageTexts, false, where, in, out);
        else
            print = a == ' ' ? printing : a == 'y' || a == 's';
    }
    if (print && d.name == "Disco") {
        writeTo(d.file);
        notes.push_back(Say(N_("report printed to the file {file}"), fmt::arg("file", d.file)));
    } else if (print) {
        // No printer is passed, so the default queue is used.
        PrintOutcome po = PrintDocument(pdfPath, d.copies);
        if (!po.printed)
            notes.push_back(Say(N_("{message}; the report is in {file}"), fmt::arg("message", po.message),
                                fmt::arg("file", KeepForViewer(pdfPath, d.keepIn))));
        else if (!po.message.empty())
            notes.push_back(po.message);
    } else if (printing) {
        // A copy is kept so that the note names a file that outlasts the run. Both texts get the
        // same arguments; the printer's has no {target}, and fmt ignores a named argument that is
        // not used.
        notes.push_back(Say(toFile ? N_("the report was not printed to the file {target}; it is in {file} (--print "
                                        "prints it without asking)")
                                   : N_("the report was not printed on the printer; it is in {file} (--print prints it "
                                        "without asking)"),
                            fmt::arg("target", d.file), fmt::arg("file", KeepForViewer(pdfPath, d.keepIn))));
    }
    return notes;
}

}  // namespace frtgn
