// Starting runs, watching them (server-sent events), stopping them, and the
// approver's commit and undo.
#include <chrono>
#include <thread>

#include "app/run_command.h"
#include "app/run_novelties.h"
#include "app/run_options.h"
#include "app/run_request.h"
#include "app/run_status.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/review.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

// The fields of a run as the start page sends them; the same names and
// checks as the options of `frtgn run`.
RunRequest RequestFrom(const json& body) {
    RunRequest r;
    r.process = TextField(body, "process");
    r.payrollType = TextField(body, "payrollType");
    r.payrollClass = TextField(body, "payrollClass");
    r.year = TextField(body, "year");
    r.month = TextField(body, "month");
    r.period = TextField(body, "period");
    r.company = TextField(body, "company");
    r.companyGiven = !r.company.empty();
    for (const RunSwitch& s : RunSwitches())
        if (!s.pageKey.empty()) r.*s.request = FlagField(body, std::string(s.pageKey).c_str());
    if (auto it = body.find("employees"); it != body.end() && !it->is_null()) {
        if (!it->is_array()) throw UsageError(_("field 'employees' must be a list of employee codes"));
        for (const auto& e : *it) {
            if (!e.is_string()) throw UsageError(_("field 'employees' must be a list of employee codes"));
            if (!e.get<std::string>().empty()) r.employees.push_back(e.get<std::string>());
        }
    }
    return r;
}

json JobJson(const Job& job) {
    RunProgress p = job.Snapshot();
    return {{"id", job.id},
            {"user", job.user},
            {"kind", job.reviewedRun ? "approval" : "dry run"},
            {"reviewedRun", job.reviewedRun},
            {"process", job.request.process},
            {"payrollType", job.request.payrollType},
            {"payrollClass", job.request.payrollClass},
            {"year", job.request.year},
            {"month", job.request.month},
            {"period", job.request.period},
            {"state", JobStateText(p.state)},
            {"processed", p.processed},
            {"total", p.total},
            {"percent", p.percent},
            {"employee", p.employee},
            {"name", p.name},
            {"elapsed", p.elapsed},
            {"remaining", p.remaining},
            {"runId", p.runId},
            {"exitCode", p.exitCode},
            {"summary", p.summary},
            {"novelties", p.novelties},
            {"failed", p.failed},
            {"value", p.value},
            {"hours", p.hours},
            {"error", p.error},
            {"field", p.errorField},
            {"differences", p.differences}};
}

std::shared_ptr<Job> JobOf(ServiceState& s, const httplib::Request& req) {
    return s.runs.Find(PathNumber(req));
}

void Started(httplib::Response& res, const std::shared_ptr<Job>& job) { SendJson(res, 202, JobJson(*job)); }

std::string NoRun(int64_t id) { return Say(N_("There is no run {run}."), fmt::arg("run", id)); }

}  // namespace

void route::Processes(Exchange& x) {
    auto db = x.s.db.Borrow();
    SendJson(x.res, 200, web::Processes(*db));
}

void route::PayingPeriods(Exchange& x) {
    auto db = x.s.db.Borrow();
    SendJson(x.res, 200, web::PayingPeriods(*db, x.req.get_param_value("process")));
}

void route::StartRun(Exchange& x) {
    RunRequest r = RequestFrom(JsonBody(x.req));
    {
        // what the run would refuse at its start (a paying period not in
        // CPR, an unknown employee) is answered here, naming the control,
        // while the form is still on the page
        RunRequest checked = r;
        checked.db = x.s.options.db;
        ValidatePeriod(checked);
        auto db = x.s.db.Borrow();
        CheckRunBeforeItStarts(checked, *db);
    }
    try {
        Started(x.res, x.s.runs.Start(r, x.session->user, 0, x.client));
    } catch (const RunRefused& e) {
        SendError(x.res, 409, e.what());
    }
}

void route::Jobs(Exchange& x) {
    json out = json::array();
    for (const auto& job : x.s.runs.Jobs()) out.push_back(JobJson(*job));
    SendJson(x.res, 200, out);
}

void route::Job(Exchange& x) {
    auto job = JobOf(x.s, x.req);
    if (!job) return SendError(x.res, 404, _("There is no such run."));
    SendJson(x.res, 200, JobJson(*job));
}

