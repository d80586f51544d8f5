// The register of runs and the review of one run: its novelties, totals,
// trace log, the explain of an employee, and its files to download.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/backend.h"
#include "app/run_command.h"
#include "app/run_options.h"
#include "web/review.h"
#include "web/run_report.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

// Parameter `name` as a whole number in [min, max], `fallback` when absent;
// a malformed one is bad input.
int64_t Number(const httplib::Request& req, const char* name, int64_t fallback, int64_t min, int64_t max) {
    if (!req.has_param(name)) return fallback;
    auto v = WholeNumber(req.get_param_value(name), min, max);
    if (!v)
        throw UsageError(std::string("parameter '") + name + "' must be a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    return *v;
}

// The run of the path, when the register has it; otherwise answers 404.
std::optional<json> RunOf(WebService::State& s, const httplib::Request& req, httplib::Response& res) {
    auto id = WholeNumber(req.matches[1], 1, INT64_MAX);
    std::optional<json> entry;
    if (id) {
        auto db = s.db.Borrow();
        entry = RegisterEntry(*db, *id);
    }
    if (!entry) SendError(res, 404, "No existe esa ejecución en el registro.");
    return entry;
}

// The totals per concept of `run`, kept once the run has ended.
json TotalsOf(WebService::State& s, Backend& be, const json& run) {
    const int64_t id = run["id"];
    {
        std::lock_guard lock(s.totalsMutex);
        if (auto it = s.totals.find(id); it != s.totals.end()) return it->second;
    }
    json totals = ConceptTotals(be, id);
    if (run["status"] != "running") {
        std::lock_guard lock(s.totalsMutex);
        if (s.totals.size() > 200) s.totals.clear();
        s.totals[id] = totals;
    }
    return totals;
}

void Download(httplib::Response& res, const std::string& body, const char* type, const std::string& name) {
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(body, type);
}

}  // namespace

