// Terminal progress line of a run.
#include "platform/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/values.h"
#include "platform/language.h"

namespace frtgn {

namespace {

// "1:05", "12:00:03": a count of seconds as people read a duration.
std::string Duration(int64_t seconds) {
    // Minutes wrap at 60 once hours are split off: 3725 seconds give h = 1, m = 62 % 60 = 2 and s
    // = 5, so "1:02:05".
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

// Falls back to 80 columns when stderr has no window size to ask for or reports a width of zero.
size_t TerminalColumns() {
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
    return 80;
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

ProgressDisplay::ProgressDisplay(std::string title, bool enabled) : title_(std::move(title)), enabled_(enabled) {}

ProgressDisplay::~ProgressDisplay() { Close(); }

void ProgressDisplay::SetPercent(int percent) {
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // Or-ing keeps an earlier change pending when this call brings the same value again; only Draw
    // clears the flag.
    pending_ |= percent != percent_;
    percent_ = percent;
}

void ProgressDisplay::SetCount(int64_t done, int64_t expected) {
    pending_ |= done != done_ || expected != expected_;
    done_ = done;
    expected_ = expected;
    // Division truncates, so 199 of 200 is 99% and 100 waits for the last one. With nothing
    // expected the percentage stays as it was.
    if (expected > 0) SetPercent(static_cast<int>(done * 100 / expected));
}

void ProgressDisplay::SetText(std::string_view text) {
    pending_ |= text != text_;
    text_ = std::string(text);
}

std::string ProgressDisplay::Line(size_t columns) const {
    const int width = 20;
    // SetPercent keeps percent_ within 0 to 100, so the bar never outgrows its width: 47 gives 9
    // '#' and 11 dots.
    std::string bar(static_cast<size_t>(percent_ * width / 100), '#');
    bar.resize(width, '.');
    std::string line = CutChars(title_, 30) + " [" + bar + "] " + std::to_string(percent_) + "%";
    if (done_ >= 0 && expected_ > 0) {
        line += " " + Say(N_("{done} of {expected}"), fmt::arg("done", done_), fmt::arg("expected", expected_));
        const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
        // The time left is the elapsed time scaled by remaining over done: 20 of 80 after 30
        // seconds gives 30 * 60 / 20 = 90, "1:30". The first second is skipped, and done_ > 0
        // guards the division.
        if (done_ > 0 && done_ < expected_ && elapsed >= 1)
            line += ", " + Duration(static_cast<int64_t>(elapsed * static_cast<double>(expected_ - done_) /
                                                         static_cast<double>(done_))) +
                    _(" left");
    }
    if (!text_.empty()) line += "  " + text_;
    // one line, however narrow the terminal: the end cut, whole characters
    return CharCount(line) >= columns ? CutChars(line, columns > 1 ? columns - 1 : 0) : line;
}

void ProgressDisplay::Refresh() {
    if (!enabled_ || (drawn_ && !pending_)) return;
    const Clock::time_point now = Clock::now();
    // lastPercent_ is the percentage last drawn, so reaching 100 passes the time limit once, and
    // later changes at 100 wait like others.
    const bool finished = percent_ == 100 && lastPercent_ != 100;
    // a change not drawn now is drawn at the next chance, or when closed
    if (drawn_ && !finished && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    Draw();
    lastDrawn_ = now;
}

void ProgressDisplay::Draw() {
    // back to the line's start, the line, the rest of the old one erased
    std::fprintf(stderr, "\r%s\x1b[K", Line(TerminalColumns()).c_str());
    std::fflush(stderr);
    drawn_ = true;
    pending_ = false;
    lastPercent_ = percent_;
}

// Clearing drawn_ makes a second Close, such as the destructor's, do nothing; a later Refresh
// would start a new line.
void ProgressDisplay::Close() {
    if (enabled_ && drawn_) {
        if (pending_) Draw();
        std::fprintf(stderr, "\n");
        drawn_ = false;
    }
}

}  // namespace frtgn
