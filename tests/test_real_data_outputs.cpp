// Texts of real company data in the outputs: names with accents cut by
// another tool inside a character, and bytes that are not UTF-8, never
// break the PDF report, the page pictures or the text preview.
#include <gtest/gtest.h>

#include <algorithm>

#include "output/retro_report.h"
#include "platform/values.h"
#include "report_support.h"

namespace frtgn {
namespace {

using namespace test;

ReportDetailData Detail(int i, std::string descripcion) {
    ReportDetailData d;
    d.concepto = "C" + std::to_string(100 + i);
    d.descripcion = std::move(descripcion);
    d.fctbsc = 1;
    d.slrant = 10000;
    d.slract = 11000;
    d.vlrret = 1000;
    return d;
}

TEST(RealDataOutputs, MalformedUtf8NeverStopsTheReportOrItsPictures) {
    TempDir dir;
    RetroReport report;
    ReportHeaderData h;
    h.empresa =
        "Compa\xF1"
        "ia";  // a Latin-1 byte
    h.titulo = "Novedades de Retroactividad ";
    h.fecha = h.diaIni = h.diaFin = h.fchIni = h.fchFnl = DayNumber(2024, 3, 1);
    report.open(h, ReportFont{}, false);
    // a surname cut by another tool inside its last "ñ"
    const std::string cut = "Mart\xC3\xADnez Guti\xC3\xA9rrez de Ord\xC3\xB3\xC3";
    for (int i = 0; i < 100; ++i) report.detail("E0" + std::to_string(i / 10), cut, Detail(i, "Recargo a\xF1o"));
    report.close();
    const std::string pdf = dir / "report.pdf";
    report.writePdf(pdf);
    const std::vector<std::string> pages = PdfPages(PdfText(pdf));
    ASSERT_EQ(pages.size(), report.previewList().size());
    ASSERT_GE(pages.size(), 3u);
    // the grand total ends the last page
    EXPECT_NE(pages.back().find("Total General"), std::string::npos) << pages.back();
    EXPECT_NE(pages.back().find("C199"), std::string::npos) << pages.back();
    EXPECT_EQ(pages.back().find("Conciliación"), std::string::npos) << pages.back();
    EXPECT_NE(pages[0].find("Mart\xC3\xADnez Guti\xC3\xA9rrez de Ord\xC3\xB3\xEF\xBF\xBD"), std::string::npos);
    for (const std::string& text : report.pageTexts()) EXPECT_TRUE(IsValidUtf8(text));
    for (const std::string& picture : report.previewList()) EXPECT_GT(std::filesystem::file_size(picture), 0u);
}

}  // namespace
}  // namespace frtgn
