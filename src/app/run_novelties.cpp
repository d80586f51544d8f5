// The register of a run's novelties: recording, listing, totals and undo.
#include "app/run_novelties.h"
#include "app/run_status.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "app/register_model.h"
#include "app/row_reader.h"
#include "app/run_options.h"
#include "app/run_start.h"
#include "app/run_types.h"
#include "platform/language.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

namespace {

// The order of these names is the order in which RnvRow lays out its cells: nine columns that
// identify and describe the novelty, then the eight figures from HORANT to SLRACT. Add or move a
// column in both places together, since nothing but position ties a cell to its name.
const std::vector<std::string>& RnvColumns() {
    static const std::vector<std::string> cols{"RUN_ID", "CONSECUTIVO", "EMPLEADO",  "CONCEPTO", "F_INICIAL", "F_FINAL",
                                               "HORAS",  "VALOR",       "OPERACION", "HORANT",   "HORACT",    "HORPGD",
                                               "VLRPGD", "VLRTTL",      "VLRRET",    "SLRANT",   "SLRACT"};
    return cols;
}

// The strings come by value so that they can be moved into their cells. `figures` is a reference
// to an array of exactly eight, so an array of another length does not compile.
std::vector<Cell> RnvRow(int64_t runId, double consecutive, std::string employee, std::string conceptCode, int32_t from,
                         int32_t to, double hours, double value, std::string operation, const double (&figures)[8]) {
    std::vector<Cell> row{Cell::integer(runId),
                          Cell::real(consecutive),
                          Cell::text(std::move(employee)),
                          Cell::text(std::move(conceptCode)),
                          Cell::date(from),
                          Cell::date(to),
                          Cell::real(hours),
                          Cell::real(value),
                          Cell::text(std::move(operation))};
    for (double f : figures) row.push_back(Cell::real(f));
    return row;
}

// A NULL date reads as day 0, so a date that is NULL both in RNV and in NVN counts as unchanged
// when the undo compares them.
int32_t DayOf(const Cell& c) { return c.isNull() ? 0 : static_cast<int32_t>(c.asInteger()); }

// Deletes the novelties numbered `numbers` (sorted) of the paying period and
// origin `key` from NVN: a stretch of whole numbers one after the other by
// one statement over its range, once a count shows that the range holds no
// other novelty (one another program added between them); else one by one.
void DeleteNumbers(Backend& be, const Cell (&key)[6], const std::vector<double>& numbers) {
    // Starts at FROM so that it serves both the DELETE and the COUNT, and ends in AND so that each
    // use adds its own condition on CONSECUTIVO. Its six placeholders follow the order of `key`.
    constexpr const char* kPeriod =
        "FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ? AND ORIGEN = ? AND ";
    const auto one = [&](double n) {
        Cell d[] = {key[0], key[1], key[2], key[3], key[4], key[5], Cell::real(n)};
        be.execute(std::string("DELETE ") + kPeriod + "CONSECUTIVO = ?", d);
    };
    for (size_t i = 0; i < numbers.size();) {
        // `j` ends one past the stretch that starts at `i`. With 5, 6, 7, 9 the first stretch is 5
        // to 7 (i = 0, j = 3) and 9 is left for the next turn; this works only on ascending
        // numbers.
        size_t j = i + 1;
        while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1 && numbers[j] == std::floor(numbers[j])) ++j;
        // A range costs two statements, the count and the delete, so it saves nothing for one or
        // two numbers.
        if (j - i < 3 || numbers[i] != std::floor(numbers[i])) {
            for (size_t k = i; k < j; ++k) one(numbers[k]);
            i = j;
            continue;
        }
        Cell d[] = {key[0], key[1], key[2], key[3], key[4], key[5], Cell::real(numbers[i]), Cell::real(numbers[j - 1])};
        const std::string range = std::string(kPeriod) + "CONSECUTIVO BETWEEN ? AND ?";
        const std::optional<Cell> count = FirstValue(be, "SELECT COUNT(*) " + range, d);
        // For 10, 11, 12, 13 the stretch holds four numbers. If another program added 11.5 the
        // count is 5, the range is not used, and four single deletes leave 11.5 where it is.
        if (count && count->asInteger() == static_cast<int64_t>(j - i))
            be.execute("DELETE " + range, d);
        else
            for (size_t k = i; k < j; ++k) one(numbers[k]);
        i = j;
    }
}

}  // namespace

