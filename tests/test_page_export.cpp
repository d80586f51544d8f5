// Page export of the "MetaFile" destination: numbered copies of the
// non-empty page pictures and the index file that lists them.
#include <gtest/gtest.h>

#include <filesystem>

#include "output/page_export.h"
#include "output/retro_report.h"
#include "platform/values.h"
#include "report_support.h"

namespace frtgn {
namespace {

using namespace test;

// Tests compare this verbatim with the first line of the index, so any change to the exported
// header text must be repeated here.
constexpr const char* kHeaderLine = "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)";

// Source pictures and exported files live in separate temporary folders, so Exported() sees only
// what landed beside the target and never the input pages.
class PageExport : public ::testing::Test {
protected:
    // A page file of the preview list; nullptr: a name with no file behind it.
    std::string Page(const std::string& name, const char* content) {
        // An empty string still produces a file of zero length, while nullptr leaves just the
        // path; the tests use both to cover the two kinds of skipped page.
        std::string path = pages / name;
        if (content != nullptr) WriteFile(path, content);
        return path;
    }
    // This is a base path without extension: the export appends "001.wmf", "002.wmf" and so on for
    // the copies, and ".wsy" for the index.
    std::string Target() const { return out / "FRTGNjperez"; }
    std::vector<std::string> Exported() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out.path())) names.push_back(e.path().filename());
        // Directory iteration has no specified order, so sorting is what lets a test compare the
        // names with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir pages, out;
};

TEST_F(PageExport, NumbersTheNonEmptyPagesInOrderAndIndexesThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, const char*>> pages;  // name, content (nullptr: missing)
        std::vector<std::string> copiedContents;                 // of 001, 002, ...
    };
    const Case cases[] = {
        {"three pages",
         {{"a.wmf", "page one"}, {"b.wmf", "page two"}, {"c.wmf", "page three"}},
         {"page one", "page two", "page three"}},
        {"an empty or missing page takes no number",
         {{"a.wmf", "page one"}, {"b.wmf", ""}, {"gone.wmf", nullptr}, {"d.wmf", "page four"}},
         {"page one", "page four"}},
    };
    for (const Case& c : cases) {
        // Each case needs its own folder: the first one leaves a 003 copy behind, which would
        // break the second one's check that 003 does not exist.
        TempDir dir;
        std::vector<std::string> list;
        for (const auto& [name, content] : c.pages) {
            std::string path = dir / name;
            if (content != nullptr) WriteFile(path, content);
            list.push_back(path);
        }
        const std::string base = dir / "out/FRTGNjperez";
        // The folder has to exist before the export, which reports a missing one as an error.
        std::filesystem::create_directory(dir / "out");

        ASSERT_EQ(ExportPages(list, base), static_cast<int>(c.copiedContents.size())) << c.what;
        std::vector<std::string> index = Lines(ReadFile(base + ".wsy"));
        // One header line plus one line per copy. Being an ASSERT, it also keeps the index[n]
        // reads below within bounds.
        ASSERT_EQ(index.size(), c.copiedContents.size() + 1) << c.what;
        EXPECT_EQ(index[0], kHeaderLine);
        // Numbers start at 1 and count copies, not list positions: in the second case d.wmf is
        // fourth in the list but becomes 002, so index[2] names that copy and copiedContents[1]
        // holds its text.
        for (size_t n = 1; n <= c.copiedContents.size(); ++n) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%03zu", n);
            const std::string copy = base + digits + ".wmf";
            EXPECT_EQ(index[n], copy) << c.what;
            EXPECT_EQ(ReadFile(copy), c.copiedContents[n - 1]) << c.what << " " << copy;
        }
        char next[8];
        std::snprintf(next, sizeof next, "%03zu", c.copiedContents.size() + 1);
        // No copy may follow the last expected one; with four listed pages and two copied, 003
        // must be absent.
        EXPECT_FALSE(std::filesystem::exists(base + next + ".wmf")) << c.what;
    }
}

TEST_F(PageExport, NoPageWritesNoIndex) {
    EXPECT_EQ(ExportPages({}, Target()), 0);
    // A list holding only skipped pages must behave like an empty list: the result is 0 and the
    // folder stays without copies or index.
    EXPECT_EQ(ExportPages({Page("empty.wmf", ""), Page("missing.wmf", nullptr)}, Target()), 0);
    EXPECT_TRUE(Exported().empty());
}

TEST_F(PageExport, ANewIndexReplacesAnOlderLongerOne) {
    // The old index has five lines and the new one two, so comparing the whole file exposes both
    // appending and leftover text at the end.
    WriteFile(Target() + ".wsy", std::string(kHeaderLine) + "\nold1\nold2\nold3\nold4\n");
    ASSERT_EQ(ExportPages({Page("a.wmf", "x")}, Target()), 1);
    EXPECT_EQ(ReadFile(Target() + ".wsy"), std::string(kHeaderLine) + "\n" + Target() + "001.wmf\n");
}

TEST_F(PageExport, UnwritableTargetSaysWhere) {
    const std::string target = out / "no-such-folder/FRTGN";
    try {
        ExportPages({Page("a.wmf", "x")}, target);
        // Reached only if the export returns normally, so a silent failure cannot pass.
        FAIL() << "expected PageExportError";
    } catch (const PageExportError& e) {
        // The message must contain the full path of the first copy, not just the folder or the
        // index name.
        EXPECT_NE(std::string(e.what()).find(target + "001.wmf"), std::string::npos) << e.what();
    }
}

TEST_F(PageExport, ExportsTheReportsOwnPagePictures) {
    RetroReport report;
    ReportHeaderData h;
    h.empresa = "Industrias Andinas S.A.";
    h.titulo = "Novedades de Retroactividad ";
    report.open(h, ReportFont{}, false);
    // Sixty detail lines are enough to spill onto a second page; the expected count of 2 below
    // depends on this number and on the report's page layout.
    for (int i = 0; i < 60; ++i) {
        ReportDetailData d;
        d.concepto = "C" + std::to_string(100 + i);
        d.descripcion = "Detalle";
        report.detail("E01", "Rojas, Ana", d);
    }
    report.close();
    ASSERT_EQ(report.previewList().size(), 2u);
    ASSERT_EQ(ExportPages(report.previewList(), Target()), 2);
    // The index sorts first because '.' comes before '0' in character order.
    EXPECT_EQ(Exported(), (std::vector<std::string>{"FRTGNjperez.wsy", "FRTGNjperez001.wmf", "FRTGNjperez002.wmf"}));
    // The copies are the page pictures themselves: placeable metafiles.
    const std::string copy = ReadFile(Target() + "002.wmf");
    ASSERT_GE(copy.size(), 4u);
    EXPECT_EQ(copy.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
    // The second copy is matched against the second preview entry, which proves both the order and
    // an unchanged byte-for-byte copy.
    EXPECT_EQ(copy, ReadFile(report.previewList()[1]));
}

}  // namespace
}  // namespace frtgn
