// Layout of "Novedades de Retroactividad". Everything is placed on a grid of
// draft-face character cells (twelve to the inch) from the printable area's
// left edge: the page header sits in the top margin above the area, and the
// area is filled with bands of one detail height each (employee line,
// detail, employee total, grand total). A page is full when the next band
// would cross the area's bottom edge.
#include "output/retro_report.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/values.h"

namespace frtgn {

namespace {

using G = PaperGeometry;

// Cells of the detail columns: start and width (the width of the picture).
// Four blank cells between the number columns make the table fill the
// printable width (159 cells).
constexpr ReportColumn kConcepto{0, 4};
constexpr ReportColumn kDescripcion{6, 25};
constexpr ReportColumn kFactor{35, 6};
constexpr ReportColumn kSlrAnt{45, 11};
constexpr ReportColumn kSlrAct{60, 11};
constexpr ReportColumn kHorAnt{75, 9};
constexpr ReportColumn kHorAct{88, 9};
constexpr ReportColumn kHorPgd{101, 9};
constexpr ReportColumn kVlrPgd{114, 13};
constexpr ReportColumn kVlrTtl{131, 11};
constexpr ReportColumn kVlrRet{146, 13};
constexpr int kLastCell = kVlrRet.cell + kVlrRet.cells;
// The blank cells between two number columns.
constexpr int kColumnGap = 4;
static_assert(kHorAct.cell - (kHorAnt.cell + kHorAnt.cells) == kColumnGap);
static_assert(kVlrRet.cell - (kVlrTtl.cell + kVlrTtl.cells) == kColumnGap);

constexpr ReportColumn kEmpleado{0, 12};
constexpr ReportColumn kApenmb{14, 35};
constexpr int kTotalLabelCell = kDescripcion.cell;

// Cells of the printable width and the right-hand block of the header,
// which ends with the table.
constexpr int kAreaCells = static_cast<int>(G::kAreaWidth / kDraftPitch);
constexpr int kRightLabelCell = 141;
constexpr int kRightValueCell = 149;
static_assert(kLastCell <= kAreaCells, "the table must fit the printable width");
static_assert(kRightValueCell + 10 <= kAreaCells, "the header's dates must fit the printable width");

// Vertical positions of the header, in thousandths of an inch from the top
// of the paper: seven lines, then the two rows of column heads between rules.
constexpr int kHeaderTop = 260;
constexpr int kHeaderLine = 165;
constexpr int kHeadsRuleTop = 1440;
constexpr int kHeadsRow1 = 1480;
constexpr int kHeadsRow2 = 1645;
constexpr int kHeadsRuleBottom = 1850;
// Text sits a little below the top of its band so that a rule drawn at the
// band's top does not touch it.
constexpr int kBandTextOffset = 25;
constexpr int kGrandTotalGap = G::kDetailHeight / 2;

constexpr int kAreaBottom = G::kAreaY + G::kAreaHeight;

constexpr std::string_view kTotalEmpleado = "Total Empleado ..........................";
constexpr std::string_view kTotalGeneral = "Total General ..........................";

int HeaderLine(int n) { return kHeaderTop + n * kHeaderLine; }

// The page number picture "pPagina <<<#p": the word and four cells for
// the number, blank where a leading digit would be zero; a longer report's
// numbers take the cells they need (the header has room to its right edge).
std::string PageNumber(size_t page) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Pagina %4zu", page);
    return buf;
}

// Left cell that centres `cells` cells in the printable width.
int Centered(int cells) { return (kAreaCells - cells) / 2; }

}  // namespace

void RetroReport::Sums::add(const ReportDetailData& d) {
    horant += d.horant;
    horact += d.horact;
    horpgd += d.horpgd;
    vlrpgd += d.vlrpgd;
    vlrttl += d.vlrttl;
    vlrret += d.vlrret;
    lines += 1;
}

RetroReport::RetroReport() : engine_(std::make_unique<ReportEngine>(false)) {}

RetroReport::~RetroReport() = default;

void RetroReport::open(const ReportHeaderData& header, const ReportFont& font, bool landscape, bool reconcile) {
    engine_ = std::make_unique<ReportEngine>(landscape);
    reconcile_ = reconcile;
    header_ = header;
    font_ = FontSpec{};
    if (font.set) font_ = FontSpec{font.typeface, static_cast<double>(font.size), font.color, font.style};
    open_ = true;
    closed_ = false;
    y_ = 0;
    employeeOpen_ = false;
    employeeShown_ = false;
    employee_.clear();
    employeeSums_ = Sums{};
    grandSums_ = Sums{};
    novelties_ = Counted{};
    accumulators_.clear();
}

