// The register's rows of RUN read by name, with the status shown decided here.
#include "app/register_model.h"

#include "app/row_reader.h"
#include "app/run_register.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "external/payroll_library.h"
#include "platform/values.h"
#include "state/novelty_operation.h"
#include "platform/language.h"

namespace frtgn {

namespace {

using Run = RegisteredRun;

// Shared by the text columns that go through Clip. RUN.OPCIONES and the trace's TEXTO are read
// with asText directly and so keep their text as the cell gives it.
std::string TextOf(const Cell& c) { return Clip(c.asText()); }
// NULL stays apart from 0, so a figure that was not recorded can be shown blank.
std::optional<int64_t> WholeOf(const Cell& c) { return c.isNull() ? std::nullopt : std::optional(c.asInteger()); }
std::optional<double> RealOf(const Cell& c) { return c.isNull() ? std::nullopt : std::optional(c.asReal()); }

// Each entry pairs a column with the member it fills. The SELECT list and the row reader are both
// built from this table, so a new column of RUN needs only an entry here and a member to receive
// it.
const ColumnRead<Run> kRunReads[] = {
    {"ID", "", [](Run& r, const Cell& c) { r.id = c.asInteger(); }},
    {"PROCESO", "", [](Run& r, const Cell& c) { r.process = TextOf(c); }},
    {"TIPO_NOM", "", [](Run& r, const Cell& c) { r.payrollType = TextOf(c); }},
    {"CLASE_NOM", "", [](Run& r, const Cell& c) { r.payrollClass = TextOf(c); }},
    {"ANO", "", [](Run& r, const Cell& c) { r.year = TextOf(c); }},
    {"MES", "", [](Run& r, const Cell& c) { r.month = TextOf(c); }},
    {"PERIODO", "", [](Run& r, const Cell& c) { r.period = TextOf(c); }},
    {"USUARIO", "", [](Run& r, const Cell& c) { r.user = TextOf(c); }},
    {"INICIO", "", [](Run& r, const Cell& c) { r.started = TextOf(c); }},
    {"FIN", "", [](Run& r, const Cell& c) { r.ended = TextOf(c); }},
    {"MODO", "", [](Run& r, const Cell& c) { r.mode = TextOf(c); }},
    {"ESTADO", "",
     [](Run& r, const Cell& c) {
         // The text is kept besides the enum: when it names no known status, `status` stays empty
         // and StatusShown falls back to these words.
         r.storedStatus = TextOf(c);
         r.status = StatusOf(r.storedStatus);
     }},
    {"NOVEDADES", "", [](Run& r, const Cell& c) { r.novelties = WholeOf(c); }},
    {"VALOR", "", [](Run& r, const Cell& c) { r.value = RealOf(c); }},
    {"HORAS", "", [](Run& r, const Cell& c) { r.hours = RealOf(c); }},
    {"FALLIDAS", "", [](Run& r, const Cell& c) { r.notAdded = WholeOf(c); }},
    {"ORIGEN", "", [](Run& r, const Cell& c) { r.origin = TextOf(c); }},
    {"OPCIONES", "", [](Run& r, const Cell& c) { r.options = c.asText(); }},
    {"EQUIPO", "", [](Run& r, const Cell& c) { r.host = TextOf(c); }},
    {"PID", "", [](Run& r, const Cell& c) { r.pid = WholeOf(c); }},
    {"MENSAJE", "", [](Run& r, const Cell& c) { r.message = TextOf(c); }},
};

// The runs a statement on RUN picks (`tail`: its WHERE and ORDER BY), each
// with the status it shows.
std::vector<Run> ReadRuns(Backend& be, const std::string& tail, std::span<const Cell> params = {}) {
    std::vector<Run> runs;
    {
        // `tail` goes into the statement as it is, so values in it are either bound through
        // `params` or written by a quoting helper such as StatusLiteral. The block ends the
        // cursor's life before the statuses are worked out.
        auto c = be.query("SELECT " + SelectList<Run>(kRunReads) + " FROM RUN" + tail, params);
        RowReader<Run> read(*c, kRunReads);
        std::vector<Cell> row;
        while (c->next(row)) runs.push_back(read(row));
    }
    // asked once the statement is closed: on PostgreSQL it is a statement of its own
    for (Run& r : runs)
        if (r.status) r.status = ShownStatus(be, r.id, *r.status, r.host, r.pid.value_or(0));
    return runs;
}

}  // namespace

std::string RegisteredRun::StatusShown() const { return status ? std::string(StatusText(*status)) : storedStatus; }

bool RegisteredRun::FilesNotInPlace() const {
    // The first message must match whole; the second is compared as a beginning, so what follows
    // it may vary.
    return message == kFilesNotYetInPlace || message.starts_with(kFileMissing);
}

// A dry run's status alone is not enough, since an explain is registered with the same one; the
// options tell them apart. A run with an unknown status compares unequal and is not approvable.
bool RegisteredRun::ApprovableDryRun() const { return status == RunStatus::DryRun && !Options().explain; }

std::vector<RegisteredRun> RegisteredRuns(Backend& be) { return ReadRuns(be, " ORDER BY ID"); }

namespace {
// The condition on RUN that picks explains (or, negated, runs).
std::string ExplainCondition(bool explains) {
    // Matches "explain" alone or followed by a space and more, so a longer word such as
    // "explained" does not count. The parentheses make NOT apply to both halves.
    const std::string is = "(OPCIONES = " + PayrollLibrary::FNSQLFMT("explain") + " OR OPCIONES LIKE " +
                           PayrollLibrary::FNSQLFMT("explain %") + ")";
    return explains ? is : "NOT " + is;
}
}  // namespace

std::vector<RegisteredRun> RegisteredRunsNewestFirst(Backend& be, int64_t limit, int64_t offset, bool explains) {
    Cell p[] = {Cell::integer(limit), Cell::integer(offset)};
    // With `explains` true no condition is added and both kinds come back. The parameters are
    // bound in the order of the question marks, limit before offset, and newest means highest ID.
    return ReadRuns(be, (explains ? "" : " WHERE " + ExplainCondition(false)) + " ORDER BY ID DESC LIMIT ? OFFSET ?",
                    p);
}

// The flag picks one kind here: true counts explains alone, whereas in RegisteredRunsNewestFirst
// true lists them together with the runs. Paging over that full list therefore needs both counts.
int64_t CountRegistered(Backend& be, bool explains) {
    const std::optional<Cell> n = FirstValue(be, "SELECT COUNT(*) FROM RUN WHERE " + ExplainCondition(explains));
    return n ? n->asInteger() : 0;
}

std::optional<RegisteredRun> FindRegisteredRun(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    std::vector<Run> runs = ReadRuns(be, " WHERE ID = ?", p);
    if (runs.empty()) return std::nullopt;
    // The record is moved out of the local vector, which is known not to be empty at this point.
    return std::move(runs.front());
}

RegisteredRun RegisteredRunOf(Backend& be, int64_t runId) {
    std::optional<Run> run = FindRegisteredRun(be, runId);
    if (!run) throw UsageError(Say(N_("there is no run {run} in the register (see frtgn runs)"), fmt::arg("run", runId)));
    return std::move(*run);
}

// Works in two steps: the statement picks rows stored as running, and ReadRuns then replaces the
// status of those whose run is gone. Without `same` the runs of every process and period are
// considered.
std::vector<RegisteredRun> LiveRuns(Backend& be, const RunRequest* same) {
    std::string tail = " WHERE ESTADO = " + StatusLiteral(RunStatus::Running);
    std::vector<Cell> p;
    if (same) {
        // The six question marks take their values from `p` below in this same order, so the two
        // lists change together.
        tail += " AND PROCESO = ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?";
        p = {Cell::text(same->process), Cell::text(same->payrollType), Cell::text(same->payrollClass),
             Cell::text(same->year),    Cell::text(same->month),       Cell::text(same->period)};
    }
    // The status is tested again because a row stored as running may have come back as
    // interrupted; such rows are left out.
    std::vector<Run> live;
    for (Run& r : ReadRuns(be, tail + " ORDER BY ID DESC", p))
        if (r.status == RunStatus::Running) live.push_back(std::move(r));
    return live;
}

namespace {

using Novelty = RecordedNovelty;

// Day 0 stands for no date, so NULL needs no optional here.
int32_t DayOf(const Cell& c) { return c.isNull() ? 0 : static_cast<int32_t>(c.asInteger()); }

// Entries with a second string are read from the joined tables under the aliases E and C, and the
// others get the prefix R. from NoveltyColumns. A caller's own statement must therefore use these
// aliases, as kNoveltiesFrom does.
const ColumnRead<Novelty> kNoveltyReads[] = {
    {"CONSECUTIVO", "", [](Novelty& n, const Cell& c) { n.consecutive = c.asReal(); }},
    {"EMPLEADO", "", [](Novelty& n, const Cell& c) { n.employee = TextOf(c); }},
    {"APELLIDO", "E.APELLIDO", [](Novelty& n, const Cell& c) { n.surname = TextOf(c); }},
    {"NOMBRE", "E.NOMBRE", [](Novelty& n, const Cell& c) { n.givenName = TextOf(c); }},
    {"CONCEPTO", "", [](Novelty& n, const Cell& c) { n.conceptCode = TextOf(c); }},
    {"DESCRIPCION", "C.DESCRIPCION", [](Novelty& n, const Cell& c) { n.description = TextOf(c); }},
    {"FCTBSC", "C.FCTBSC", [](Novelty& n, const Cell& c) { n.baseFactor = c.asReal(); }},
    {"F_INICIAL", "", [](Novelty& n, const Cell& c) { n.from = DayOf(c); }},
    {"F_FINAL", "", [](Novelty& n, const Cell& c) { n.to = DayOf(c); }},
    {"HORAS", "", [](Novelty& n, const Cell& c) { n.hours = c.asReal(); }},
    {"VALOR", "", [](Novelty& n, const Cell& c) { n.value = c.asReal(); }},
    {"OPERACION", "", [](Novelty& n, const Cell& c) { n.operation = TextOf(c); }},
    {"HORANT", "", [](Novelty& n, const Cell& c) { n.hoursBefore = c.asReal(); }},
    {"HORACT", "", [](Novelty& n, const Cell& c) { n.hoursAfter = c.asReal(); }},
    {"HORPGD", "", [](Novelty& n, const Cell& c) { n.hoursPaid = c.asReal(); }},
    {"VLRPGD", "", [](Novelty& n, const Cell& c) { n.valuePaid = c.asReal(); }},
    {"VLRTTL", "", [](Novelty& n, const Cell& c) { n.valueDue = c.asReal(); }},
    {"VLRRET", "", [](Novelty& n, const Cell& c) { n.difference = c.asReal(); }},
    {"SLRANT", "", [](Novelty& n, const Cell& c) { n.salaryBefore = c.asReal(); }},
    {"SLRACT", "", [](Novelty& n, const Cell& c) { n.salaryAfter = c.asReal(); }},
};

}  // namespace

// A missing part leaves no stray space: "Rojas" and "Ana" give "Rojas Ana", while either one alone
// is returned as it is.
std::string RecordedNovelty::Name() const {
    return givenName.empty() ? surname : surname.empty() ? givenName : surname + " " + givenName;
}

bool RecordedNovelty::Accumulator() const { return operation == kAccumulatorOperation; }

std::string NoveltyColumns(std::span<const std::string_view> columns) {
    return SelectList<Novelty>(kNoveltyReads, "R.", columns);
}

// Defined here so that the header needs neither the cursor nor the row reader. The cursor is
// declared first and so destroyed last, after the reader built from it; `row` is one buffer reused
// for each row.
struct RecordedNovelties::Reading {
    std::unique_ptr<Cursor> cursor;
    RowReader<Novelty> read;
    std::vector<Cell> row;
};

RecordedNovelties::RecordedNovelties(Backend& be, const std::string& sql, std::span<const Cell> params) {
    auto c = be.query(sql, params);
    // The reference is taken before the pointer is moved. Braced members are initialized left to
    // right, so by the time the reader is built `c` is already empty and *c would be a null
    // dereference; the cursor itself does not move, and the reference stays good.
    const Cursor& cursor = *c;
    reading_.reset(new Reading{std::move(c), RowReader<Novelty>(cursor, kNoveltyReads), {}});
}

// The move constructor and the destructor are defaulted here, not in the header, because
// unique_ptr needs the complete Reading to delete it.
RecordedNovelties::RecordedNovelties(RecordedNovelties&&) noexcept = default;
RecordedNovelties::~RecordedNovelties() = default;

bool RecordedNovelties::Next(RecordedNovelty& novelty) {
    // At the end the caller's novelty is left as it was, so the return value must be checked
    // before it is used.
    if (!reading_->cursor->next(reading_->row)) return false;
    reading_->read(reading_->row, novelty);
    return true;
}

void ForEachRecordedNovelty(Backend& be, const std::string& sql, std::span<const Cell> params,
                            const std::function<void(const RecordedNovelty&)>& novelty) {
    RecordedNovelties rows(be, sql, params);
    // One record is reused for the rows. The callback's reference is overwritten by the next row,
    // so a callback that keeps a novelty must copy it.
    Novelty n;
    while (rows.Next(n)) novelty(n);
}

void ForEachRecordedNovelty(Backend& be, int64_t runId, std::span<const std::string_view> columns,
                            const std::function<void(const RecordedNovelty&)>& novelty) {
    // Builds the statement for a single run and hands it to the overload above; the order by
    // CONSECUTIVO gives the novelties in number order.
    Cell p[] = {Cell::integer(runId)};
    ForEachRecordedNovelty(
        be, "SELECT " + NoveltyColumns(columns) + kNoveltiesFrom + " WHERE R.RUN_ID = ? ORDER BY R.CONSECUTIVO", p,
        novelty);
}

namespace {
struct TraceLine {
    std::string text;
};
const ColumnRead<TraceLine> kTraceReads[] = {{"TEXTO", "", [](TraceLine& l, const Cell& c) { l.text = c.asText(); }}};

// `tail` lands after the ORDER BY, so it can hold a LIMIT but no further condition. The first
// parameter is the run's id, and those of `tail` follow.
void ReadTrace(Backend& be, const std::string& tail, std::span<const Cell> params,
               const std::function<void(const std::string&)>& line) {
    auto c = be.query("SELECT " + SelectList<TraceLine>(kTraceReads) + " FROM RRU WHERE RUN_ID = ? ORDER BY ID" + tail,
                      params);
    RowReader<TraceLine> read(*c, kTraceReads);
    std::vector<Cell> row;
    while (c->next(row)) line(read(row).text);
}
}  // namespace

void ForEachTraceLine(Backend& be, int64_t runId, const std::function<void(const std::string&)>& line) {
    Cell p[] = {Cell::integer(runId)};
    ReadTrace(be, "", p, line);
}

TraceLines TracePageOf(Backend& be, int64_t runId, int64_t offset, int64_t limit) {
    TraceLines out;
    Cell p[] = {Cell::integer(runId), Cell::integer(limit), Cell::integer(offset)};
    ReadTrace(be, " LIMIT ? OFFSET ?", p, [&out](const std::string& l) { out.lines.push_back(l); });
    const std::optional<Cell> n = FirstValue(be, "SELECT COUNT(*) FROM RRU WHERE RUN_ID = ?", std::span(p, 1));
    // The count covers the whole log, so it does not depend on the page asked for, even one past
    // the end that has no lines.
    out.count = n ? n->asInteger() : 0;
    return out;
}

int64_t ApprovingRun(Backend& be, int64_t dryRunId) {
    // Matched either whole or followed by a space: for dry run 12, "approves 12" and "approves 12
    // --wait" match but "approves 120" does not.
    const std::string word = "approves " + std::to_string(dryRunId);
    Cell p[] = {Cell::text(word), Cell::text(word + " %")};
    const std::optional<Cell> id =
        FirstValue(be,
                   "SELECT MIN(ID) FROM RUN WHERE ESTADO IN (" + StatusLiteral(RunStatus::Completed) + ", " +
                       StatusLiteral(RunStatus::Cancelled) + ") AND (OPCIONES = ? OR OPCIONES LIKE ?)",
                   p);
    // MIN returns a row holding NULL when nothing matches, so both a missing value and a NULL mean
    // that no run approved it. An approval undone since is not among the statuses asked for and
    // does not count.
    return id && !id->isNull() ? id->asInteger() : 0;
}

int64_t ReplacingRun(Backend& be, const RegisteredRun& run) {
    // A run in another state, such as a dry run or one undone, has no standing novelties to
    // replace, so the register is not searched.
    if (run.status != RunStatus::Completed && run.status != RunStatus::Cancelled) return 0;
    // the later committed runs of the same period and origin that name --replace
    Cell p[] = {Cell::integer(run.id),        Cell::text(run.payrollType), Cell::text(run.payrollClass),
                Cell::text(run.year),         Cell::text(run.month),       Cell::text(run.period),
                Cell::text(run.origin),       Cell::text("%--replace%")};
    // The LIKE only narrows the rows, as it would also match the word inside some other option's
    // text; the parsed options decide. Rows come in ID order, so the answer is the earliest run
    // that replaced this one.
    for (const Run& later :
         ReadRuns(be,
                  " WHERE ID > ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ? AND "
                  "ORIGEN = ? AND ESTADO IN (" +
                      StatusLiteral(RunStatus::Completed) + ", " + StatusLiteral(RunStatus::Cancelled) + ", " +
                      StatusLiteral(RunStatus::Undone) + ") AND OPCIONES LIKE ? ORDER BY ID",
                  p))
        if (later.Options().replace) return later.id;
    return 0;
}

int64_t NoveltiesInPeriod(Backend& be, const RegisteredRun& run) {
    // The origin is looked up in PRT from the run's process and not taken from the run's own
    // record. A process absent from PRT makes the subquery NULL, which equals nothing, so the
    // count is 0.
    Cell p[] = {Cell::text(run.payrollType), Cell::text(run.payrollClass), Cell::text(run.year),
                Cell::text(run.month),       Cell::text(run.period),       Cell::text(run.process)};
    const std::optional<Cell> n = FirstValue(
        be,
        "SELECT COUNT(*) FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ? "
        "AND ORIGEN = (SELECT ORIGEN FROM PRT WHERE PROCESO = ?)",
        p);
    return n ? n->asInteger() : 0;
}

}  // namespace frtgn
