// "Novedades de Retroactividad" as its reader sees it: the PDF read back with
// poppler's pdftotext (header, detail columns in their pictures, employee
// and grand totals), page breaks with the header on every page, the text
// preview's exact columns, orientation and fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "output/retro_report.h"
#include "platform/values.h"
#include "report_support.h"

namespace frtgn {
namespace {

using namespace test;

ReportHeaderData Header() {
    ReportHeaderData h;
    h.empresa = "Industrias Andinas S.A.";
    h.titulo = "Novedades de Retroactividad ";
    h.usuario = "jperez";
    h.nominaDescripcion = "Quincenal Empleados";
    h.hora = (14 * 60 + 5) * 6000 + 4599;  // 14:05:45.99 shows as 14:05
    h.fecha = DayNumber(2024, 3, 15);
    h.diaIni = DayNumber(2024, 3, 1);
    h.diaFin = DayNumber(2024, 3, 15);
    h.fchIni = DayNumber(2024, 1, 1);
    h.fchFnl = DayNumber(2024, 2, 29);
    return h;
}

ReportDetailData Line(std::string concepto, std::string descripcion, double horant = 8, double vlrret = 1000) {
    ReportDetailData d;
    d.concepto = std::move(concepto);
    d.descripcion = std::move(descripcion);
    d.fctbsc = 1;
    d.slrant = 10000;
    d.slract = 11000;
    d.horant = horant;
    d.horact = horant;
    d.horpgd = 1;
    d.vlrpgd = 10000;
    d.vlrttl = 88000;
    d.vlrret = vlrret;
    return d;
}

// Index of the first line at or after `from` holding `words` one after the
// other; lines.size() when none does.
size_t FindWords(const std::vector<std::string>& lines, const std::vector<std::string>& words, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        std::vector<std::string> w = Words(lines[i]);
        if (std::search(w.begin(), w.end(), words.begin(), words.end()) != w.end()) return i;
    }
    return lines.size();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ReportTest : public ::testing::Test {
protected:
    std::string PdfOf(const RetroReport& r) {
        std::string path = dir / "report.pdf";
        r.writePdf(path);
        return path;
    }
    TempDir dir;
    RetroReport report;
};

TEST_F(ReportTest, HeaderShowsItsFieldsInOrder) {
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana", Line("0101", "Salario basico"));
    report.close();
    std::vector<std::string> lines = Lines(PdfText(PdfOf(report)));

    // Each row of the header, top to bottom, with its parts left to right.
    const std::vector<std::vector<std::string>> rows = {
        {"Industrias", "Andinas", "S.A.", "Novedades", "de", "Retroactividad"},
        {"Hora", ":", "14:05", "Pagina", "1"},
        {"Sistema", "-", "Velnaris", "Fecha", ":", "15.03.2024"},
        {"Ref", "-", "FRTGN", "jperez"},
        {"Periodo", "de", "Pago", ":", "Del", "01.03.2024", "Al", "15.03.2024"},
        {"Nomina", ":", "Quincenal", "Empleados"},
        {"Retroactividad", "del", "01.01.2024", "Al", "29.02.2024"},
        {"Empleado", "Apellidos", "y", "Nombre", "Salario", "Hora", "Horas", "Pagado", "Reajuste"},
        {"Concepto", "Factor", "Anterior", "Actual", "Anterior", "Actual", "Horas", "Valor", "Total", "Valor"},
        {"E01", "Rojas,", "Ana"},
        {"0101", "Salario", "basico"},
    };
    size_t at = 0;
    for (const auto& row : rows) {
        size_t found = FindWords(lines, row, at);
        ASSERT_LT(found, lines.size()) << "missing or out of order: " << row.front() << " ... " << row.back();
        at = found + 1;
    }
}

TEST_F(ReportTest, DetailColumnsFollowTheirPictures) {
    struct Case {
        const char* what;
        ReportDetailData line;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"plain values, thousands grouped",
         {"0105", "Horas extra diurnas", 1.25, 12500, 13000, 10, 10.5, 2.5, 31250, 162500, 5000},
         {"0105", "Horas", "extra", "diurnas", "1.25", "12,500", "13,000", "10.00", "10.50", "2.50", "31,250",
          "162,500", "5,000"}},
        {"halves rounded away from zero, negatives led by a minus",
         {"0106", "Recargo nocturno", 0.125, 12500.5, 13000.49, -2.5, -0.005, 0.005, -31250.5, 1234567.5, -0.5},
         {"0106", "Recargo", "nocturno", "0.13", "12,501", "13,000", "-2.50", "-0.01", "0.01", "-31,251", "1,234,568",
          "-1"}},
        {"texts cut to S4 and S25, too wide numbers as #",
         {"010789", "Descripcion muy larga que no cabe", 12345.6, 1e12, 0, 0, 0, 0, 1e13, 1e11, 0},
         {"0107", "Descripcion", "muy", "larga", "que", "######", "###########", "0", "0.00", "0.00", "0.00",
          "#############", "###########", "0"}},
        {"a description cut at 25 characters, in the draft face",
         {"0108", "Sueldo con promedio de extras y recargos nocturnos", 1, 0, 0, 0, 0, 0, 0, 0, 0},
         {"0108", "Sueldo", "con", "promedio", "de", "ex", "1.00", "0", "0", "0.00", "0.00", "0.00", "0", "0", "0"}},
    };
    report.open(Header(), ReportFont{}, false);
    for (const Case& c : cases) report.detail("E01", "Rojas, Ana", c.line);
    report.close();
    std::vector<std::string> lines = Lines(PdfText(PdfOf(report)));
    for (const Case& c : cases) {
        size_t i = FindWords(lines, {c.words.front()});
        ASSERT_LT(i, lines.size()) << c.what;
        EXPECT_EQ(Words(lines[i]), c.words) << c.what << "\n" << lines[i];
    }
}

TEST_F(ReportTest, TextPreviewKeepsTheColumnsOfTheDraftFace) {
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana",
                  {"0105", "Horas extra diurnas", 1.25, 12500, 13000, 10, 10.5, 2.5, 31250, 162500, 5000});
    report.close();
    std::vector<std::string> page = Lines(report.pageTexts().at(0));
    auto row = [&](std::string_view start) {
        for (const std::string& l : page)
            if (l.rfind(start, 0) == 0) return l;
        return std::string("(no row starting with ") + std::string(start) + ")";
    };
    // Golden rows: every number ends in the last cell of its picture.
    EXPECT_EQ(row("Concepto"),
              "Concepto                           Factor       Anterior         Actual     Anterior       Actual"
              "        Horas            Valor          Total            Valor");
    EXPECT_EQ(row("E01"), "E01           Rojas, Ana");
    EXPECT_EQ(row("0105"),
              "0105  Horas extra diurnas            1.25         12,500         13,000        10.00        10.50"
              "         2.50           31,250        162,500            5,000");
    EXPECT_EQ(row("      Total Empleado"),
              "      Total Empleado ..........................                                10.00        10.50"
              "         2.50           31,250        162,500            5,000");
    EXPECT_EQ(page.at(0).rfind("Industrias Andinas S.A.", 0), 0u);
    EXPECT_NE(page.at(1).find("Pagina    1"), std::string::npos) << "the page number picture keeps its four cells";
    // a description is cut at its column's 25 characters
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana", {"0200", "Sueldo con promedio de extras", 1, 0, 0, 0, 0, 0, 0, 0, 0});
    report.close();
    page = Lines(report.pageTexts().at(0));
    EXPECT_EQ(row("0200").substr(0, 41), "0200  Sueldo con promedio de ex      1.00");
}

