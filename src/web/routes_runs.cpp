// Starting runs, watching them (server-sent events), stopping them, and the
// approver's commit and undo.
#include <chrono>
#include <thread>

#include "app/run_novelties.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/review.h"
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
    r.debug = FlagField(body, "debug");
    r.append = FlagField(body, "append");
    r.otherPayroll = FlagField(body, "otherPayroll");
    r.again = FlagField(body, "again");
    if (auto it = body.find("employees"); it != body.end() && !it->is_null()) {
        if (!it->is_array()) throw UsageError("field 'employees' must be a list of employee codes");
        for (const auto& e : *it) {
            if (!e.is_string()) throw UsageError("field 'employees' must be a list of employee codes");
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
            {"state", p.state},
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

std::shared_ptr<Job> JobOf(WebService::State& s, const httplib::Request& req) {
    auto id = WholeNumber(req.matches[1], 1, INT64_MAX);
    return id ? s.runs.Find(*id) : nullptr;
}

void Started(httplib::Response& res, const std::shared_ptr<Job>& job) { SendJson(res, 202, JobJson(*job)); }

}  // namespace

void AddRunRoutes(WebService::State& s) {
    const Access analyst{Role::Analyst}, approver{Role::Approver};
    Get(s, "/api/processes", analyst, [&s](const httplib::Request&, httplib::Response& res, const Session&) {
        auto db = s.db.Borrow();
        SendJson(res, 200, Processes(*db));
    });
    Get(s, "/api/periods", analyst, [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
        auto db = s.db.Borrow();
        SendJson(res, 200, PayingPeriods(*db, req.get_param_value("process")));
    });
    Post(s, "/api/runs", analyst, [&s](const httplib::Request& req, httplib::Response& res, const Session& session) {
        RunRequest r = RequestFrom(JsonBody(req));
        try {
            Started(res, s.runs.Start(r, session.user));
        } catch (const RunRefused& e) {
            SendError(res, 409, e.what());
        }
    });
    Get(s, "/api/jobs", analyst, [&s](const httplib::Request&, httplib::Response& res, const Session&) {
        json out = json::array();
        for (const auto& job : s.runs.Jobs()) out.push_back(JobJson(*job));
        SendJson(res, 200, out);
    });
    Get(s, R"(/api/jobs/(\d{1,18}))", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto job = JobOf(s, req);
            if (!job) return SendError(res, 404, "No existe esa ejecución.");
            SendJson(res, 200, JobJson(*job));
        });
    // Progress as server-sent events: one "progress" event four times a
    // second while the run goes, then one "finished" event.
    Get(s, R"(/api/jobs/(\d{1,18})/events)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto job = JobOf(s, req);
            if (!job) return SendError(res, 404, "No existe esa ejecución.");
            res.set_header("X-Accel-Buffering", "no");
            res.set_chunked_content_provider("text/event-stream", [job](size_t, httplib::DataSink& sink) {
                json j = JobJson(*job);
                const bool done = j["state"] != "running";
                std::string event = std::string("event: ") + (done ? "finished" : "progress") +
                                    "\ndata: " + j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
                if (!sink.write(event.data(), event.size())) return false;
                if (done) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                return true;
            });
        });
    Post(s, R"(/api/jobs/(\d{1,18})/stop)", analyst,
         [&s](const httplib::Request& req, httplib::Response& res, const Session& session) {
             auto job = JobOf(s, req);
             if (!job) return SendError(res, 404, "No existe esa ejecución.");
             if (job->user != session.user && !Allows(session.role, Role::Approver))
                 return SendError(res, 403, "Solo quien la inició o un aprobador puede detener esta ejecución.");
             job->stop = true;
             SendJson(res, 202, JobJson(*job));
         });
    // The approval: the reviewed dry run made for real; its novelties must be
    // the reviewed ones, or nothing is written. What the command line
    // refuses is the approver's explicit choice: `mode` replace or append
    // (novelties already there), `again` (the range paid in another period),
    // `otherPayroll`.
    Post(s, R"(/api/runs/(\d{1,18})/approve)", approver,
         [&s](const httplib::Request& req, httplib::Response& res, const Session& session) {
             auto id = WholeNumber(req.matches[1], 1, INT64_MAX);
             json body = JsonBody(req);
             const std::string mode = TextField(body, "mode");
             std::optional<json> entry;
             {
                 auto db = s.db.Borrow();
                 entry = RegisterEntry(*db, *id);
             }
             if (!entry) return SendError(res, 404, "No existe la ejecución " + std::to_string(*id) + ".");
             if ((*entry)["status"] != "dry run" || (*entry)["explain"].get<bool>())
                 return SendError(res, 409,
                                  "Solo se aprueba una simulación terminada; la ejecución " + std::to_string(*id) +
                                      " está en estado " + (*entry)["status"].get<std::string>() + ".");
             RunRequest r = s.runs.RequestOfRun(*id).value_or(RegisterRequest(*entry));
             // what the command line refuses is allowed only by the approver's own choice
             r.replace = mode == "replace";
             r.append = mode == "append";
             r.again = FlagField(body, "again");
             r.otherPayroll = FlagField(body, "otherPayroll");
             if (!mode.empty() && !r.replace && !r.append)
                 throw UsageError("mode must be replace or append, got '" + mode + "'");
             try {
                 Started(res, s.runs.Start(r, session.user, *id));
             } catch (const RunRefused& e) {
                 SendError(res, 409, e.what());
             }
         });
    Post(s, R"(/api/runs/(\d{1,18})/undo)", approver,
         [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
             auto id = WholeNumber(req.matches[1], 1, INT64_MAX);
             auto db = s.db.Borrow();
             if (!RegisterEntry(*db, *id))
                 return SendError(res, 404, "No existe la ejecución " + std::to_string(*id) + ".");
             try {
                 SendJson(res, 200, {{"message", UndoRun(*db, *id)}});
             } catch (const UsageError& e) {
                 SendRefusal(res, 409, e, CurrentLanguage());
             }
         });
}

}  // namespace frtgn::web