void RetroReport::requireOpen(const char* what) const {
    if (!open_) throw std::logic_error(std::string("report: ") + what + " before the report was opened");
    if (closed_) throw std::logic_error(std::string("report: ") + what + " after the report was closed");
}

void RetroReport::text(int cell, int y, int cells, std::string s, Align align) {
    TextItem t;
    t.x = G::kAreaX + Cells(cell);
    t.y = y;
    t.width = Cells(cells);
    t.height = G::kDetailHeight;
    t.text = std::move(s);
    t.align = align;
    t.font = font_;
    engine_->page().texts.push_back(std::move(t));
}

void RetroReport::number(int cell, int y, int cells, double value, std::string_view picture) {
    // Right-aligned in its box rather than padded with blanks, so the column
    // stays straight when a proportional face replaces the draft one.
    std::string s = Picture(value, picture);
    size_t first = s.find_first_not_of(' ');
    text(cell, y, cells, first == std::string::npos ? std::string() : s.substr(first), Align::Right);
}

// A total: the whole figure, however large. Where it is wider than its
// column it takes the blank cells before the column but one, and where it
// is wider still it is set in a face small enough to fit there.
void RetroReport::total(ReportColumn column, int y, double value, int decimals) {
    std::string s = Picture(value, decimals ? "N-23.2" : "N-23");
    s.erase(0, s.find_first_not_of(' '));
    const int room = column.cells + kColumnGap - 1;
    const int length = static_cast<int>(s.size());
    const int cells = std::min(std::max(length, column.cells), room);
    const int cell = column.cell + column.cells - cells;
    text(cell, y, cells, s, Align::Right);
    if (length > room) engine_->page().texts.back().font.scale = static_cast<double>(room) / length;
}

void RetroReport::rule(int fromCell, int toCell, int y) {
    engine_->page().lines.push_back(LineItem{G::kAreaX + Cells(fromCell), y, G::kAreaX + Cells(toCell), y, 10});
}

void RetroReport::pageHeader() {
    headerLines();
    columnHeads();
}

// The seven lines of the header: company and title, time and page, system
// and date, reference and user, the paying period, the payroll, the range.
void RetroReport::headerLines() {
    const size_t pageNo = engine_->pageCount() + (engine_->hasOpenPage() ? 1 : 0);
    const ReportHeaderData& h = header_;

    text(0, HeaderLine(0), 40, FitText(h.empresa, 40));
    std::string title = FitText(h.titulo, 60);
    text(0, HeaderLine(0), kAreaCells, title, Align::Center);

    text(0, HeaderLine(1), 6, "Hora :");
    text(7, HeaderLine(1), 5, TimeHhMm(h.hora));
    const std::string pageNumber = PageNumber(pageNo);
    text(kRightLabelCell, HeaderLine(1), static_cast<int>(pageNumber.size()), pageNumber);

    text(0, HeaderLine(2), 18, "Sistema - Velnaris");
    text(kRightLabelCell, HeaderLine(2), 7, "Fecha :");
    text(kRightValueCell, HeaderLine(2), 10, DateDots(h.fecha));

    text(0, HeaderLine(3), 11, "Ref - FRTGN");
    text(kRightLabelCell, HeaderLine(3), 12, FitText(h.usuario, 12));

    // Centred lines built of fixed-width controls: label, date, "Al ", date.
    {
        int c = Centered(21 + 1 + 10 + 1 + 3 + 10);
        text(c, HeaderLine(4), 21, "Periodo de Pago : Del");
        text(c + 22, HeaderLine(4), 10, DateDots(h.diaIni));
        text(c + 33, HeaderLine(4), 3, "Al ");
        text(c + 36, HeaderLine(4), 10, DateDots(h.diaFin));
    }
    {
        std::string nomina = FitText(h.nominaDescripcion, 30);
        int c = Centered(8 + 1 + static_cast<int>(TextLength(nomina)));
        text(c, HeaderLine(5), 8, "Nomina :");
        text(c + 9, HeaderLine(5), 30, nomina);
    }
    {
        int c = Centered(19 + 10 + 1 + 3 + 10);
        text(c, HeaderLine(6), 19, "Retroactividad del ");
        text(c + 19, HeaderLine(6), 10, DateDots(h.fchIni));
        text(c + 30, HeaderLine(6), 3, "Al ");
        text(c + 33, HeaderLine(6), 10, DateDots(h.fchFnl));
    }
}

