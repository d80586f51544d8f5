// Installed fonts, listed through fontconfig.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <set>

#include "platform/values.h"

namespace frtgn {

namespace {

// Asks fontconfig for every installed face and answers two questions from that list: the state of
// one named family, and the sorted names of the fixed-pitch families. Both queries ask fontconfig
// again on each call, so nothing is cached or shared between them. When fontconfig cannot start or
// gives no list, the list is empty, so a face counts as missing.
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Every installed family with whether one of its faces is fixed-pitch.
std::vector<std::pair<std::string, bool>> Families() {
    std::vector<std::pair<std::string, bool>> out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontList(nullptr, pattern, objects));
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts) return out;
    for (int i = 0; i < fonts->nfont; ++i) {
        // This value stands when a pattern carries no spacing, since the lookup then leaves the
        // variable untouched.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing);
        const bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL || spacing == FC_DUAL;
        FcChar8* family = nullptr;
        // One face may carry several family names; each becomes its own entry with the same flag.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            out.emplace_back(reinterpret_cast<const char*>(family), fixed);
    }
    return out;
}

}  // namespace

FaceState InstalledFace(std::string_view face) {
    FaceState state = FaceState::Missing;
    for (const auto& [family, fixed] : Families())
        if (EqualsNoCase(family, Clip(face))) {
            if (fixed) return FaceState::FixedPitch;
            // The search goes on: a later face of the same family may be fixed-pitch, and that
            // answer wins.
            state = FaceState::Proportional;
        }
    return state;
}

std::vector<std::string> FixedPitchFaces() {
    std::set<std::string> names;
    for (const auto& [family, fixed] : Families())
        if (fixed) names.insert(family);
    return {names.begin(), names.end()};
}

}  // namespace frtgn
