// The printed report "Novedades de Retroactividad": one detail line per
// accepted concept of every processed employee, the employee's name line
// before the first of them, a total per employee and a grand total. The run
// opens it, feeds it one detail at a time and closes it; the report lays the
// lines out on pages of the report engine (header repeated on every page)
// and hands out the page pictures, the PDF and a text rendering for the
// preview.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report_engine.h"

namespace frtgn {

// What the page header shows. Dates are day numbers (day 1 = 28 December
// 1800), the time hundredths of a second since midnight.
struct ReportHeaderData {
    std::string empresa, titulo, usuario, nominaDescripcion;
    int64_t hora = 0;
    int32_t fecha = 0, diaIni = 0, diaFin = 0, fchIni = 0, fchFnl = 0;
};

// The user's font choice; when set it replaces the draft face on every
// control. Style and colour as FontSpec reads them.
struct ReportFont {
    bool set = false;
    std::string typeface;
    int size = 0;
    int color = 0;
    int style = 0;
};

struct ReportDetailData {
    std::string concepto, descripcion;
    double fctbsc = 0, slrant = 0, slract = 0, horant = 0, horact = 0, horpgd = 0, vlrpgd = 0, vlrttl = 0, vlrret = 0;
};

// Cells of a column of the report: its first and how many (the width of its
// picture).
struct ReportColumn {
    int cell, cells;
};

class RetroReport {
public:
    RetroReport();
    ~RetroReport();  // the page pictures go with the report
    RetroReport(const RetroReport&) = delete;
    RetroReport& operator=(const RetroReport&) = delete;

    // Starts a report (dropping any earlier one).
    // With `reconcile`, the grand total is followed by its reconciliation
    // with the run's summary; else the report ends with the grand total.
    void open(const ReportHeaderData& header, const ReportFont& font, bool landscape, bool reconcile = false);
    // One accepted concept of an employee; a new employee code first closes
    // the previous employee with its total and prints the new one's line.
    void detail(std::string_view empleado, std::string_view apenmb, const ReportDetailData& line);
    // A novelty the run counts in its summary (accumulator novelties,
    // operation 5, included), for the reconciliation after the grand total.
    void novelty(std::string_view concepto, double valor, bool accumulator);
    // Closes the last page: the last employee's total, the grand total and
    // (when asked for) its reconciliation with the run's summary.
    void close();

    const std::vector<std::string>& previewList() const;  // page pictures in page order
    void writePdf(const std::string& path) const;         // the printable document
    std::vector<std::string> pageTexts() const;           // one text per page, lines ended by '\n'
    size_t pageCount() const;
    const std::vector<Page>& pages() const;  // as the engine keeps them
    // The document drawn page by page as pages are made (after open, before
    // the first detail), and held one page at a time; after close,
    // finishPdf completes it and gives its path (it goes with the report).
    void streamPdf();
    const std::string& finishPdf();

private:
    struct Sums {
        double horant = 0, horact = 0, horpgd = 0, vlrpgd = 0, vlrttl = 0, vlrret = 0;
        double lines = 0;  // the concept lines summed
        void add(const ReportDetailData& d);
    };

    void requireOpen(const char* what) const;
    void makeRoom(int bands);
    void pageHeader();
    void headerLines();
    void columnHeads();
    void text(int cell, int y, int cells, std::string text, Align align = Align::Left);
    void number(int cell, int y, int cells, double value, std::string_view picture);
    void total(ReportColumn column, int y, double value, int decimals);
    void rule(int fromCell, int toCell, int y);
    void totalLine(std::string_view label, const Sums& sums, bool grand);
    void employeeLine(bool continued);
    void reconciliation();
    void countAndValue(int y, double count, double value);
    int bandTop() const { return y_; }

    std::unique_ptr<ReportEngine> engine_;
    ReportHeaderData header_;
    FontSpec font_;
    bool open_ = false;
    bool closed_ = false;
    bool reconcile_ = false;
    int y_ = 0;  // top of the next band on the page in hand
    bool employeeOpen_ = false;
    std::string employee_;
    // The employee in hand as the run gave it, and whether its line is out
    // (then a page its lines go on to names it again, "(cont.)").
    std::string employeeCode_, employeeName_;
    bool employeeShown_ = false;
    Sums employeeSums_, grandSums_;
    struct Counted {
        double count = 0, value = 0;
    };
    Counted novelties_;                                          // every novelty counted
    std::vector<std::pair<std::string, Counted>> accumulators_;  // per concept, in code order
};

}  // namespace frtgn