void AddReviewRoutes(WebService::State& s) {
    const Access analyst{Role::Analyst};
    Get(s, "/api/register", analyst, [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
        const int64_t limit = Number(req, "limit", 100, 1, 1000), offset = Number(req, "offset", 0, 0, INT64_MAX / 2);
        auto db = s.db.Borrow();
        SendJson(res, 200, RegisterPage(*db, limit, offset));
    });
    Get(s, R"(/api/runs/(\d{1,18}))", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            if (auto run = RunOf(s, req, res)) SendJson(res, 200, *run);
        });
    Get(s, R"(/api/runs/(\d{1,18})/novelties)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            NoveltyQuery q;
            q.page = Number(req, "page", 1, 1, 1'000'000'000);
            q.size = Number(req, "size", 50, 1, 1000);
            if (req.has_param("sort")) q.sort = req.get_param_value("sort");
            q.descending = req.get_param_value("dir") == "desc";
            q.text = req.get_param_value("q").substr(0, 60);
            q.conceptCode = req.get_param_value("concept").substr(0, 4);
            q.operation = req.get_param_value("operation").substr(0, 1);
            auto db = s.db.Borrow();
            SendJson(res, 200, NoveltyPage(*db, (*run)["id"], q, CountFromTotals(TotalsOf(s, *db, *run), q)));
        });
    Get(s, R"(/api/runs/(\d{1,18})/totals)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            auto db = s.db.Borrow();
            json totals = TotalsOf(s, *db, *run);
            totals["run"] = *run;
            SendJson(res, 200, totals);
        });
    Get(s, R"(/api/runs/(\d{1,18})/trace)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            const int64_t offset = Number(req, "offset", 0, 0, INT64_MAX / 2),
                          limit = Number(req, "limit", 500, 1, 5000);
            auto db = s.db.Borrow();
            SendJson(res, 200, TracePage(*db, (*run)["id"], offset, limit));
        });
    // The explain of one employee on the run's process and paying period.
    Get(s, R"(/api/runs/(\d{1,18})/explain)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session& session) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            const std::string employee = req.get_param_value("employee");
            if (employee.empty() || employee.size() > 20)
                throw UsageError("parameter 'employee' must be an employee code");
            RunRequest r = RegisterRequest(*run);
            r.db = s.options.db;
            r.otherPayroll = ParseRunOptions((*run)["options"].get<std::string>()).otherPayroll;
            r.employees = {employee};
            r.explain = true;
            r.user = session.user;
            r.userGiven = true;
            RunOutcome o;
            {
                std::lock_guard lock(s.explainMutex);
                o = ExecuteRun(r);
            }
            if (o.exitCode != 0) return SendError(res, 500, o.error);
            json lines = json::array();
            for (const auto& l : o.trace) lines.push_back(l);
            json answer = {{"employee", employee}, {"lines", lines}, {"selected", !o.trace.empty()}};
            // the readable explanation; the raw lines stay for the trace view
            if (!o.explanation.empty()) answer["text"] = o.explanation;
            SendJson(res, 200, answer);
        });
    Get(s, R"(/api/runs/(\d{1,18})/novelties\.csv)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            const int64_t id = (*run)["id"];
            // the rows go out as they are read, on a connection of the download's own
            struct Stream {
                DbPool::Lease db;
                NoveltyCsv csv;
                explicit Stream(DbPool::Lease lease, int64_t run) : db(std::move(lease)), csv(*db, run) {}
            };
            auto stream = std::make_shared<Stream>(s.db.Borrow(), id);
            res.set_header("Content-Disposition", "attachment; filename=\"novedades-" + std::to_string(id) + ".csv\"");
            res.set_chunked_content_provider("text/csv; charset=utf-8", [stream](size_t, httplib::DataSink& sink) {
                std::string chunk;
                const bool more = stream->csv.Next(chunk, 2000);
                if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) return false;
                if (!more) sink.done();
                return true;
            });
        });
    // The text file the run wrote for its user; its name is made here from
    // the register, never taken from the request.
    Get(s, R"(/api/runs/(\d{1,18})/text)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            const int64_t id = (*run)["id"];
            const std::string user = (*run)["user"];
            std::filesystem::path file = s.runs.RunFolder(id) / ("FRTGN" + user + ".txt");
            if (!ValidUserName(user) || !std::filesystem::is_regular_file(file))
                return SendError(res, 404, "Esta ejecución no dejó archivo de texto en este servidor.");
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Download(res, text.str(), "text/plain; charset=utf-8", "FRTGN" + user + "-" + std::to_string(id) + ".txt");
        });
    // The report, laid out from the run's register rows into a file of the
    // server's own choosing.
    Get(s, R"(/api/runs/(\d{1,18})/report\.pdf)", analyst,
        [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
            auto run = RunOf(s, req, res);
            if (!run) return;
            const int64_t id = (*run)["id"];
            const std::filesystem::path folder = s.runs.RunFolder(id), file = folder / "report.pdf";
            {
                // a large run's report takes a while and much memory: one at a time,
                // and kept for the next download once the run has ended
                std::lock_guard lock(s.reportMutex);
                if ((*run)["status"] == "running" || !std::filesystem::is_regular_file(file)) {
                    std::filesystem::create_directories(folder);
                    const std::filesystem::path part = folder / "report.pdf.part";
                    {
                        auto db = s.db.Borrow();
                        WriteRunReport(*db, id, part.string());
                    }
                    std::filesystem::rename(part, file);
                }
            }
            auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
            const auto size = std::filesystem::file_size(file);
            res.set_header("Content-Disposition", "attachment; filename=\"novedades-" + std::to_string(id) + ".pdf\"");
            res.set_content_provider(
                size, "application/pdf", [in](size_t offset, size_t length, httplib::DataSink& sink) {
                    std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
                    in->seekg(static_cast<std::streamoff>(offset));
                    in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                    return in->gcount() > 0 && sink.write(buffer.data(), static_cast<size_t>(in->gcount()));
                });
        });
}

}  // namespace frtgn::web
