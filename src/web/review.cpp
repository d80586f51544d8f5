// The review pages' JSON, made from the run service's reads.
#include "web/review.h"

#include <utility>
#include <vector>

#include "app/register_model.h"
#include "app/run_options.h"
#include "platform/values.h"

namespace frtgn::web {

namespace {

// Day 0 stands for no date and becomes an empty string, so the page shows a blank instead of a
// formatted zero.
std::string Date(int32_t day) { return day == 0 ? "" : DateSlashes(day); }

}  // namespace

// The two ends of the range are joined into one text each: year 2024, month 03 and period 1 give
// "2024-03 per. 1". With no process the answer is an empty array, not null.
json Processes(Backend& be) {
    json out = json::array();
    for (const ProcessChoice& p : ProcessesToRun(be))
        out.push_back({{"process", p.process},
                       {"description", p.description},
                       {"payroll", p.payroll},
                       {"payrollDescription", p.payrollDescription},
                       {"conceptGrouping", p.conceptGrouping},
                       {"retroConcept", p.retroConcept},
                       {"occupationGrouping", p.occupationGrouping},
                       {"occupationValue", p.occupationValue},
                       {"from", p.yearFrom + "-" + p.monthFrom + " per. " + p.periodFrom},
                       {"to", p.yearTo + "-" + p.monthTo + " per. " + p.periodTo},
                       {"origin", p.origin}});
    return out;
}

json PayingPeriods(Backend& be, const std::string& process) {
    json out = json::array();
    for (const PayingPeriodChoice& p : PayingPeriodsOf(be, process))
        out.push_back({{"payrollType", p.payrollType},
                       {"payrollClass", p.payrollClass},
                       {"year", p.year},
                       {"month", p.month},
                       {"period", p.period},
                       {"from", Date(p.from)},
                       {"to", Date(p.to)},
                       {"periodType", p.periodType}});
    return out;
}

namespace {
// The one view of a run, shared by the list and the single entry so both show the same fields.
// Figures the run lacks are sent as 0, so the page cannot tell a missing figure from a real zero.
// Besides the row itself it asks the backend for the replacing run, and for the approving run only
// when the run is a dry run that can be approved; otherwise approvedBy is 0.
json RegisterJson(Backend& be, const RegisteredRun& r) {
    // Read once for explain, employees and approves; the "options" field is sent as the run holds
    // it. Of the employees only their number goes out.
    const RunOptions options = r.Options();
    return {{"id", r.id},
            {"process", r.process},
            {"payrollType", r.payrollType},
            {"payrollClass", r.payrollClass},
            {"year", r.year},
            {"month", r.month},
            {"period", r.period},
            {"user", r.user},
            {"started", r.started},
            {"ended", r.ended},
            {"mode", r.mode},
            {"status", r.StatusShown()},
            {"novelties", r.novelties.value_or(0)},
            {"value", RoundDecimal(r.value.value_or(0), 2)},
            {"hours", RoundDecimal(r.hours.value_or(0), 2)},
            {"failed", r.notAdded.value_or(0)},
            {"options", r.options},
            {"explain", options.explain},
            {"employees", options.employees.size()},
            {"approves", options.approves},
            {"approvedBy", r.ApprovableDryRun() ? ApprovingRun(be, r.id) : 0},
            {"replacedBy", ReplacingRun(be, r)}};
}
}  // namespace

// The count must cover the same runs as the listing, or the page's "Runs 1 to 20 of n" would be
// wrong. With 30 ordinary runs and 12 explains, count is 30 when explains are left out and 42 when
// asked for, while the explains field is 12 both times.
json RegisterPage(Backend& be, int64_t limit, int64_t offset, bool explains) {
    json out = json::array();
    // RegisterJson makes further reads for each run, so the cost of a page grows with its limit.
    for (const RegisteredRun& r : RegisteredRunsNewestFirst(be, limit, offset, explains))
        out.push_back(RegisterJson(be, r));
    const int64_t explained = CountRegistered(be, true);
    return {{"runs", out},
            {"count", CountRegistered(be, false) + (explains ? explained : 0)},
            {"explains", explained},
            {"limit", limit},
            {"offset", offset}};
}

// Empty when the register has no such run, which the caller must tell apart from an entry.
// alreadyThere is read only here, so the list does not pay for it on every row.
std::optional<json> RegisterEntry(Backend& be, int64_t runId) {
    const std::optional<RegisteredRun> run = FindRegisteredRun(be, runId);
    if (!run) return std::nullopt;
    json entry = RegisterJson(be, *run);
    entry["alreadyThere"] = NoveltiesInPeriod(be, *run);
    return entry;
}

// The page and size sent back are those of the query, while the count comes from the read, which
// is handed knownCount as it was given.
json NoveltyPage(Backend& be, int64_t runId, const NoveltyQuery& q, std::optional<int64_t> knownCount) {
    const NoveltyPageRows page = ReviewNovelties(be, runId, q, knownCount);
    json rows = json::array();
    // hundredths as the novelties hold them, without binary tails
    for (const RecordedNovelty& n : page.rows)
        rows.push_back({{"employee", n.employee},
                        {"name", n.Name()},
                        {"concept", n.conceptCode},
                        {"description", n.description},
                        {"from", Date(n.from)},
                        {"to", Date(n.to)},
                        {"hours", RoundDecimal(n.hours, 2)},
                        {"paid", RoundDecimal(n.valuePaid, 2)},
                        {"total", RoundDecimal(n.valueDue, 2)},
                        {"value", RoundDecimal(n.value, 2)},
                        {"operation", n.operation}});
    return {{"count", page.count}, {"page", q.page}, {"size", q.size}, {"rows", rows}};
}

// Adds up the novelties per operation instead of querying again. If concept A has 3 of operation X
// and 5 of Y, and B has 2 of X, then filtering by X gives 5, by A gives 8, and by neither 10. A
// filter that matches nothing gives 0, which is a known count; only a text filter gives none,
// since the totals hold nothing to match a text against.
std::optional<int64_t> CountFromTotals(const json& totals, const NoveltyQuery& q) {
    if (!q.text.empty()) return std::nullopt;
    int64_t n = 0;
    // The totals must have the shape ConceptTotals builds: they are const here, and reading a
    // missing key of a const json object is undefined behaviour.
    for (const auto& c : totals["concepts"]) {
        if (!q.conceptCode.empty() && c["concept"] != q.conceptCode) continue;
        for (const auto& o : c["operations"])
            if (q.operation.empty() || o["operation"] == Clip(q.operation)) n += o["novelties"].get<int64_t>();
    }
    return n;
}

// CountFromTotals reads this result by its keys, so concepts, concept, operations, operation and
// novelties must be renamed in both places together. Hours and values go out as the read gives
// them, without the rounding NoveltyPage does.
json ConceptTotals(Backend& be, int64_t runId) {
    const RunConceptTotals totals = ConceptTotalsOf(be, runId);
    json concepts = json::array();
    for (const ConceptTotal& c : totals.concepts) {
        json operations = json::array();
        for (const auto& [operation, novelties] : c.operations)
            operations.push_back({{"operation", operation}, {"novelties", novelties}});
        concepts.push_back({{"concept", c.conceptCode},
                            {"description", c.description},
                            {"novelties", c.novelties},
                            {"operations", operations},
                            {"hours", c.hours},
                            {"value", c.value}});
    }
    return {{"concepts", concepts}, {"novelties", totals.novelties}, {"hours", totals.hours}, {"value", totals.value}};
}

// The page is deliberately not const: moving from a const object would quietly copy all the lines.
json TracePage(Backend& be, int64_t runId, int64_t offset, int64_t limit) {
    TraceLines page = TracePageOf(be, runId, offset, limit);
    return {{"count", page.count}, {"offset", offset}, {"lines", std::move(page.lines)}};
}

}  // namespace frtgn::web