// ReportColumn heads: the employee line's heads and the group heads above, the
// concept heads and the single-column heads below, between two rules.
void RetroReport::columnHeads() {
    rule(0, kLastCell, kHeadsRuleTop);
    text(kEmpleado.cell, kHeadsRow1, 8, "Empleado");
    text(kApenmb.cell, kHeadsRow1, 18, "Apellidos y Nombre");
    auto group = [&](std::string_view head, ReportColumn first, ReportColumn last) {
        int from = first.cell, to = last.cell + last.cells;
        text(from, kHeadsRow1, to - from, std::string(head), Align::Center);
        rule(from + 1, to, kHeadsRow2 - 5);
    };
    group("Salario Hora", kSlrAnt, kSlrAct);
    group("Horas", kHorAnt, kHorAct);
    group("Pagado", kHorPgd, kVlrPgd);
    group("Reajuste", kVlrRet, kVlrRet);

    text(kConcepto.cell, kHeadsRow2, 8, "Concepto");
    auto head = [&](std::string_view s, ReportColumn c) {
        text(c.cell, kHeadsRow2, c.cells, std::string(s), Align::Right);
    };
    head("Factor", kFactor);
    head("Anterior", kSlrAnt);
    head("Actual", kSlrAct);
    head("Anterior", kHorAnt);
    head("Actual", kHorAct);
    head("Horas", kHorPgd);
    head("Valor", kVlrPgd);
    head("Total", kVlrTtl);
    head("Valor", kVlrRet);
    rule(0, kLastCell, kHeadsRuleBottom);
}

void RetroReport::makeRoom(int bands) {
    if (engine_->hasOpenPage() && y_ + bands * G::kDetailHeight <= kAreaBottom) return;
    engine_->newPage();
    pageHeader();
    y_ = G::kAreaY;
    // An employee whose lines go on here is named again.
    if (employeeShown_) employeeLine(true);
}

void RetroReport::employeeLine(bool continued) {
    const int y = bandTop() + kBandTextOffset;
    text(kEmpleado.cell, y, kEmpleado.cells, FitText(employeeCode_, 12));
    const std::string name = FitText(employeeName_, 35);
    text(kApenmb.cell, y, kApenmb.cells, name);
    if (continued) text(kApenmb.cell + static_cast<int>(TextLength(name)) + 1, y, 7, "(cont.)");
    y_ += G::kDetailHeight;
}

void RetroReport::totalLine(std::string_view label, const Sums& s, bool grand) {
    // Half a band of air sets the grand total apart from the last employee's.
    if (grand && engine_->hasOpenPage() && y_ > G::kAreaY && y_ + kGrandTotalGap + G::kDetailHeight <= kAreaBottom)
        y_ += kGrandTotalGap;
    makeRoom(1);
    const int y = bandTop() + kBandTextOffset;
    // A rule over the summed columns; the grand total's spans the label too.
    rule(grand ? kTotalLabelCell : kHorAnt.cell, kLastCell, bandTop() + 5);
    text(kTotalLabelCell, y, static_cast<int>(label.size()), std::string(label));
    total(kHorAnt, y, s.horant, 2);
    total(kHorAct, y, s.horact, 2);
    total(kHorPgd, y, s.horpgd, 2);
    total(kVlrPgd, y, s.vlrpgd, 0);
    total(kVlrTtl, y, s.vlrttl, 0);
    total(kVlrRet, y, s.vlrret, 0);
    y_ += G::kDetailHeight;
}

void RetroReport::detail(std::string_view empleado, std::string_view apenmb, const ReportDetailData& d) {
    requireOpen("a detail line");
    std::string code = Clip(empleado);
    if (!employeeOpen_ || code != employee_) {
        if (employeeOpen_) totalLine(kTotalEmpleado, employeeSums_, false);
        employeeShown_ = false;
        employee_ = code;
        employeeOpen_ = true;
        employeeShown_ = false;
        employeeCode_ = std::string(empleado);
        employeeName_ = std::string(apenmb);
        employeeSums_ = Sums{};
        // The employee line never ends a page without its first detail.
        makeRoom(2);
        employeeLine(false);
        employeeShown_ = true;
    }
    makeRoom(1);
    const int y = bandTop() + kBandTextOffset;
    text(kConcepto.cell, y, kConcepto.cells, FitText(d.concepto, 4));
    text(kDescripcion.cell, y, kDescripcion.cells, FitText(d.descripcion, 25));
    number(kFactor.cell, y, kFactor.cells, d.fctbsc, "N-6.2");
    number(kSlrAnt.cell, y, kSlrAnt.cells, d.slrant, "n11");
    number(kSlrAct.cell, y, kSlrAct.cells, d.slract, "n11");
    number(kHorAnt.cell, y, kHorAnt.cells, d.horant, "n-9.2");
    number(kHorAct.cell, y, kHorAct.cells, d.horact, "N-9.2");
    number(kHorPgd.cell, y, kHorPgd.cells, d.horpgd, "N-9.2");
    number(kVlrPgd.cell, y, kVlrPgd.cells, d.vlrpgd, "N-13");
    number(kVlrTtl.cell, y, kVlrTtl.cells, d.vlrttl, "N-11");
    number(kVlrRet.cell, y, kVlrRet.cells, d.vlrret, "N-13");
    y_ += G::kDetailHeight;
    employeeSums_.add(d);
    grandSums_.add(d);
}

