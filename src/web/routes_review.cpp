// The register of runs and the review of one run: its novelties, totals,
// trace log and the explain of an employee.
#include "app/explain_people.h"
#include "app/run_command.h"
#include "app/run_novelties.h"
#include "app/run_options.h"
#include "app/run_status.h"
#include "backend/backend.h"
#include "platform/values.h"
#include "web/review.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

// Text filter `name`, at most `size` characters: a longer one is refused,
// never cut (a cut filter would find what was not asked for).
std::string Filter(const httplib::Request& req, const char* name, size_t size) {
    std::string v = req.get_param_value(name);
    if (CharCount(v) > size)
        throw UsageError(Say(N_("parameter '{parameter}' has at most {size} characters"), fmt::arg("parameter", name),
                             fmt::arg("size", size)));
    return v;
}

}  // namespace

void SetNoveltyFilter(const httplib::Request& req, NoveltyQuery& q) {
    q.text = Filter(req, "q", 60);
    q.conceptCode = Filter(req, "concept", 4);
    q.operation = Filter(req, "operation", 1);
}

namespace {

// The totals per concept of `run`, kept once the run has ended.
json TotalsOf(ServiceState& s, Backend& be, const json& run) {
    const int64_t id = run["id"];
    {
        std::lock_guard lock(s.totalsMutex);
        if (auto it = s.totals.find(id); it != s.totals.end()) return it->second;
    }
    json totals = ConceptTotals(be, id);
    if (run["status"] != StatusText(RunStatus::Running)) {
        std::lock_guard lock(s.totalsMutex);
        if (s.totals.size() > 200) s.totals.clear();
        s.totals[id] = totals;
    }
    return totals;
}

}  // namespace

int64_t Number(const httplib::Request& req, const char* name, int64_t fallback, int64_t min, int64_t max) {
    if (!req.has_param(name)) return fallback;
    auto v = WholeNumber(req.get_param_value(name), min, max);
    if (!v)
        throw UsageError(Say(N_("parameter '{parameter}' must be a whole number from {min} to {max}"),
                             fmt::arg("parameter", name), fmt::arg("min", min), fmt::arg("max", max)));
    return *v;
}

// The run of the path, when the register has it; otherwise answers 404.
std::optional<json> RunOf(ServiceState& s, const httplib::Request& req, httplib::Response& res) {
    std::optional<json> entry;
    {
        auto db = s.db.Borrow();
        entry = RegisterEntry(*db, PathNumber(req));
    }
    if (!entry) SendError(res, 404, _("There is no such run in the register."));
    return entry;
}

void route::Register(Exchange& x) {
    const int64_t limit = Number(x.req, "limit", 100, 1, 1000), offset = Number(x.req, "offset", 0, 0, INT64_MAX / 2);
    const int64_t explains = Number(x.req, "explains", 0, 0, 1);
    auto db = x.s.db.Borrow();
    SendJson(x.res, 200, RegisterPage(*db, limit, offset, explains == 1));
}

void route::RunEntry(Exchange& x) {
    if (auto run = RunOf(x.s, x.req, x.res)) SendJson(x.res, 200, *run);
}

void route::Novelties(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    NoveltyQuery q;
    q.page = Number(x.req, "page", 1, 1, 1'000'000'000);
    q.size = Number(x.req, "size", 50, 1, 1000);
    if (x.req.has_param("sort")) q.sort = x.req.get_param_value("sort");
    const std::string dir = x.req.get_param_value("dir");
    if (!dir.empty() && dir != "asc" && dir != "desc") throw UsageError(_("parameter 'dir' must be asc or desc"));
    q.descending = dir == "desc";
    SetNoveltyFilter(x.req, q);
    auto db = x.s.db.Borrow();
    SendJson(x.res, 200, NoveltyPage(*db, (*run)["id"], q, CountFromTotals(TotalsOf(x.s, *db, *run), q)));
}

// Run N beside run `with`: what was added, removed or changed per employee,
// concept and operation (the first 5,000 of them) and the totals of each kind.
void route::Compare(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const int64_t with = Number(x.req, "with", 0, 1, INT64_MAX);
    if (with == 0) throw UsageError(_("parameter 'with' must name the run to compare with"));
    auto db = x.s.db.Borrow();
    if (!RegisterEntry(*db, with)) return SendError(x.res, 404, _("There is no such run in the register."));
    const auto changes = CompareRuns(*db, (*run)["id"], with);
    json rows = json::array(), counts = {{"added", 0}, {"removed", 0}, {"changed", 0}};
    double difference = 0;
    for (const auto& n : changes) {
        counts[n.change] = counts[n.change].get<int64_t>() + 1;
        difference += n.value - n.valueBefore;
        if (rows.size() < 5000)
            rows.push_back({{"change", n.change},
                            {"employee", n.employee},
                            {"name", n.name},
                            {"concept", n.conceptCode},
                            {"description", n.description},
                            {"operation", n.operation},
                            {"valueBefore", n.valueBefore},
                            {"value", n.value},
                            {"hoursBefore", n.hoursBefore},
                            {"hours", n.hours}});
    }
    SendJson(x.res, 200,
             {{"run", (*run)["id"]}, {"with", with}, {"count", changes.size()}, {"counts", counts},
              {"difference", RoundDecimal(difference, 2)}, {"rows", rows}});
}

void route::Totals(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    auto db = x.s.db.Borrow();
    json totals = TotalsOf(x.s, *db, *run);
    totals["run"] = *run;
    SendJson(x.res, 200, totals);
}

void route::Trace(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const int64_t offset = Number(x.req, "offset", 0, 0, INT64_MAX / 2), limit = Number(x.req, "limit", 500, 1, 5000);
    auto db = x.s.db.Borrow();
    json page = TracePage(*db, (*run)["id"], offset, limit);
    // a line that names a file names it within the application's folder
    for (auto& line : page["lines"])
        if (line.is_string()) line = HidePaths(x.s, line.get<std::string>());
    SendJson(x.res, 200, page);
}

// The explain of one employee on the run's process and paying period.
void route::Explain(Exchange& x) {
    auto run = RunOf(x.s, x.req, x.res);
    if (!run) return;
    const std::string employee = x.req.get_param_value("employee");
    if (employee.empty() || employee.size() > 20) throw UsageError(_("parameter 'employee' must be an employee code"));
    RunRequest r = RegisterRequest(*run);
    r.db = x.s.options.db;
    r.otherPayroll = ParseRunOptions((*run)["options"].get<std::string>()).otherPayroll;
    r.employees = {employee};
    r.explain = true;
    r.user = x.session->user;
    r.userGiven = true;
    RunOutcome o;
    {
        std::lock_guard lock(x.s.explainMutex);
        o = ExecuteRun(r);
    }
    if (o.exitCode != 0) return SendServerError(x.s, x.res, "explain of " + employee + ": " + o.error);
    json lines = json::array();
    for (const auto& l : o.trace) lines.push_back(l);
    json answer = {{"employee", employee}, {"lines", lines}, {"selected", !o.trace.empty()}};
    // the readable explanation; the raw lines stay for the trace view
    if (!o.explanation.empty()) answer["text"] = o.explanation;
    // for people, in the user's language: summaries, a table per concept, the detail apart
    if (o.forPeople) {
        answer["people"] = o.forPeople->Json();
    }
    SendJson(x.res, 200, answer);
}

}  // namespace frtgn::web
