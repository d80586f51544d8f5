// The progress of a run on a terminal: a headless run and a desktop run
// started on a pseudo-terminal draw a line on stderr with the employee's
// code and name and the employees done of those expected; with --quiet, or
// with stderr not a terminal, nothing is drawn; the line is drawn at most
// ten times a second, its last state always.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "cli_harness.h"
#include "platform/progress.h"

namespace frtgn::clitest {
namespace {

// frtgn run with `args` in `dir` on a new pseudo-terminal (stdin, stdout and
// stderr alike): everything it wrote there, and its exit status. The test
// keeps the terminal's other side open until it has read everything (a
// terminal whose last user closed it may drop what was not yet read).
std::pair<std::string, int> OnTerminal(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{Binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 24;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("no pseudo-terminal");
    const pid_t pid = fork();
    if (pid == 0) {
        // a session of its own, without the terminal as its controlling
        // one (its end would hang the terminal up, dropping what is unread)
        setsid();
        for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
        close(master);
        close(slave);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string out;
    char buf[4096];
    auto drain = [&] {
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    };
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // what the line discipline still passes on
    for (size_t before = out.size() + 1; before != out.size();) {
        before = out.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drain();
    }
    close(slave);
    close(master);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(RunProgress, ShownOnATerminalOnlyAndNotWithQuiet) {
    TempDir dir;
    Company c(dir);
    auto [headless, status] = OnTerminal(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(status, 0) << headless;
    // the last state: every employee of the payroll done, the last one named by code and name
    EXPECT_NE(headless.find("\rRET1 [####################] 100% 2 of 2  E2 Baez N\x1b[K"), std::string::npos)
        << headless;
    EXPECT_NE(headless.find("completed: 4 novelties"), std::string::npos) << headless;

    auto [quiet, quietStatus] = OnTerminal(RunArgs(c.path, "RET1", {"--headless", "--replace", "--quiet"}), dir.path());
    ASSERT_EQ(quietStatus, 0) << quiet;
    EXPECT_EQ(quiet.find('['), std::string::npos) << quiet;

    // stderr a file, not a terminal: the outcome only
    Result file = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--replace"}), dir.path());
    ASSERT_EQ(file.status, 0) << file.all();
    EXPECT_EQ(file.err.find('['), std::string::npos) << file.err;

    // a desktop run draws its progress window: the employee's code before the name
    auto [desktop, desktopStatus] = OnTerminal(
        RunArgs(c.path, "RET1", {"--replace", "--destination", "Disco", "--file", dir / "r.pdf", "--print"}),
        dir.path());
    ASSERT_EQ(desktopStatus, 0) << desktop;
    EXPECT_NE(desktop.find("E1 Alvarez N"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("] 100%"), std::string::npos) << desktop;
}

// Refreshed for every employee, the line is drawn at most ten times a
// second, and the finished state is drawn however soon it follows.
TEST(RunProgress, DrawnAtMostTenTimesASecond) {
    TempDir dir;
    const fs::path drawn = dir / "stderr";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* f = std::fopen(drawn.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    {
        ProgressDisplay p("RET1", true);
        for (int i = 1; i <= 20000; ++i) {
            p.SetCount(i, 20000);
            p.SetText("E" + std::to_string(i));
            p.Refresh();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(f);
    const std::string text = ReadFile(drawn);
    const auto draws = std::count(text.begin(), text.end(), '\r');
    EXPECT_GE(draws, 2);
    EXPECT_LE(draws, static_cast<long>(seconds * 10) + 2) << seconds << " s";
    EXPECT_NE(text.find("100% 20000 of 20000  E20000\x1b[K\n"), std::string::npos) << text.substr(text.size() - 200);
}

}  // namespace
}  // namespace frtgn::clitest