TEST_F(ReportTest, TotalsPerEmployeeAndGrandTotal) {
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana", Line("0101", "Salario basico", 8, 1000.25));
    report.detail("E01", "Rojas, Ana", Line("0102", "Horas extra", 2.005, 500.25));
    // E02 had no accepted concept: the run never calls detail for it.
    report.detail("E03", "Vargas Peña, Luis", Line("0101", "Salario basico", 4, -200));
    report.close();
    const std::string text = PdfText(PdfOf(report));
    std::vector<std::string> lines = Lines(text);

    const std::regex employeeTotal(R"(Total Empleado \.{26}(\s|$))");
    const std::regex grandTotal(R"(Total General \.{26}(\s|$))");
    std::vector<std::vector<std::string>> totals, grand;
    for (const std::string& l : lines) {
        std::vector<std::string> w = Words(l);
        if (std::regex_search(l, employeeTotal)) totals.emplace_back(w.begin() + 3, w.end());
        if (std::regex_search(l, grandTotal)) grand.emplace_back(w.begin() + 3, w.end());
    }
    // horant, horact, horpgd, vlrpgd, vlrttl, vlrret
    ASSERT_EQ(totals.size(), 2u) << text;
    EXPECT_EQ(totals[0], (std::vector<std::string>{"10.01", "10.01", "2.00", "20,000", "176,000", "1,501"}));
    EXPECT_EQ(totals[1], (std::vector<std::string>{"4.00", "4.00", "1.00", "10,000", "88,000", "-200"}));
    ASSERT_EQ(grand.size(), 1u) << text;
    EXPECT_EQ(grand[0], (std::vector<std::string>{"14.01", "14.01", "3.00", "30,000", "264,000", "1,301"}));

    // Each employee line comes before its details and its total after them.
    size_t e1 = FindWords(lines, {"E01", "Rojas,", "Ana"});
    size_t e1last = FindWords(lines, {"0102", "Horas", "extra"});
    size_t e1total = FindWords(lines, {"Total", "Empleado"});
    size_t e3 = FindWords(lines, {"E03", "Vargas", "Peña,", "Luis"});
    EXPECT_LT(e1, e1last);
    EXPECT_LT(e1last, e1total);
    EXPECT_LT(e1total, e3);
    EXPECT_EQ(Count(text, "E01"), 1u);
    EXPECT_EQ(Count(text, "E02"), 0u);
    EXPECT_LT(FindWords(lines, {"Total", "Empleado"}, e3), FindWords(lines, {"Total", "General"}));
}