// The employee is clipped here because Add compares it with a clipped code. An empty one means
// that the novelties of every employee are recorded.
RunNoveltyRecorder::RunNoveltyRecorder(Backend& backend, bool afterRollback, std::string onlyEmployee)
    : be_(backend), keep_(afterRollback), only_(Clip(onlyEmployee)) {}

// Takes one of two ways. A run that may commit hands its row to the backend at once, so that the
// row shares the fate of the run's transaction; a dry run, whose transaction is rolled back, keeps
// it in memory until WriteKept. With an employee set, the novelties of the others are dropped here
// although the procedure still computes them.
void RunNoveltyRecorder::Add(const NvnRecord& n, const RtrLine& l) {
    const std::string employee = Clip(n.EMPLEADO);
    if (!only_.empty() && employee != only_) return;
    // The order must be that of the last eight names of RnvColumns: all eight are doubles, so two
    // swapped ones would compile and land in each other's column.
    const double figures[8] = {l.HORANTCPT, l.HORACTCPT, l.HORPGDCPT, l.VLRPGDCPT,
                               l.VLRTTLCPT, l.VLRRETCPT, l.SLRANT,    l.SLRACT};
    if (!keep_) {
        // The run's id is read at this moment, so SetRun has to come before the first Add;
        // ExecuteRun calls it right after it builds the recorder.
        be_.insertLater("RNV", RnvColumns(),
                        RnvRow(runId_, n.CONSECUTIVO, employee, Clip(n.CONCEPTO), n.F_INICIAL, n.F_FINAL, n.HORAS,
                               n.VALOR, Clip(n.OPERACION), figures));
        return;
    }
    // Filled by position. The empty braces zero the concept code, the operation and the figures,
    // and the two copies below depend on those zeros.
    Kept k{n.CONSECUTIVO, employee, {}, {}, n.F_INICIAL, n.F_FINAL, n.HORAS, n.VALOR, {}};
    // string::copy writes no terminating zero, so the zeroed rest of the buffer ends the text when
    // WriteKept turns it back into a string. At most four characters of the concept and one of the
    // operation are kept.
    Clip(n.CONCEPTO).copy(k.conceptCode, 4);
    Clip(n.OPERACION).copy(k.operation, 1);
    std::copy(std::begin(figures), std::end(figures), k.figures);
    kept_.push_back(std::move(k));
}

// To be called once the run's transaction has been rolled back, as Complete does for a dry run: it
// opens and commits a transaction of its own. With nothing kept it opens none.
void RunNoveltyRecorder::WriteKept() {
    if (kept_.empty()) return;
    be_.begin();
    for (const auto& k : kept_)
        be_.insertLater("RNV", RnvColumns(),
                        RnvRow(runId_, k.consecutive, k.employee, k.conceptCode, k.from, k.to, k.hours, k.value,
                               k.operation, k.figures));
    be_.commit();
    // Cleared only after the commit, so a second call writes nothing twice, and a commit that
    // throws leaves the list as it was.
    kept_.clear();
}

// Each pair is the column's key and its heading marked for translation. NoveltyRow fills the
// eighteen columns by position, so the two lists must change together.
Listing NoveltyListing() {
    return Listing({{"consecutive", N_("no.")},
                    {"employee", N_("employee")},
                    {"name", N_("name")},
                    {"concept", N_("concept")},
                    {"description", N_("description")},
                    {"from", N_("from")},
                    {"to", N_("to")},
                    {"hours", N_("hours")},
                    {"value", N_("value")},
                    {"operation", N_("op")},
                    {"hours_before", N_("hours before")},
                    {"hours_after", N_("hours after")},
                    {"hours_paid", N_("hours paid")},
                    {"value_paid", N_("paid")},
                    {"value_due", N_("due")},
                    {"difference", N_("difference")},
                    {"salary_before", N_("hourly before")},
                    {"salary_after", N_("hourly after")}});
}

// One cell for each column of NoveltyListing, in the same order. The number is held as a double
// and narrowed to an integer for display.
ListingRow NoveltyRow(const RecordedNovelty& n) {
    return {IntegerCell(static_cast<long long>(n.consecutive)),
            TextCell(n.employee),
            TextCell(n.Name()),
            TextCell(n.conceptCode),
            TextCell(n.description),
            DateCell(n.from),
            DateCell(n.to),
            NumberCell(n.hours),
            NumberCell(n.value),
            TextCell(n.operation),
            NumberCell(n.hoursBefore),
            NumberCell(n.hoursAfter),
            NumberCell(n.hoursPaid),
            NumberCell(n.valuePaid),
            NumberCell(n.valueDue),
            NumberCell(n.difference),
            NumberCell(n.salaryBefore),
            NumberCell(n.salaryAfter)};
}

