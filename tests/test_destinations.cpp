// The report's destinations of a desktop run started without a terminal
// (stdin is /dev/null in these tests): Disco writes its PDF without asking,
// --no-print writes none and says where the report is kept, Pantalla says
// it has nowhere to show the preview.
#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

TEST(DestinationsWithoutTerminal, DiscoPrintsUnlessToldNot) {
    TempDir dir;
    Company c(dir);
    const std::string pdf = dir / "r.pdf";
    Result disco = Frtgn(RunArgs(c.path, "RET1", {"--destination", "Disco", "--file", pdf}), dir.path());
    ASSERT_EQ(disco.status, 0) << disco.all();
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(disco.err, "frtgn: report printed to the file " + pdf + "\nrun 1 registered (frtgn novelties --run 1)\n");

    const std::string other = dir / "s.pdf";
    Result no = Frtgn(RunArgs(c.path, "RET1", {"--destination", "Disco", "--file", other, "--no-print", "--dry-run"}),
                      dir.path());
    ASSERT_EQ(no.status, 0) << no.all();
    EXPECT_FALSE(fs::exists(other));
    const std::string head = "frtgn: the report was not printed to the file " + other + "; it is in ";
    ASSERT_EQ(no.err.rfind(head, 0), 0u) << no.err;
    const std::string kept = no.err.substr(head.size(), no.err.find(' ', head.size()) - head.size());
    EXPECT_EQ(ReadFile(kept).substr(0, 5), "%PDF-");
    fs::remove(kept);

    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    Result screen = Frtgn(RunArgs(c.path, "RET1", {"--dry-run"}), dir.path());
    ASSERT_EQ(screen.status, 0) << screen.all();
    if (!display) {
        EXPECT_EQ(screen.err.rfind("frtgn: no terminal or display to show the preview on: the report was not shown "
                                   "(--destination Disco --file FILE.pdf writes it to a file)\n",
                                   0),
                  0u)
            << screen.err;
    }

    Result both = Frtgn(RunArgs(c.path, "RET1", {"--print", "--no-print"}), dir.path());
    EXPECT_EQ(both.status, 2) << both.all();
    EXPECT_NE(both.err.find("--print and --no-print cannot go together"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace frtgn::clitest
