// The fonts installed on this machine, as fontconfig knows them: whether a
// face is there and whether it is fixed-pitch (every character as wide as
// the next), which the report's columns need.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

enum class FaceState { Missing, Proportional, FixedPitch };

// The state of the family `face` (compared ignoring case).
FaceState InstalledFace(std::string_view face);
// The families of the fixed-pitch faces installed, sorted, each once.
std::vector<std::string> FixedPitchFaces();

}  // namespace frtgn