// The listing gets a source instead of rows: the lambda reads the novelties when it is called. It
// holds the backend by reference, so the backend must outlive the listing.
Listing RunNoveltiesListing(Backend& be, int64_t runId) {
    RegisteredRunOf(be, runId);
    Listing out = NoveltyListing();
    out.SetSource([&be, runId](const ListingSink& sink) {
        ForEachRecordedNovelty(be, runId, kListedNoveltyColumns,
                               [&sink](const RecordedNovelty& n) { sink(NoveltyRow(n)); });
    });
    return out;
}

namespace {

// "run 3 completed: 2,871 novelties, value 683,141,909, hours 875,485.46"
std::string RegisterLine(const RegisteredRun& t) {
    const Language l = CurrentLanguage();
    // the register's statuses, as people read them
    [[maybe_unused]] constexpr const char* kStatuses[] = {N_("completed"), N_("cancelled"), N_("stopped"),
                                                          N_("dry run"),   N_("running"),   N_("undone"),
                                                          N_("interrupted")};
    // The status is translated by looking up its text at run time, which is why its possible words
    // stand as marked literals above; a new status needs its word there too. Totals the register
    // does not hold show as 0.
    std::string s = Say(N_("run {run} {status}: {count} novelties, value {value}, hours {hours}"), fmt::arg("run", t.id),
                        fmt::arg("status", _(t.StatusShown().c_str())),
                        fmt::arg("count", WholeForPeople(t.novelties.value_or(0), l)),
                        fmt::arg("value", FigureForPeople(t.value.value_or(0))),
                        fmt::arg("hours", FigureForPeople(t.hours.value_or(0))));
    // An empty count becomes 0 and fails the test, so the dereference inside always has a value.
    if (t.notAdded.value_or(0) > 0)
        s += Say(N_(", {count} not added (not in the totals above)"), fmt::arg("count", WholeForPeople(*t.notAdded, l)));
    // explain counts and keeps the explained employee's novelties only
    if (const RunOptions o = t.Options(); o.explain && !o.employees.empty())
        s += Say(N_(" (explain: employee {employee}'s novelties only)"), fmt::arg("employee", o.employees[0]));
    return s;
}

}  // namespace

