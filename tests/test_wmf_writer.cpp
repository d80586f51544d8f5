// The metafile writer: its headers and records as the format lays them out,
// the ANSI code page of its texts, and a real reader (libwmf's wmf2svg)
// turning a report page into SVG with the page's texts in it.
#include <gtest/gtest.h>

#include <cstdint>

#include "output/retro_report.h"
#include "platform/values.h"
#include "platform/wmf_writer.h"
#include "report_support.h"

namespace frtgn {
namespace {

using namespace test;

uint16_t W(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t D(const std::vector<uint8_t>& b, size_t at) { return W(b, at) | (uint32_t{W(b, at + 2)} << 16); }

struct Record {
    uint16_t function;
    std::vector<uint16_t> params;
};

// Walks the records after the two headers, checking that their sizes add
// up to the size the header announces.
std::vector<Record> Records(const std::vector<uint8_t>& b) {
    std::vector<Record> out;
    size_t at = 22 + 18;
    while (at + 6 <= b.size()) {
        uint32_t words = D(b, at);
        Record r{W(b, at + 4), {}};
        for (size_t k = 3; k < words; ++k) r.params.push_back(W(b, at + 2 * k));
        out.push_back(r);
        at += 2 * words;
        if (r.function == 0) break;
    }
    EXPECT_EQ(at, b.size()) << "records must end with the file";
    return out;
}

TEST(WmfWriter, HeadersAndRecordsFollowTheFormat) {
    wmf::WmfWriter w(14000, 11000, 1000);
    int font = w.createFont({"Courier New", -139, 83, 700, false, false, false, 0x31});
    int pen = w.createPen(10, wmf::Rgb(0, 0, 0));
    w.deleteObject(pen);
    int pen2 = w.createPen(20, wmf::Rgb(255, 0, 0));  // takes the freed slot
    w.selectObject(font);
    w.setTextColor(wmf::Rgb(0x12, 0x34, 0x56));
    w.textOut(365, 1927, "Total");
    const int16_t adv[] = {83, 84, 83};
    w.extTextOut(400, 2000, "abc", adv);
    w.selectObject(pen2);
    w.moveTo(365, 1850);
    w.lineTo(13678, 1850);
    std::vector<uint8_t> b = w.finish();

    // Placeable header: key, bounding box, units per inch, checksum.
    EXPECT_EQ(D(b, 0), 0x9AC6CDD7u);
    EXPECT_EQ(W(b, 10), 14000);
    EXPECT_EQ(W(b, 12), 11000);
    EXPECT_EQ(W(b, 14), 1000);
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2) checksum ^= W(b, i);
    EXPECT_EQ(W(b, 20), checksum);
    // Metafile header: memory file, 9 words, version 3, sizes and objects.
    EXPECT_EQ(W(b, 22), 1);
    EXPECT_EQ(W(b, 24), 9);
    EXPECT_EQ(W(b, 26), 0x0300);
    EXPECT_EQ(D(b, 28) * 2, b.size() - 22);
    EXPECT_EQ(W(b, 32), 2) << "two objects at most were alive at once";

    std::vector<Record> rs = Records(b);
    std::vector<uint16_t> functions;
    uint32_t largest = 0;
    for (const Record& r : rs) {
        functions.push_back(r.function);
        largest = std::max<uint32_t>(largest, static_cast<uint32_t>(r.params.size() + 3));
    }
    EXPECT_EQ(D(b, 34), largest);
    const std::vector<uint16_t> expected = {0x0103, 0x020B, 0x020C,                  // map mode, window
                                            0x02FB, 0x02FA, 0x01F0, 0x02FA, 0x012D,  // objects
                                            0x0209, 0x0521, 0x0A32, 0x012D, 0x0214, 0x0213, 0x0000};
    EXPECT_EQ(functions, expected);
    EXPECT_EQ(rs[2].params, (std::vector<uint16_t>{11000, 14000})) << "window extent, y first";
    EXPECT_EQ(rs[3].params[0], static_cast<uint16_t>(-139)) << "font height";
    EXPECT_EQ(rs[3].params[4], 700) << "font weight";
    EXPECT_EQ(rs[7].params[0], 0) << "the new font object sits in slot 0";
    EXPECT_EQ(rs[11].params[0], 1) << "the second pen reuses the freed slot";
    EXPECT_EQ(rs[8].params, (std::vector<uint16_t>{0x3412, 0x0056})) << "COLORREF 0x00BBGGRR";
    // TextOut: count, "Total" padded to a word, then y and x.
    EXPECT_EQ(rs[9].params, (std::vector<uint16_t>{5, 'T' | ('o' << 8), 't' | ('a' << 8), 'l', 1927, 365}));
    // ExtTextOut: y, x, count, options, "abc" padded, one advance per character.
    EXPECT_EQ(rs[10].params, (std::vector<uint16_t>{2000, 400, 3, 0, 'a' | ('b' << 8), 'c', 83, 84, 83}));
    EXPECT_EQ(rs[13].params, (std::vector<uint16_t>{1850, 13678})) << "LineTo y, x";
}

TEST(WmfWriter, MisuseIsRefused) {
    EXPECT_THROW(wmf::WmfWriter(40000, 100), std::invalid_argument);
    wmf::WmfWriter w(100, 100);
    EXPECT_THROW(w.selectObject(0), std::logic_error);
    const int16_t adv[] = {10};
    EXPECT_THROW(w.extTextOut(0, 0, "ab", adv), std::invalid_argument);
}

TEST(WmfWriter, TextsAreWrittenInTheAnsiCodePage) {
    const struct {
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {"Peña",
         "Pe\xF1"
         "a"},
        {"Gómez Ñandú",
         "G\xF3mez \xD1"
         "and\xFA"},
        {"€ 5 – 6", "\x80 5 \x96 6"},
        {"日本", "??"},
        {"bad \xC3", "bad ?"},
    };
    for (const auto& c : cases) EXPECT_EQ(wmf::Utf8ToCp1252(c.utf8), c.ansi) << c.utf8;
}

TEST(WmfWriter, ReaderShowsTheTextsOfAReportPage) {
    TempDir dir;
    RetroReport report;
    ReportHeaderData h;
    h.empresa = "Industrias Andinas S.A.";
    h.titulo = "Novedades de Retroactividad ";
    h.usuario = "jperez";
    h.fecha = DayNumber(2024, 3, 15);
    report.open(h, ReportFont{}, false);
    ReportDetailData d{"0105", "Horas extra diurnas", 1.25, 12500, 13000, 10, 10.5, 2.5, 31250, 162500, 5000};
    report.detail("E01", "Peña, Ana", d);
    report.close();
    ASSERT_EQ(report.previewList().size(), 1u);

    const std::string svgPath = dir / "page.svg";
    Read({"wmf2svg", "-o", svgPath, report.previewList()[0]});
    const std::string svg = ReadFile(svgPath);
    // libwmf copies the metafile's ANSI bytes into the SVG as they are.
    for (const char* text : {"Industrias Andinas S.A.", "Novedades de Retroactividad", "Pagina    1", "15.03.2024",
                             "Empleado", "Apellidos y Nombre", "E01",
                             "Pe\xF1"
                             "a, Ana",
                             "Horas extra diurnas", "12,500", "162,500", "Total Empleado ..........................",
                             "Total General .........................."}) {
        EXPECT_NE(svg.find(std::string(">") + text + "</text>"), std::string::npos) << text;
    }
    EXPECT_NE(svg.find("font-family:Courier"), std::string::npos) << "the draft face reads as a typewriter face";
    EXPECT_NE(svg.find("<line"), std::string::npos) << "the rules of the page";
}

}  // namespace
}  // namespace frtgn
