// A run's progress drawn as one line on a terminal's stderr: a title, a bar,
// the percentage, the employees done of the expected, the time left and the
// employee in hand. The desktop run's progress window is one, the progress
// of a headless run on a terminal another. Drawn at most ten times a second
// (the last state always); nothing is drawn when it is not enabled (web
// host, --quiet, stderr not a terminal).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace frtgn {

class ProgressDisplay {
public:
    ProgressDisplay(std::string title, bool enabled);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void SetPercent(int percent);
    // Employees done of those expected; the percentage follows them, and
    // the time left is told from the pace so far.
    void SetCount(int64_t done, int64_t expected);
    void SetText(std::string_view text);
    // Draws the line unless it was drawn less than a tenth of a second ago
    // (a percentage of 100 is always drawn).
    void Refresh();
    void Close();
    // Lets the user interface process its pending events.
    void ProcessEvents() {}

    void Draw();

public:
    // The line as drawn, `columns` characters at most (for the tests).
    std::string Line(size_t columns) const;

private:
    using Clock = std::chrono::steady_clock;
    std::string title_, text_;
    int percent_ = 0;
    int64_t done_ = -1, expected_ = 0;
    bool enabled_;
    bool drawn_ = false;
    bool pending_ = true;  // changed since last drawn
    Clock::time_point started_ = Clock::now(), lastDrawn_{};
    int lastPercent_ = -1;
};

// Whether stderr is a terminal, on which a progress line may be drawn.
bool StderrIsTerminal();

}  // namespace frtgn