// Gathers everything in one pass over the run's novelties, by concept and overall, and only then
// chooses the layout. `csv` matters only to the formats other than JSON, which returns early.
void WriteNoveltiesSummary(std::ostream& out, Backend& be, int64_t runId, ListingFormat format, const CsvStyle& csv) {
    const RegisteredRun run = RegisteredRunOf(be, runId);
    struct Total {
        std::string description;
        int64_t count = 0;
        double hours = 0, value = 0;
    };
    // Being a sorted map, it gives the concepts in the order of their codes, whatever order the
    // novelties are read in.
    std::map<std::string, Total> byConcept;
    Total all;
    Cell p[] = {Cell::integer(runId)};
    // in number order, so the run's total adds as the run added it
    ForEachRecordedNovelty(be,
                           "SELECT " + NoveltyColumns({"CONCEPTO", "DESCRIPCION", "HORAS", "VALOR"}) +
                               " FROM RNV R LEFT JOIN CPT C ON C.CONCEPTO = R.CONCEPTO WHERE R.RUN_ID = ? "
                               "ORDER BY R.CONSECUTIVO",
                           p, [&](const RecordedNovelty& n) {
                               // The first novelty of a concept creates its zeroed total. The LEFT
                               // JOIN keeps a novelty whose concept has no row in CPT, which would
                               // otherwise be absent from the sums.
                               Total& t = byConcept[n.conceptCode];
                               t.description = n.description;
                               // The same amounts go to the concept and to the run, unrounded, so
                               // the run's total is not a sum of figures already rounded.
                               for (Total* x : {&t, &all}) {
                                   ++x->count;
                                   x->hours += n.hours;
                                   x->value += n.value;
                               }
                           });
    Listing concepts({{"concept", N_("concept")},
                      {"description", N_("description")},
                      {"novelties", N_("novelties")},
                      {"hours", N_("hours")},
                      {"value", N_("value")}});
    // Rounding waits until here, after the adding: 0.1 + 0.2 is not exactly 0.3 in binary, and
    // shows as 0.3 only once rounded to two decimals.
    auto row = [](const std::string& code, const Total& t) -> ListingRow {
        return {TextCell(code), TextCell(t.description), CountCell(t.count), NumberCell(RoundDecimal(t.hours, 2)),
                NumberCell(RoundDecimal(t.value, 2))};
    };
    for (const auto& [code, t] : byConcept) concepts.Add(row(code, t));

    if (format == ListingFormat::Json) {
        // the total and the register apart from the concepts: summing the concepts gives the total
        Listing total({{"novelties", ""}, {"hours", ""}, {"value", ""}});
        // These figures come from the run's register row, whereas the total above them is added up
        // from RNV, so the output shows both side by side.
        Listing registered(
            {{"id", ""}, {"state", ""}, {"novelties", ""}, {"value", ""}, {"hours", ""}, {"not_added", ""}});
        out << "{\n  \"concepts\": ";
        concepts.WriteJsonArray(out, 2);
        out << ",\n  \"total\": "
            << total.JsonObject({CountCell(all.count), NumberCell(RoundDecimal(all.hours, 2)),
                                 NumberCell(RoundDecimal(all.value, 2))})
            << ",\n  \"run\": "
            << registered.JsonObject({IntegerCell(runId), TextCell(run.StatusShown()),
                                      CountCell(run.novelties.value_or(0)), NumberCell(run.value.value_or(0)),
                                      NumberCell(run.hours.value_or(0)), CountCell(run.notAdded.value_or(0))})
            << "\n}\n";
        return;
    }
    // the total its own last row, marked "total" where a concept's code stands
    concepts.Add(row("total", all));
    concepts.Write(out, format, csv);
    // Only the table ends with this sentence; in the other formats it would be a line that is not
    // a row.
    if (format == ListingFormat::Table) out << RegisterLine(run) << "\n";
}

// Adds up each run by employee, concept and operation, then compares the sums. An employee paid
// 100 and 50 of a concept in the base run and a single 150 in the other, with equal hours, shows
// no change, because only the sums count.
std::vector<NoveltyChange> CompareRuns(Backend& be, int64_t runId, int64_t baseId) {
    RegisteredRunOf(be, runId);
    RegisteredRunOf(be, baseId);
    using Key = std::tuple<std::string, std::string, std::string>;  // employee, concept, operation
    struct Sum {
        std::string name, description;
        double value = 0, hours = 0;
    };
    // Index 0 is the base run (before) and index 1 is the run compared with it (now); the loops
    // below rely on this.
    std::map<Key, Sum> sums[2];
    for (int side = 0; side < 2; ++side) {
        // in number order, so each sum adds as its run added it
        ForEachRecordedNovelty(be, side == 0 ? baseId : runId,
                               {"EMPLEADO", "CONCEPTO", "OPERACION", "VALOR", "HORAS", "DESCRIPCION", "APELLIDO",
                                "NOMBRE"},
                               [&](const RecordedNovelty& n) {
                                   Sum& s = sums[side][{n.employee, n.conceptCode, n.operation}];
                                   s.value += n.value;
                                   s.hours += n.hours;
                                   s.description = n.description;
                                   s.name = n.Name();
                               });
    }
    // The union of both sets of keys, sorted by employee, concept and operation, which is also the
    // order of the result.
    std::map<Key, NoveltyChange> changes;
    for (int side = 0; side < 2; ++side)
        for (const auto& [key, s] : sums[side]) {
            // Reached once or twice for a key. Side 1 comes last, so for a key in both runs the
            // name and description are those read with the newer one. The sums are rounded here
            // because they are later compared with ==, where a stray last binary digit would look
            // like a change.
            NoveltyChange& n = changes[key];
            std::tie(n.employee, n.conceptCode, n.operation) = key;
            n.name = s.name;
            n.description = s.description;
            (side == 0 ? n.valueBefore : n.value) = RoundDecimal(s.value, 2);
            (side == 0 ? n.hoursBefore : n.hours) = RoundDecimal(s.hours, 2);
        }
    std::vector<NoveltyChange> out;
    for (auto& [key, n] : changes) {
        // Presence is decided by the key and not by the amount, so a novelty of value 0 and hours
        // 0 found in one run only is still listed.
        const bool before = sums[0].count(key) > 0, now = sums[1].count(key) > 0;
        if (before && now && n.value == n.valueBefore && n.hours == n.hoursBefore) continue;
        // A key in `changes` comes from at least one side, so one that was not there before must
        // be there now.
        n.change = !before ? "added" : !now ? "removed" : "changed";
        out.push_back(std::move(n));
    }
    return out;
}