// The largest payroll: 100,000 employees sum to some 230,000,000,000 in
// value and 80,000,000 hours. Every total shows its whole figure, never '#':
// in the blank cells before its column, in a smaller face beyond them.
TEST_F(ReportTest, TotalsOfTheLargestPayrollShowTheirWholeFigure) {
    report.open(Header(), ReportFont{}, false);
    ReportDetailData big = Line("0101", "Salario basico", 99999.99, 287500000);
    big.horpgd = -9999.99;
    big.vlrpgd = 9999999999;
    big.vlrttl = 999999999;
    for (int i = 0; i < 800; ++i) report.detail("E" + std::to_string(i / 8), "Rojas, Ana", big);
    report.close();
    const std::vector<std::string> expected = {
        "Total",          "General",       "..........................", "79,999,992.00",
        "79,999,992.00",  "-7,999,992.00", "7,999,999,999,200",          "799,999,999,200",
        "230,000,000,000"};
    // Each figure a word of its own: none runs into the next column.
    const std::vector<std::string> pdf = Lines(PdfText(PdfOf(report)));
    size_t grand = FindWords(pdf, {"Total", "General"});
    ASSERT_LT(grand, pdf.size());
    EXPECT_EQ(Words(pdf[grand]), expected) << pdf[grand];
    // Totals that fit keep the size of the draft face; wider ones are smaller
    // (the grand total's figures, before the reconciliation repeats one).
    std::vector<double> scales;
    for (const TextItem& t : report.pages().back().texts)
        if (t.text == "230,000,000,000" || t.text == "-7,999,992.00" || t.text == "7,999,999,999,200")
            scales.push_back(t.font.scale);
    scales.resize(3);
    EXPECT_EQ(scales, (std::vector<double>{12.0 / 13, 16.0 / 17, 1.0}));
    // The text preview cannot set a smaller face: it shows the whole figures.
    const std::string last = report.pageTexts().back();
    EXPECT_EQ(Count(last, "#"), 0u) << last;
    EXPECT_NE(last.find(" 230,000,000,000"), std::string::npos) << last;
}

