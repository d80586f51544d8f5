// The progress window of a desktop run, drawn as one terminal line: the
// process description as title, a bar, the percentage and the employee in
// hand. Nothing is drawn when the display is off (web host, --quiet, no
// terminal).
#pragma once

#include <string>
#include <string_view>

namespace frtgn {

class ProgressDisplay {
public:
    ProgressDisplay(std::string title, bool enabled);
    ~ProgressDisplay();
    void SetPercent(int percent);
    void SetText(std::string_view text);
    void Refresh();
    void Close();
    // Lets the user interface process its pending events.
    void ProcessEvents() {}

private:
    std::string title_, text_;
    int percent_ = 0;
    bool enabled_;
    bool drawn_ = false;
};

}  // namespace frtgn
