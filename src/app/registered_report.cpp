// The report of a run from its register rows.
#include "app/registered_report.h"

#include <cstdio>

#include "app/register_model.h"
#include "app/row_reader.h"
#include "app/run_review.h"
#include "backend/backend.h"
#include "external/payroll_library.h"
#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

namespace {

// Makes the report of a run again from database rows. WriteRegisteredReport asks for the header
// first and stops when the register has no such run, then opens a RetroReport, feeds it one detail
// per recorded novelty through a callback, closes it and writes the PDF. The header joins the
// run's row, its process and three date lookups in CPR, all made by DatesOf. A missing
// description, setting or period leaves its field empty or 0 and does not stop the report.
struct PeriodDates {
    int32_t from = 0, to = 0;
};
// The select list and the binding to members both come from this table, so a further date needs
// one entry here and no change to the query text.
const ColumnRead<PeriodDates> kPeriodDateReads[] = {
    {"F_INICIAL", "", [](PeriodDates& p, const Cell& c) { p.from = static_cast<int32_t>(c.asInteger()); }},
    {"F_FINAL", "", [](PeriodDates& p, const Cell& c) { p.to = static_cast<int32_t>(c.asInteger()); }},
};

// The start and end of a paying period of CPR (0 when there is none).
PeriodDates DatesOf(Backend& be, const std::string& type, const std::string& cls, const std::string& year,
                    const std::string& month, const std::string& period) {
    Cell p[] = {Cell::text(type), Cell::text(cls), Cell::text(year), Cell::text(month), Cell::text(period)};
    auto c = be.query("SELECT " + SelectList<PeriodDates>(kPeriodDateReads) +
                          " FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?",
                      p);
    // The reader keeps a reference to the cursor and binds the column names on its first row, so
    // the cursor must outlive it.
    RowReader<PeriodDates> read(*c, kPeriodDateReads);
    std::vector<Cell> row;
    return c->next(row) ? read(row) : PeriodDates{};
}

std::string TextOr(const std::optional<Cell>& c) { return c ? c->asText() : ""; }

}  // namespace

std::optional<ReportHeaderData> RegisteredReportHeader(Backend& be, int64_t runId) {
    const std::optional<RegisteredRun> run = FindRegisteredRun(be, runId);
    if (!run) return std::nullopt;
    // A process that is no longer found is replaced by a default ProcessChoice, so the header is
    // still made from the run's own row.
    const ProcessChoice process = ProcessNamed(be, run->process).value_or(ProcessChoice{});
    ReportHeaderData h;
    Cell company[] = {Cell::text("EMPRESA")};
    h.empresa = TextOr(FirstValue(be, "SELECT VALOR FROM CFG WHERE upper(CLAVE) = ?", company));
    h.titulo = "Novedades de Retroactividad ";
    h.usuario = run->user;
    Cell payroll[] = {Cell::text(process.payroll)};
    h.nominaDescripcion = TextOr(FirstValue(be, "SELECT DESCRIPCION FROM NOM WHERE NOMINA = ?", payroll));
    int y = 0, mo = 0, d = 0, hh = 0, mi = 0, ss = 0;
    // All six numbers must be read, otherwise date and time both keep their defaults. The time is
    // hundredths of a second since midnight: 14:30:15 is 52215 seconds and gives 5221500.
    if (std::sscanf(run->started.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &ss) == 6) {
        h.fecha = DayNumber(y, mo, d);
        h.hora = ((hh * 60 + mi) * 60 + ss) * 100;
    }
    const PeriodDates paying = DatesOf(be, run->payrollType, run->payrollClass, run->year, run->month, run->period);
    h.diaIni = paying.from;
    h.diaFin = paying.to;
    // The retroactive range runs from the start of the process's first period to the end of its
    // last one, both looked up under the run's payroll type and class, as the paying period is.
    h.fchIni =
        DatesOf(be, run->payrollType, run->payrollClass, process.yearFrom, process.monthFrom, process.periodFrom).from;
    h.fchFnl = DatesOf(be, run->payrollType, run->payrollClass, process.yearTo, process.monthTo, process.periodTo).to;
    return h;
}

void ForEachRegisteredReportDetail(Backend& be, int64_t runId, const ReportDetailSink& detail) {
    Cell p[] = {Cell::integer(runId)};
    ForEachRecordedNovelty(
        be,
        "SELECT " +
            NoveltyColumns({"EMPLEADO", "APELLIDO", "NOMBRE", "CONCEPTO", "DESCRIPCION", "FCTBSC", "SLRANT", "SLRACT",
                            "HORANT", "HORACT", "HORPGD", "VLRPGD", "VLRTTL", "VLRRET"}) +
            kNoveltiesFrom + " WHERE R.RUN_ID = ? AND R.OPERACION <> " +
            PayrollLibrary::FNSQLFMT(kAccumulatorOperation) + " ORDER BY R.CONSECUTIVO",
        p, [&detail](const RecordedNovelty& n) {
            ReportDetailData line;
            line.concepto = n.conceptCode;
            line.descripcion = n.description;
            line.fctbsc = n.baseFactor;
            line.slrant = n.salaryBefore;
            line.slract = n.salaryAfter;
            line.horant = n.hoursBefore;
            line.horact = n.hoursAfter;
            line.horpgd = n.hoursPaid;
            line.vlrpgd = n.valuePaid;
            line.vlrttl = n.valueDue;
            line.vlrret = n.difference;
            // The name is cut to 30 characters before it is padded to 30; the employee's code is
            // padded to 20.
            detail(Pad(n.employee, 20), Pad(n.Name().substr(0, 30), 30), line);
        });
}

bool WriteRegisteredReport(Backend& be, int64_t runId, const std::string& path, const std::string& company) {
    std::optional<ReportHeaderData> header = RegisteredReportHeader(be, runId);
    if (!header) return false;
    // The caller's company replaces the database's setting before the report is opened, since open
    // takes the header.
    if (!company.empty()) header->empresa = company;
    RetroReport report;
    report.open(*header, ReportFont{}, false);
    ForEachRegisteredReportDetail(be, runId, [&report](const std::string& employee, const std::string& name,
                                                       const ReportDetailData& line) {
        report.detail(employee, name, line);
    });
    report.close();
    report.writePdf(path);
    return true;
}

}  // namespace frtgn