// After the grand total, a block brings it to the run's summary: lines that
// wrote no novelty taken off, the accumulator novelties (operation 5) per
// concept with their count and value, and the run's novelties in total.
TEST_F(ReportTest, LastBlockReconcilesTheGrandTotalWithTheRunSummary) {
    report.open(Header(), ReportFont{}, false, true);
    report.detail("E01", "Rojas, Ana", Line("0101", "Salario basico", 8, 1000));
    report.novelty("0101", 1000, false);
    report.novelty("0900", 1000, true);
    report.detail("E01", "Rojas, Ana", Line("0102", "Horas extra", 8, 250));  // paid already: no novelty
    report.detail("E03", "Vargas Peña, Luis", Line("0101", "Salario basico", 4, 2000));
    report.novelty("0101", 2000, false);
    report.novelty("0950", 500, true);
    report.novelty("0900", 2000, true);
    report.close();
    const std::vector<std::string> lines = Lines(PdfText(PdfOf(report)));
    const std::vector<std::vector<std::string>> rows = {
        {"Total", "General", "..........................", "20.00", "20.00", "3.00", "30,000", "264,000", "3,250"},
        {"Conciliación", "con", "el", "resumen", "de", "la", "ejecución", "Novedades", "Valor"},
        {"Reajuste", "del", "Total", "General", "3", "3,250"},
        {"Reajustes", "sin", "novedad", "(sin", "valor", "o", "ya", "pagados)", "-250"},
        {"0900", "Acumulado", "(operación", "5)", "2", "3,000"},
        {"0950", "Acumulado", "(operación", "5)", "1", "500"},
        {"Total", "Novedades", "de", "la", "ejecución", "..........", "5", "6,500"},
    };
    size_t at = FindWords(lines, {"Total", "General"});
    ASSERT_LT(at, lines.size());
    for (const auto& row : rows) {
        while (at < lines.size() && Words(lines[at]).empty()) ++at;  // the air between blocks
        ASSERT_LT(at, lines.size()) << row.front();
        EXPECT_EQ(Words(lines[at]), row);
        ++at;
    }
    while (at < lines.size() && Words(lines[at]).empty()) ++at;
    EXPECT_EQ(at, lines.size()) << "the block ends the report";

    // without being asked for, the report ends with its grand total
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana", Line("0101", "Salario basico", 8, 1000));
    report.novelty("0900", 1000, true);
    report.close();
    const std::vector<std::string> plain = Lines(PdfText(PdfOf(report)));
    at = FindWords(plain, {"Total", "General"});
    ASSERT_LT(at, plain.size());
    for (++at; at < plain.size(); ++at) EXPECT_TRUE(Words(plain[at]).empty()) << plain[at];
}

TEST_F(ReportTest, ReportWithoutDetailsStillClosesWithAGrandTotal) {
    report.open(Header(), ReportFont{}, false);
    report.close();
    report.close();  // a second close changes nothing
    ASSERT_EQ(report.previewList().size(), 1u);
    std::vector<std::string> lines = Lines(PdfText(PdfOf(report)));
    size_t g = FindWords(lines, {"Total", "General"});
    ASSERT_LT(g, lines.size());
    EXPECT_EQ(Words(lines[g]), (std::vector<std::string>{"Total", "General", "..........................", "0.00",
                                                         "0.00", "0.00", "0", "0", "0"}));
    EXPECT_EQ(FindWords(lines, {"Total", "Empleado"}), lines.size());
}

TEST_F(ReportTest, PagesBreakWithTheHeaderOnEachPage) {
    // 100 details of one employee, then one whose line would be the last
    // band of a page: it moves to the next page with its first detail.
    report.open(Header(), ReportFont{}, false);
    for (int i = 0; i < 100; ++i) report.detail("E01", "Rojas, Ana", Line("C" + std::to_string(100 + i), "Detalle"));
    report.close();
    const std::string text = PdfText(PdfOf(report));
    std::vector<std::string> pages = PdfPages(text);
    // 42 bands a page: 1 + 100 details + 2 repeated employee lines + total +
    // grand total and its reconciliation
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(report.previewList().size(), pages.size());
    EXPECT_EQ(report.pageTexts().size(), pages.size());

    int next = 100;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> lines = Lines(pages[p]);
        EXPECT_LT(FindWords(lines, {"Novedades", "de", "Retroactividad"}), lines.size()) << "page " << p + 1;
        EXPECT_LT(FindWords(lines, {"Pagina", std::to_string(p + 1)}), lines.size()) << "page " << p + 1;
        EXPECT_LT(FindWords(lines, {"Concepto", "Factor"}), lines.size()) << "page " << p + 1;
        // The employee line where it starts; repeated, "(cont.)", on each
        // page its details go on to, right below the column heads.
        const size_t heads = FindWords(lines, {"Concepto", "Factor"});
        const size_t employee = FindWords(lines, {"E01", "Rojas,", "Ana"});
        ASSERT_LT(employee, lines.size()) << "page " << p + 1;
        std::vector<std::string> line = {"E01", "Rojas,", "Ana"};
        if (p > 0) line.push_back("(cont.)");
        EXPECT_EQ(Words(lines[employee]), line) << "page " << p + 1;
        size_t first = heads + 1;
        while (first < lines.size() && Words(lines[first]).empty()) ++first;
        EXPECT_EQ(employee, first) << "page " << p + 1;
        EXPECT_EQ(FindWords(lines, {"E01"}, employee + 1), lines.size()) << "page " << p + 1;
        EXPECT_EQ(FindWords(lines, {"Total", "General"}) < lines.size(), p + 1 == pages.size());
        // The details follow one another across the pages, none lost or repeated.
        for (const std::string& l : lines) {
            std::vector<std::string> w = Words(l);
            if (!w.empty() && w[0].size() == 4 && w[0][0] == 'C') {
                EXPECT_EQ(w[0], "C" + std::to_string(next++));
            }
        }
    }
    EXPECT_EQ(next, 200);
}

