// A streamed report engine holds one page at a time and gives the same
// pages as one that keeps them all: the same page texts, page pictures and
// page count, and a PDF whose copy is the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/report_engine.h"
#include "temp_folder.h"

namespace frtgn {
namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Fill(ReportEngine& e, int pages, bool streamed) {
    for (int p = 0; p < pages; ++p) {
        Page& page = e.newPage();
        for (int row = 0; row < 40; ++row)
            page.texts.push_back(TextItem{365, 1927 + row * 198, 3000, 198,
                                          "page " + std::to_string(p + 1) + " line " + std::to_string(row), Align::Left,
                                          FontSpec{}});
        page.lines.push_back(LineItem{365, 1900, 13678, 1900, 10});
        if (streamed) {
            EXPECT_LE(e.pages().size(), 1u) << "page " << p + 1;
        }
    }
}

TEST(ReportStream, HoldsOnePageAndGivesTheSamePages) {
    test::TempFolder dir("report-stream");
    ReportEngine kept, streamed;
    streamed.streamPdf();
    Fill(kept, 30, false);
    Fill(streamed, 30, true);
    kept.endPage();
    streamed.finishPdf();
    EXPECT_EQ(streamed.pageCount(), 30u);
    EXPECT_EQ(kept.pageCount(), 30u);
    EXPECT_EQ(streamed.pageTexts(), kept.pageTexts());
    ASSERT_EQ(streamed.previewList().size(), kept.previewList().size());
    for (size_t i = 0; i < kept.previewList().size(); ++i)
        EXPECT_EQ(Bytes(streamed.previewList()[i]), Bytes(kept.previewList()[i])) << "page " << i + 1;
    const std::string copy = (dir.path() / "copy.pdf").string();
    streamed.writePdf(copy);
    EXPECT_EQ(Bytes(copy), Bytes(streamed.streamedPdf()));
    EXPECT_NE(Bytes(copy).find("/Count 30"), std::string::npos);
    EXPECT_THROW(kept.streamPdf(), std::logic_error);  // only before the first page
}

}  // namespace
}  // namespace frtgn