// Unlike RunNoveltiesListing, this reads both runs at once and returns a listing that already
// holds its rows. The run numbers go into the headings, so those are built with Say and not just
// marked.
Listing RunNoveltiesComparison(Backend& be, int64_t runId, int64_t baseId) {
    const std::string base = std::to_string(baseId), run = std::to_string(runId);
    Listing out({{"change", N_("change")},
                 {"employee", N_("employee")},
                 {"name", N_("name")},
                 {"concept", N_("concept")},
                 {"description", N_("description")},
                 {"operation", N_("op")},
                 {"value_before", Say(N_("value in {run}"), fmt::arg("run", base))},
                 {"value", Say(N_("value in {run}"), fmt::arg("run", run))},
                 {"difference", N_("difference")},
                 {"hours_before", Say(N_("hours in {run}"), fmt::arg("run", base))},
                 {"hours", Say(N_("hours in {run}"), fmt::arg("run", run))}});
    // The difference of two rounded amounts is rounded again: 10.3 - 10.1 is not exactly 0.2 in
    // binary. A removed novelty of positive value gives a negative difference.
    for (const NoveltyChange& n : CompareRuns(be, runId, baseId))
        out.Add({TextCell(n.change), TextCell(n.employee), TextCell(n.name), TextCell(n.conceptCode),
                 TextCell(n.description), TextCell(n.operation), NumberCell(n.valueBefore), NumberCell(n.value),
                 NumberCell(RoundDecimal(n.value - n.valueBefore, 2)), NumberCell(n.hoursBefore), NumberCell(n.hours)});
    return out;
}

// Built without Say, so this line stays in English whatever the user's language; LineForPeople
// gives the same figures translated.
std::string Undone::Line() const {
    return "undone: run " + std::to_string(run) + ", " + std::to_string(novelties) + " novelties deleted, value " +
           TraceNumber(RoundDecimal(value, 2)) + ", hours " + TraceNumber(RoundDecimal(hours, 2));
}

std::string Undone::LineForPeople() const {
    return Say(N_("undone: run {run}, {count} novelties deleted, value {value}, hours {hours}"), fmt::arg("run", run),
               fmt::arg("count", novelties), fmt::arg("value", TraceNumber(RoundDecimal(value, 2))),
               fmt::arg("hours", TraceNumber(RoundDecimal(hours, 2))));
}

// A shorter sentence than LineForPeople: it leaves out the hours and formats the count and the
// value for the current language.
std::string Undone::ForPeople() const {
    const Language l = CurrentLanguage();
    return Say(N_("Run {run} undone: {count} novelties deleted, value {value}."), fmt::arg("run", run),
               fmt::arg("count", WholeForPeople(novelties, l)), fmt::arg("value", DecimalForPeople(value, 0, l)));
}