void RetroReport::novelty(std::string_view concepto, double valor, bool accumulator) {
    requireOpen("a novelty");
    novelties_.count += 1;
    novelties_.value += valor;
    if (!accumulator) return;
    const std::string code = Clip(concepto);
    auto at = std::lower_bound(accumulators_.begin(), accumulators_.end(), code,
                               [](const auto& entry, const std::string& c) { return entry.first < c; });
    if (at == accumulators_.end() || at->first != code) at = accumulators_.insert(at, {code, Counted{}});
    at->second.count += 1;
    at->second.value += valor;
}

void RetroReport::countAndValue(int y, double count, double value) {
    total(kVlrTtl, y, count, 0);
    total(kVlrRet, y, value, 0);
}

// After the grand total, how it comes to the run's summary: the adjustments
// of the lines that wrote no novelty (no value, or paid already), the
// accumulator novelties per concept, and the novelties of the run.
void RetroReport::reconciliation() {
    double accumulated = 0;
    for (const auto& [code, counted] : accumulators_) accumulated += counted.value;
    const double unwritten = RoundDecimal(novelties_.value - accumulated - grandSums_.vlrret, 2);
    const int bands = 4 + (unwritten != 0 ? 1 : 0) + static_cast<int>(accumulators_.size());
    const int pageBands = (kAreaBottom - G::kAreaY) / G::kDetailHeight;
    // Half a band of air after the grand total; the block kept on one page.
    if (engine_->hasOpenPage() && y_ + kGrandTotalGap + bands * G::kDetailHeight <= kAreaBottom) y_ += kGrandTotalGap;
    makeRoom(std::min(bands, pageBands));
    auto line = [&](std::string_view label) {
        makeRoom(1);
        const int y = bandTop() + kBandTextOffset;
        text(kTotalLabelCell, y, static_cast<int>(TextLength(label)), std::string(label));
        y_ += G::kDetailHeight;
        return y;
    };
    int y = line("Conciliación con el resumen de la ejecución");
    text(kVlrTtl.cell, y, kVlrTtl.cells, "Novedades", Align::Right);
    text(kVlrRet.cell, y, kVlrRet.cells, "Valor", Align::Right);
    rule(kTotalLabelCell, kLastCell, bandTop() + 5);
    countAndValue(line("Reajuste del Total General"), grandSums_.lines, grandSums_.vlrret);
    if (unwritten != 0) total(kVlrRet, line("Reajustes sin novedad (sin valor o ya pagados)"), unwritten, 0);
    for (const auto& [code, counted] : accumulators_) {
        y = line("Acumulado (operación 5)");
        text(kConcepto.cell, y, kConcepto.cells, FitText(code, 4));
        countAndValue(y, counted.count, counted.value);
    }
    rule(kTotalLabelCell, kLastCell, bandTop() + 5);
    countAndValue(line("Total Novedades de la ejecución .........."), novelties_.count, novelties_.value);
}

void RetroReport::close() {
    if (!open_ || closed_) return;
    if (employeeOpen_) totalLine(kTotalEmpleado, employeeSums_, false);
    employeeOpen_ = false;
    employeeShown_ = false;
    totalLine(kTotalGeneral, grandSums_, true);
    if (reconcile_) reconciliation();
    engine_->endPage();
    closed_ = true;
}

const std::vector<std::string>& RetroReport::previewList() const { return engine_->previewList(); }

void RetroReport::writePdf(const std::string& path) const { engine_->writePdf(path); }

std::vector<std::string> RetroReport::pageTexts() const { return engine_->pageTexts(); }

const std::vector<Page>& RetroReport::pages() const { return engine_->pages(); }

size_t RetroReport::pageCount() const { return engine_->pageCount() + (engine_->hasOpenPage() ? 1 : 0); }

void RetroReport::streamPdf() { engine_->streamPdf(); }

const std::string& RetroReport::finishPdf() {
    engine_->finishPdf();
    return engine_->streamedPdf();
}

}  // namespace frtgn
