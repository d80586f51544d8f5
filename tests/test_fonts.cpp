// --font on a desktop run: a face that is not installed or not fixed-pitch
// is refused before anything is written, naming the fixed-pitch faces that
// are (the report's columns line up only in one); --font-any takes it.
#include "cli_harness.h"
#include "platform/fonts.h"

namespace frtgn::clitest {
namespace {

TEST(ReportFont, FaceNotInstalledOrNotFixedPitchIsRefusedNamingTheFixedOnes) {
    // fonts-dejavu-core (scripts/setup.sh) has both kinds
    ASSERT_EQ(InstalledFace("DejaVu Sans Mono"), FaceState::FixedPitch);
    ASSERT_EQ(InstalledFace("dejavu sans"), FaceState::Proportional);
    ASSERT_EQ(InstalledFace("Nosuchfont"), FaceState::Missing);
    const auto fixed = FixedPitchFaces();
    ASSERT_NE(std::find(fixed.begin(), fixed.end(), "DejaVu Sans Mono"), fixed.end());
    EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "DejaVu Sans"), fixed.end());

    TempDir dir;
    Company c(dir);
    const std::string pdf = dir / "r.pdf";
    auto run = [&](const std::vector<std::string>& font) {
        std::vector<std::string> extra{"--destination", "Disco", "--file", pdf, "--print", "--dry-run"};
        extra.insert(extra.end(), font.begin(), font.end());
        return Frtgn(RunArgs(c.path, "RET1", extra), dir.path());
    };
    struct Case {
        std::vector<std::string> font;
        std::string refusal;  // empty: the run goes
    } cases[] = {
        {{"--font", "Nosuchfont,9"}, "frtgn: --font 'Nosuchfont' is not installed: "},
        {{"--font", "DejaVu Sans,9"}, "frtgn: --font 'DejaVu Sans' is not fixed-pitch: "},
        {{"--font", "DejaVu Sans Mono,9"}, ""},
        {{"--font", "Nosuchfont,9", "--font-any"}, ""},
    };
    for (const auto& k : cases) {
        fs::remove(pdf);
        Result r = run(k.font);
        if (k.refusal.empty()) {
            EXPECT_EQ(r.status, 0) << r.all();
            EXPECT_TRUE(fs::exists(pdf)) << k.font[1];
            continue;
        }
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_EQ(r.err.rfind(k.refusal, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("DejaVu Sans Mono"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--font-any"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_EQ(c.Count("RUN"), 0) << "a refused run leaves no register row";
    }
}

}  // namespace
}  // namespace frtgn::clitest