namespace {

// Refuses (UsageError) the undo of a run whose status leaves nothing to undo.
void RefuseUndoOf(const RegisteredRun& run, const std::string& id) {
    // Throws, so the first status that matches ends the function. A status not named below passes
    // here; if such a run has no rows in RNV, UnchangedNovelties refuses it later.
    auto refuse = [&id](const char* text) { throw UsageError(Say(text, fmt::arg("run", id))); };
    // as stored: an interrupted run is refused as the running one it was
    const std::optional<RunStatus> status = StatusOf(run.storedStatus);
    if (status == RunStatus::DryRun) refuse(N_("run {run} is a dry run: it wrote no novelties to undo"));
    if (status == RunStatus::Undone) refuse(N_("run {run} is already undone"));
    if (status == RunStatus::Running) refuse(N_("run {run} is still running"));
    if (status == RunStatus::Stopped)
        refuse(N_("run {run} was stopped: its novelties were rolled back, there is nothing to undo"));
}

// A later run of the same paying period and origin that wrote the same
// novelty numbers replaced this run's novelties: refused.
void RefuseReplaced(Backend& be, const Cell (&key)[6], int64_t runId, const std::string& id) {
    // The run's id is bound twice: once to find later runs, once for the subquery that lists this
    // run's own numbers.
    Cell p[] = {key[0], key[1], key[2], key[3], key[4], key[5], Cell::integer(runId), Cell::integer(runId)};
    // One shared number is enough to refuse. If runs 3, 5 and 7 wrote the same numbers, undoing 3
    // names 5 and undoing 5 names 7, so they are undone from the last back. Dry, undone and
    // stopped runs are left out because they hold no novelties in NVN that could have replaced
    // these.
    const std::optional<Cell> later = FirstValue(
        be,
        "SELECT MIN(L.RUN_ID) FROM RNV L JOIN RUN U ON U.ID = L.RUN_ID WHERE U.TIPO_NOM = ? AND "
        "U.CLASE_NOM = ? AND U.ANO = ? AND U.MES = ? AND U.PERIODO = ? AND U.ORIGEN = ? AND U.ID > ? AND "
        "U.ESTADO NOT IN (" +
            StatusLiteral(RunStatus::DryRun) + ", " + StatusLiteral(RunStatus::Undone) + ", " +
            StatusLiteral(RunStatus::Stopped) +
            ") AND L.CONSECUTIVO IN "
            "(SELECT CONSECUTIVO FROM RNV WHERE RUN_ID = ?)",
        p);
    // MIN over no rows still returns one row, holding NULL, so having a cell does not yet mean
    // that a later run was found.
    if (later && !later->isNull())
        throw UsageError(Say(N_("run {run}'s novelties were replaced by run {later}: undo run {later} first"),
                             fmt::arg("run", id), fmt::arg("later", later->asText())));
}

// A novelty of the run beside the NVN row of its number now.
struct WrittenAndNow {
    // `now` is filled only when the merge finds the number in NVN; until then `inNvn` is false and
    // `now` says nothing about the payroll.
    RecordedNovelty written, now;
    bool inNvn = false;
};

// Clipped on both sides, as Add clips these texts before it records them, so that padding alone is
// not taken for a change.
std::string TextOf(const Cell& c) { return Clip(c.asText()); }
double RealOf(const Cell& c) { return c.asReal(); }

// A column of the novelty in RNV (R) and in NVN (N, named N_...).
#define FRTGN_BOTH(column, member, value)                                                                          \
    {#column, "", [](WrittenAndNow& w, const Cell& c) { w.written.member = value(c); }},                          \
    {                                                                                                              \
        "N_" #column, "N." #column, [](WrittenAndNow& w, const Cell& c) { w.now.member = value(c); }               \
    }
// Each entry gives a result column, the expression selected for it where that differs, and where
// its cell goes. The N_ prefix keeps the two sides apart in one table. To compare another column,
// add it here, to kWritten and kNow, and to ChangeSinceWritten.
const ColumnRead<WrittenAndNow> kWrittenAndNow[] = {
    {"CONSECUTIVO", "", [](WrittenAndNow& w, const Cell& c) { w.written.consecutive = c.asReal(); }},
    FRTGN_BOTH(EMPLEADO, employee, TextOf),
    FRTGN_BOTH(CONCEPTO, conceptCode, TextOf),
    FRTGN_BOTH(HORAS, hours, RealOf),
    FRTGN_BOTH(VALOR, value, RealOf),
    FRTGN_BOTH(OPERACION, operation, TextOf),
    FRTGN_BOTH(F_INICIAL, from, DayOf),
    FRTGN_BOTH(F_FINAL, to, DayOf),
    {"N_CONSECUTIVO", "N.CONSECUTIVO", [](WrittenAndNow& w, const Cell& c) { w.inNvn = !c.isNull(); }},
};
#undef FRTGN_BOTH

// How a novelty of the run differs from the NVN row of its number now;
// empty when it does not.
std::string ChangeSinceWritten(const WrittenAndNow& w) {
    const RecordedNovelty &r = w.written, &n = w.now;
    const Language l = CurrentLanguage();
    // Must be the first test, since the others read `now`, which is meaningful only for a novelty
    // found in NVN.
    if (!w.inNvn) return _("is no longer among the payroll's novelties");
    // Another owner is reported before any other difference: the hours and value of someone else's
    // novelty would explain nothing.
    if (r.employee != n.employee || r.conceptCode != n.conceptCode)
        return Say(N_("now belongs to employee {employee}, concept {concept}"), fmt::arg("employee", n.employee),
                   fmt::arg("concept", n.conceptCode));
    if (r.operation != n.operation)
        return Say(N_("now has operation '{operation}'"), fmt::arg("operation", n.operation));
    if (r.from != n.from || r.to != n.to) return _("now has other dates");
    // An exact comparison, with no tolerance: a difference of one cent is enough to refuse the
    // undo.
    if (r.hours != n.hours || r.value != n.value)
        return Say(N_("now has value {value} and hours {hours} (the run wrote {written_value} and {written_hours})"),
                   fmt::arg("value", FigureForPeople(n.value, l)), fmt::arg("hours", FigureForPeople(n.hours, l)),
                   fmt::arg("written_value", FigureForPeople(r.value, l)),
                   fmt::arg("written_hours", FigureForPeople(r.hours, l)));
    return "";
}

// The numbers and totals of the run's novelties, refused (UsageError) when
// any of them changed in NVN since the run wrote it. The run's rows in
// number order are matched to the NVN rows of the period and origin read in
// number order from the run's first number on, as a merge: one range of
// NVN's key read once, where a look-up a novelty cost three times the rest
// of the undo.
Undone UnchangedNovelties(Backend& be, const Cell (&key)[6], int64_t runId, const std::string& id,
                          std::vector<double>& numbers) {
    static constexpr std::string_view kWritten[] = {"CONSECUTIVO", "EMPLEADO", "CONCEPTO", "HORAS",
                                                    "VALOR",       "OPERACION", "F_INICIAL", "F_FINAL"};
    static constexpr std::string_view kNow[] = {"N_EMPLEADO",  "N_CONCEPTO",  "N_HORAS", "N_VALOR",
                                                "N_OPERACION", "N_F_INICIAL", "N_F_FINAL", "N_CONSECUTIVO"};
    Cell p[] = {Cell::integer(runId)};
    // Ordered by number because the merge below only moves forward through NVN.
    auto c = be.query("SELECT " + SelectList<WrittenAndNow>(kWrittenAndNow, "R.", kWritten) +
                          " FROM RNV R WHERE R.RUN_ID = ? ORDER BY R.CONSECUTIVO",
                      p);
    RowReader<WrittenAndNow> read(*c, kWrittenAndNow);
    // NVN from the first number on, opened at the run's first number
    std::unique_ptr<Cursor> n;
    // Optional because a reader needs an open cursor, and the one on NVN opens only when the first
    // number is known.
    std::optional<RowReader<WrittenAndNow>> readNow;
    std::vector<Cell> now;
    size_t nowNumber = 0;  // N_CONSECUTIVO's place in `now`
    // `nowHeld` says that `now` has a row with a usable number, `nowAt`; `nowDone` says that no
    // further row can match, after which the cursor is not read again.
    bool nowHeld = false, nowDone = false;
    double nowAt = 0;
    const auto nextNow = [&] {
        if (!n->next(now)) {
            nowDone = true;
            return;
        }
        // The column's place is looked up once, before the first row is held.
        if (!nowHeld) {
            const std::vector<std::string>& names = n->columns();
            nowNumber = static_cast<size_t>(std::find(names.begin(), names.end(), "N_CONSECUTIVO") - names.begin());
        }
        // Should the column not be found, its place would be the number of names, one past the
        // end, and at() throws instead of reading beyond the row.
        const Cell& at = now.at(nowNumber);
        // the numbers sort before any text, which equals no number
        if (at.type != Cell::Type::Integer && at.type != Cell::Type::Real) {
            nowDone = true;
            return;
        }
        nowAt = at.asReal();
        nowHeld = true;
    };
    std::vector<Cell> row;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t numberAt = kNone;  // CONSECUTIVO's place in `row`
    Undone totals{runId, 0, 0, 0};
    int64_t changed = 0;
    std::string first;
    while (c->next(row)) {
        WrittenAndNow w = read(row);
        if (numberAt == kNone) {
            const std::vector<std::string>& names = c->columns();
            numberAt = static_cast<size_t>(std::find(names.begin(), names.end(), "CONSECUTIVO") - names.begin());
        }
        // a novelty without a number is in NVN under none
        if (numberAt < row.size() && !row[numberAt].isNull()) {
            const double x = row[numberAt].asReal();
            // Opened at the run's first number, so novelties of the same period and origin with
            // lower numbers are not read.
            if (!n) {
                Cell q[] = {key[0], key[1], key[2], key[3], key[4], key[5], Cell::real(x)};
                n = be.query("SELECT " + SelectList<WrittenAndNow>(kWrittenAndNow, "", kNow) +
                                 " FROM NVN N WHERE N.TIPO_NOM = ? AND N.CLASE_NOM = ? AND N.ANO = ? AND N.MES = ? "
                                 "AND N.PERIODO = ? AND N.ORIGEN = ? AND N.CONSECUTIVO >= ? ORDER BY N.CONSECUTIVO",
                             q);
                readNow.emplace(*n, kWrittenAndNow);
            }
            while (!nowDone && (!nowHeld || nowAt < x)) nextNow();
            // The loop above stops at the first NVN number not below `x`. If the run wrote 5, 6, 7
            // and NVN holds 5 and 7, then 6 moves on to 7 and finds no match, leaving `inNvn`
            // false; 7 then matches the row still held, without another read.
            if (!nowDone && nowHeld && nowAt == x) (*readNow)(now, w);
        }
        // Collected before the comparison, so that the message below can give the changed
        // novelties out of all of them.
        numbers.push_back(w.written.consecutive);
        totals.value += w.written.value;
        totals.hours += w.written.hours;
        const std::string what = ChangeSinceWritten(w);
        if (what.empty()) continue;
        // Only the first change is worded in full, but the loop goes on to count the rest.
        if (++changed == 1)
            first = Say(N_("novelty {number} (employee {employee}, concept {concept}) {change}"),
                        fmt::arg("number", TraceNumber(w.written.consecutive)), fmt::arg("employee", w.written.employee),
                        fmt::arg("concept", w.written.conceptCode), fmt::arg("change", what));
    }
    if (changed > 0)
        throw UsageError(Say(N_("run {run}'s novelties changed since it wrote them ({changed} of {count}; {first}): "
                                "nothing was undone"),
                             fmt::arg("run", id), fmt::arg("changed", changed), fmt::arg("count", numbers.size()),
                             fmt::arg("first", first)));
    // Tested after the changes: no numbers here means that the run has no rows in RNV at all.
    if (numbers.empty())
        throw UsageError(Say(N_("run {run} wrote no novelties: there is nothing to undo"), fmt::arg("run", id)));
    totals.novelties = static_cast<int64_t>(numbers.size());
    return totals;
}

}  // namespace

// Refuses first and deletes last: the run's status, then a run busy with its period, a later run
// that replaced it, and novelties changed since. Only when all these pass are the rows deleted and
// the run marked, in one transaction.
Undone UndoRun(Backend& be, int64_t runId) {
    const RegisteredRun run = RegisteredRunOf(be, runId);
    const std::string id = std::to_string(runId);
    RefuseUndoOf(run, id);
    // The order is that of the placeholders in RefuseReplaced, UnchangedNovelties and
    // DeleteNumbers, which all bind these six by position. The values come from the register row,
    // so the undo aims at the period the run paid.
    const Cell key[] = {Cell::text(run.payrollType), Cell::text(run.payrollClass), Cell::text(run.year),
                        Cell::text(run.month), Cell::text(run.period), Cell::text(run.origin)};
    // Begun before the remaining checks, so that they and the deletes belong to one transaction; a
    // refusal thrown from here on leaves before the commit.
    be.begin();
    TransactionGuard guard(be);
    // Never run: it only carries the process and period to RefuseUndoWhileItsPeriodRuns. The two
    // ties below pair members by position, so their lists must keep the same order.
    RunRequest period;
    std::tie(period.process, period.payrollType, period.payrollClass, period.year, period.month, period.period) =
        std::tie(run.process, run.payrollType, run.payrollClass, run.year, run.month, run.period);
    RefuseUndoWhileItsPeriodRuns(be, runId, period);
    RefuseReplaced(be, key, runId, id);
    std::vector<double> numbers;
    const Undone undone = UnchangedNovelties(be, key, runId, id, numbers);
    // DeleteNumbers finds its stretches by comparing neighbours, so it needs the numbers
    // ascending.
    std::sort(numbers.begin(), numbers.end());
    DeleteNumbers(be, key, numbers);
    Cell u[] = {Cell::integer(runId)};
    // The run's rows in RNV stay, so its novelties can still be listed and summed after the undo.
    // The new status also takes the run out of the later runs that RefuseReplaced looks for, which
    // lets an earlier one be undone.
    be.execute("UPDATE RUN SET ESTADO = " + StatusLiteral(RunStatus::Undone) + " WHERE ID = ?", u);
    guard.commit();
    return undone;
}

}  // namespace frtgn