// Progress as server-sent events: one "progress" event four times a second
// while the run goes, then one "finished" event.
void route::JobEvents(Exchange& x) {
    auto job = JobOf(x.s, x.req);
    if (!job) return SendError(x.res, 404, _("There is no such run."));
    // a session's open streams are counted: a page opens one at a time
    struct Slot {
        ServiceState& s;
        std::string session;
        ~Slot() {
            std::lock_guard lock(s.streamsMutex);
            if (--s.streams[session] <= 0) s.streams.erase(session);
        }
    };
    {
        std::lock_guard lock(x.s.streamsMutex);
        int& open = x.s.streams[x.session->csrf];
        if (open >= x.s.options.streamsPerSession) {
            if (open == 0) x.s.streams.erase(x.session->csrf);
            x.res.set_header("Retry-After", "5");
            return SendError(x.res, 429, _("Too many progress streams open in this session."));
        }
        ++open;
    }
    // made in place: a temporary's destructor would lower the count at once
    std::shared_ptr<Slot> slot(new Slot{x.s, x.session->csrf});
    x.res.set_header("X-Accel-Buffering", "no");
    x.res.set_chunked_content_provider("text/event-stream", [job, slot](size_t, httplib::DataSink& sink) {
        json j = JobJson(*job);
        const bool done = j["state"] != JobStateText(JobState::Running);
        std::string event = std::string("event: ") + (done ? "finished" : "progress") + "\ndata: " +
                            j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
        if (!sink.write(event.data(), event.size())) return false;
        if (done) {
            sink.done();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return true;
    });
}

void route::StopJob(Exchange& x) {
    auto job = JobOf(x.s, x.req);
    if (!job) return SendError(x.res, 404, _("There is no such run."));
    if (job->user != x.session->user && !Allows(x.session->role, Role::Approver))
        return SendError(x.res, 403, _("Only who started this run or an approver may stop it."));
    {
        std::lock_guard lock(job->mutex);
        if (job->stoppedBy.empty()) job->stoppedBy = x.session->user;
    }
    job->stop = true;
    AuditRequest(x, "stop", job->Snapshot().runId, "job " + std::to_string(job->id) + " of " + job->user);
    SendJson(x.res, 202, JobJson(*job));
}

// The approval: the reviewed dry run made for real; its novelties must be
// the reviewed ones, or nothing is written. What the command line refuses
// is the approver's explicit choice: `mode` replace or append (novelties
// already there), `again` (the range paid in another period),
// `otherPayroll`.
void route::ApproveRun(Exchange& x) {
    const int64_t id = PathNumber(x.req);
    json body = JsonBody(x.req);
    const std::string mode = TextField(body, "mode");
    std::optional<json> entry;
    {
        auto db = x.s.db.Borrow();
        entry = RegisterEntry(*db, id);
    }
    if (!entry) return SendError(x.res, 404, NoRun(id));
    if ((*entry)["status"] != StatusText(RunStatus::DryRun) || (*entry)["explain"].get<bool>())
        return SendError(x.res, 409,
                         Say(N_("Only a finished dry run is approved; run {run} is {status}."), fmt::arg("run", id),
                             fmt::arg("status", (*entry)["status"].get<std::string>())));
    // a dry run is approved once: its novelties are paid by the approving run
    if (const int64_t by = (*entry)["approvedBy"].get<int64_t>())
        return SendError(x.res, 409,
                         Say(N_("Dry run {run} was already approved by run {by}."), fmt::arg("run", id),
                             fmt::arg("by", by)));
    RunRequest r = x.s.runs.RequestOfRun(id).value_or(RegisterRequest(*entry));
    // what the command line refuses is allowed only by the approver's own choice
    r.replace = mode == "replace";
    r.append = mode == "append";
    r.again = FlagField(body, "again");
    r.otherPayroll = FlagField(body, "otherPayroll");
    if (!mode.empty() && !r.replace && !r.append)
        throw UsageError(Say(N_("mode must be replace or append, got '{mode}'"), fmt::arg("mode", mode)));
    try {
        Started(x.res, x.s.runs.Start(r, x.session->user, id, x.client));
    } catch (const RunRefused& e) {
        SendError(x.res, 409, e.what());
    }
}

void route::UndoRun(Exchange& x) {
    const int64_t id = PathNumber(x.req);
    auto db = x.s.db.Borrow();
    if (!RegisterEntry(*db, id)) return SendError(x.res, 404, NoRun(id));
    try {
        const Undone undone = frtgn::UndoRun(*db, id);
        AuditRequest(x, "undo", id, undone.Line());
        SendJson(x.res, 200, {{"message", undone.ForPeople()}});
    } catch (const UsageError& e) {
        AuditRequest(x, "undo refused", id, e.what());
        SendRefusal(x.res, 409, e, CurrentLanguage());
    }
}

}  // namespace frtgn::web
