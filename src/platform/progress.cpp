// Terminal progress bar of a desktop run.
#include "platform/progress.h"

#include <cstdio>

#include "platform/values.h"

namespace frtgn {

ProgressDisplay::ProgressDisplay(std::string title, bool enabled) : title_(std::move(title)), enabled_(enabled) {}

ProgressDisplay::~ProgressDisplay() { Close(); }

void ProgressDisplay::SetPercent(int percent) { percent_ = percent < 0 ? 0 : percent > 100 ? 100 : percent; }

void ProgressDisplay::SetText(std::string_view text) { text_ = std::string(text); }

void ProgressDisplay::Refresh() {
    if (!enabled_) return;
    const int width = 30;
    int filled = percent_ * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    // widths of characters: a name with accents is neither cut inside a
    // character nor shown shorter
    std::fprintf(stderr, "\r%s [%s] %3d%% %s", CutChars(title_, 30).c_str(), bar.c_str(), percent_,
                 Pad(text_, 30).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressDisplay::Close() {
    if (enabled_ && drawn_) {
        std::fprintf(stderr, "\n");
        drawn_ = false;
    }
}

}  // namespace frtgn