TEST_F(ReportTest, EmployeeLineIsNeverTheLastLineOfAPage) {
    report.open(Header(), ReportFont{}, false);
    // 1 employee line + 39 details + its total = 41 of the 42 bands.
    for (int i = 0; i < 39; ++i) report.detail("E01", "Rojas, Ana", Line("C" + std::to_string(100 + i), "Detalle"));
    report.detail("E02", "Lopez, Marta", Line("0101", "Salario basico"));
    report.close();
    std::vector<std::string> pages = PdfPages(PdfText(PdfOf(report)));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].find("E02"), std::string::npos);
    std::vector<std::string> second = Lines(pages[1]);
    size_t e2 = FindWords(second, {"E02", "Lopez,", "Marta"});
    ASSERT_LT(e2, second.size());
    EXPECT_EQ(FindWords(second, {"0101"}), e2 + 1);
}

TEST_F(ReportTest, OrientationAndFonts) {
    struct Case {
        const char* what;
        ReportFont font;
        bool landscape;
        const char* pageSize;
        const char* face;
    };
    const Case cases[] = {
        {"draft face, 14 by 11 inches", {}, false, "1008 x 792 pts", "DejaVuSansMono"},
        {"landscape: wider than tall, the layout upright", {}, true, "1008 x 792 pts", "DejaVuSansMono"},
        {"the user's font replaces the draft face",
         {true, "DejaVu Serif", 8, 0x0000FF, 700},
         false,
         "1008 x 792 pts",
         "DejaVuSerif-Bold"},
    };
    for (const Case& c : cases) {
        RetroReport r;
        r.open(Header(), c.font, c.landscape);
        r.detail("E01", "Rojas, Ana", Line("0101", "Salario basico"));
        r.close();
        std::string pdf = PdfOf(r);
        EXPECT_NE(Read({"pdfinfo", pdf}).find(c.pageSize), std::string::npos) << c.what;
        std::string fonts = Read({"pdffonts", pdf});
        EXPECT_NE(fonts.find(c.face), std::string::npos) << c.what << "\n" << fonts;
        if (c.font.set) {
            EXPECT_EQ(fonts.find("Mono"), std::string::npos) << c.what << ": every control takes the font";
        }
        std::vector<std::string> lines = Lines(PdfText(pdf));
        EXPECT_LT(FindWords(lines, {"Total", "General"}), lines.size()) << c.what;
    }
}

TEST_F(ReportTest, DraftFaceSetsTwelveCharactersToTheInch) {
    report.open(Header(), ReportFont{}, false);
    report.detail("E01", "Rojas, Ana", Line("0101", "Salario basico"));
    report.close();
    // Word boxes in points: "Concepto" starts at the printable area's left
    // edge (0.365 in) and its eight characters take two thirds of an inch.
    std::string boxes = Read({"pdftotext", "-bbox", PdfOf(report), "-"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(boxes, m,
                                  std::regex(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>Concepto<)re")))
        << boxes.substr(0, 2000);
    EXPECT_NEAR(std::stod(m[1]), 0.365 * 72, 1.0);
    EXPECT_NEAR(std::stod(m[2]) - std::stod(m[1]), 8.0 / 12 * 72, 1.0);
}

TEST_F(ReportTest, PagePicturesLiveAsLongAsTheReport) {
    std::vector<std::string> files;
    {
        RetroReport r;
        r.open(Header(), ReportFont{}, false);
        for (int i = 0; i < 50; ++i) r.detail("E01", "Rojas, Ana", Line("C" + std::to_string(100 + i), "Detalle"));
        r.close();
        files = r.previewList();
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& f : files) EXPECT_GT(std::filesystem::file_size(f), 0u) << f;
    }
    for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files[0]).parent_path()));
}

TEST_F(ReportTest, DetailOutsideAnOpenReportIsAProgrammingError) {
    EXPECT_THROW(report.detail("E01", "Rojas, Ana", Line("0101", "Salario")), std::logic_error);
    report.open(Header(), ReportFont{}, false);
    report.close();
    EXPECT_THROW(report.detail("E01", "Rojas, Ana", Line("0101", "Salario")), std::logic_error);
}

}  // namespace
}  // namespace frtgn
