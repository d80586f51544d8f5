// Worker threads of the web host's runs.
#include "web/run_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "app/run_command.h"
#include "app/run_progress.h"
#include "app/register_model.h"
#include "app/run_request.h"
#include "backend/backend.h"
#include "platform/values.h"
#include "app/approval_check.h"

namespace frtgn::web {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

const char* JobStateText(JobState state) {
    switch (state) {
        case JobState::Running: return "running";
        case JobState::Finished: return "finished";
        case JobState::Refused: return "refused";
    }
    return "";
}

// While the run is in progress, elapsed time, percent and remaining time are worked out on the
// returned copy, so the stored progress needs no ticking. With 50 of 200 employees after 30 s the
// copy says 25 percent and 30 * 150 / 50 = 90 s left. Once the run has ended, the figures set by
// Finished are returned untouched.
RunProgress Job::Snapshot() const {
    std::lock_guard lock(mutex);
    RunProgress p = progress;
    if (p.state == JobState::Running) {
        p.elapsed = Seconds(Clock::now() - started);
        // The cap of 99 matters because an employee is counted when started: with the last one in
        // hand processed equals total, yet the run has still to commit.
        if (p.total > 0) p.percent = static_cast<int>(std::min<int64_t>(99, p.processed * 100 / p.total));
        if (p.processed > 0 && p.total > p.processed)
            p.remaining = p.elapsed * static_cast<double>(p.total - p.processed) / static_cast<double>(p.processed);
    }
    return p;
}

// The separator keeps neighbouring fields apart: month 1 with period 12 and month 11 with period 2
// would otherwise give the same key. The employees are not part of it, so two runs over different
// people of one payroll and period still collide.
std::string RunKey(const RunRequest& r) {
    return r.process + "|" + r.payrollType + "|" + r.payrollClass + "|" + r.year + "|" + r.month + "|" + r.period;
}

RunManager::RunManager(std::string db, std::filesystem::path appPath)
    : db_(std::move(db)), appPath_(std::move(appPath)) {
    std::filesystem::create_directories(appPath_ / "runs");
}

// The threads are swapped out under the lock and joined without it. Work takes mutex_ as its last
// step, so joining while holding it would deadlock.
RunManager::~RunManager() {
    StopAll();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

// Only raises each job's flag and returns at once; a run sees it through hooks.stopRequested.
// Waiting for the threads is left to the destructor.
void RunManager::StopAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, job] : jobs_) job->stop = true;
}

std::filesystem::path RunManager::RunFolder(int64_t runId) const { return appPath_ / "runs" / std::to_string(runId); }

namespace {
constexpr const char* kCompanyFile = "company.txt";
}

std::string RunManager::CompanyOfRun(int64_t runId) const {
    std::ifstream in(RunFolder(runId) / kCompanyFile, std::ios::binary);
    std::string company;
    // Reading up to a NUL instead of a newline takes the whole file, line breaks included. A
    // missing file leaves the text empty.
    std::getline(in, company, '\0');
    return company;
}

std::shared_ptr<Job> RunManager::Find(int64_t id) const {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(id);
    return it == jobs_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Job>> RunManager::Jobs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Job>> out;
    // The map is ordered by id and ids only grow, so walking it backwards gives the newest first.
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) out.push_back(it->second);
    return out;
}

// Works on the copied list, so mutex_ is not held while each job's own mutex is taken. Pass a real
// register id: a job not yet registered has runId 0 and would match 0.
std::optional<RunRequest> RunManager::RequestOfRun(int64_t runId) const {
    for (const auto& job : Jobs())
        if (job->Snapshot().runId == runId) return job->request;
    return std::nullopt;
}

std::shared_ptr<Job> RunManager::Start(RunRequest request, const std::string& user, int64_t reviewedRun,
                                       const std::string& address) {
    // These fields are set here whatever the caller put in them. A reviewedRun of 0 makes a dry
    // run; any other value makes a real run that approves that dry run.
    request.db = db_;
    request.headless = true;
    request.quiet = true;
    request.user = user;
    request.userGiven = true;
    request.terminal = false;
    request.explain = false;
    request.dryRun = reviewedRun == 0;
    request.approves = reviewedRun;
    // Runs before a job id is taken or anything is recorded, so a request it refuses by throwing
    // leaves no trace in the maps.
    ValidatePeriod(request);
    auto job = std::make_shared<Job>();
    job->user = user;
    job->address = address;
    job->reviewedRun = reviewedRun;
    // Taken on the caller's thread, because Work runs on another one and sets this language again
    // there.
    job->language = CurrentLanguage();
    // Held from the lookup to the thread's start, so two equal requests cannot both find the key
    // free. Start takes a job's mutex (in Snapshot) while holding this one; never take them in the
    // opposite order.
    std::lock_guard lock(mutex_);
    const std::string key = RunKey(request);
    if (auto it = running_.find(key); it != running_.end()) {
        auto other = jobs_.at(it->second);
        auto p = other->Snapshot();
        throw RunRefused(fmt::format(
            fmt::runtime(_("run {run} of process {process} for payroll {payroll}, {period}, is in progress (user "
                           "{user}): wait for it to end or stop it")),
            fmt::arg("run", p.runId ? std::to_string(p.runId) : "#" + std::to_string(other->id)),
            fmt::arg("process", request.process), fmt::arg("payroll", request.payrollType + "/" + request.payrollClass),
            fmt::arg("period", PeriodForPeople(request.year, request.month, request.period, CurrentLanguage())),
            fmt::arg("user", other->user)));
    }
    job->id = nextId_++;
    job->request = std::move(request);
    job->started = Clock::now();
    jobs_[job->id] = job;
    running_[key] = job->id;
    threads_.emplace_back([this, job] { Work(job); });
    return job;
}

namespace {

// The hooks of a job's run: its progress counted, its run id noted, and
// for an approval the novelties written kept in `written` and compared with
// the reviewed run's before they are committed (any difference vetoes the
// commit).
RunHooks HooksOf(const std::shared_ptr<Job>& job, WrittenNovelties& written) {
    // The hooks share ownership of the job but hold `written` by reference, so the caller must
    // keep it alive until the run has returned.
    RunHooks hooks;
    hooks.stopRequested = &job->stop;
    hooks.employeeStarting = [job](std::string_view employee, std::string_view name) {
        std::lock_guard lock(job->mutex);
        ++job->progress.processed;
        job->progress.employee = Clip(employee);
        job->progress.name = name;
    };
    hooks.registered = [job](int64_t runId) {
        std::lock_guard lock(job->mutex);
        job->progress.runId = runId;
    };
    if (job->reviewedRun != 0) {
        hooks.noveltyWritten = [&written](const NvnRecord& n) { written.Add(n); };
        // The returned text is the verdict: empty lets the commit go on, anything else vetoes it
        // and is the reason given. The comparison queries the database before the job's mutex is
        // taken, so pages asking for progress do not wait for it.
        hooks.beforeCommit = [job, &written](Backend& backend, int64_t runId) -> std::string {
            // another approval of the same dry run committed meanwhile (another serve process)
            if (const int64_t by = ApprovingRun(backend, job->reviewedRun); by != 0 && by != runId)
                return Say(N_("dry run {run} was already approved by run {by}; nothing was written"),
                           fmt::arg("run", job->reviewedRun), fmt::arg("by", by));
            auto diffs = written.Differences(backend, job->reviewedRun, runId);
            if (diffs.empty()) return "";
            std::lock_guard lock(job->mutex);
            job->progress.differences = diffs;
            return fmt::format(fmt::runtime(_("the novelties differ from those of the reviewed run {run}; "
                                              "nothing was written")),
                               fmt::arg("run", job->reviewedRun));
        };
    }
    return hooks;
}

// The job's progress once its run ended: refused (bad usage, `refused`
// said in the user's language) or finished with the outcome `out`.
void Finished(Job& job, const RunOutcome& out, const std::string& refused, const std::string& refusedField) {
    // Everything is set under one lock, so a Snapshot shows either the running job or its complete
    // result, never half of it.
    std::lock_guard lock(job.mutex);
    RunProgress& p = job.progress;
    p.elapsed = Seconds(Clock::now() - job.started);
    p.remaining = 0;
    if (!refused.empty()) {
        p.state = JobState::Refused;
        p.error = refused;
        p.errorField = refusedField;
        p.exitCode = 2;
    } else {
        p.state = JobState::Finished;
        p.runId = out.runId;
        p.exitCode = out.exitCode;
        p.summary = out.summary;
        p.error = out.error;
        p.novelties = out.novelties;
        p.failed = out.failed;
        p.value = out.value;
        p.hours = out.hours;
        // counted one way to the end: the payroll's employees done of its total
        // (the selection leaves some out; at the end every one is done); a
        // stopped run's bar stays where it stopped
        if (out.exitCode == 0) {
            // For example, 180 employees processed of a total of 200 end as 200 of 200. A run
            // stopped at 150 of 200 stays at 75 percent.
            p.percent = 100;
            p.processed = std::max(p.processed, p.total);
            p.total = p.processed;
        } else if (p.total > 0) {
            p.percent = static_cast<int>(std::min<int64_t>(99, p.processed * 100 / p.total));
        }
    }
}

}  // namespace

void RunManager::Work(std::shared_ptr<Job> job) {
    namespace fs = std::filesystem;
    // A copy, so the folder set below does not reach job->request, which RequestOfRun hands out
    // and the key is rebuilt from at the end.
    RunRequest r = job->request;
    // Job ids start again at 1 in every process; the process id keeps the folders of two servers
    // sharing appPath apart.
    const fs::path folder = appPath_ / "runs" / ("job-" + std::to_string(job->id) + "-" + std::to_string(::getpid()));
    LanguageScope language(job->language);
    RunOutcome out;
    std::string refused, refusedField;
    try {
        // a new folder of the server's own (0700): nothing planted there before
        fs::create_directories(folder.parent_path());
        fs::permissions(folder.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
        // Unlike create_directories, mkdir fails when the folder already exists, so the run never
        // starts in one left by something else.
        if (::mkdir(folder.c_str(), 0700) != 0)
            throw std::runtime_error("cannot make the run's folder " + folder.string() + ": " + std::strerror(errno));
        r.appPath = folder.string() + "/";
        auto be = openBackend(db_, true);
        {
            int64_t total = EmployeesOfRun(*be, r);
            std::lock_guard lock(job->mutex);
            job->progress.total = total;
        }
        WrittenNovelties written;
        RunHooks hooks = HooksOf(job, written);
        out = ExecuteRun(r, be.get(), &hooks);
        // a stop a user asked for says who asked
        const std::string said = _("stopped: {why}; the run's novelties were rolled back");
        // The translated text up to its placeholder serves as the prefix to recognise: "stopped: "
        // is cut off and "stopped by USER: " put in its place. A translation starting with {why}
        // gives an empty prefix, which would match any error, hence the check for empty.
        const std::string stopped = said.substr(0, said.find("{why}"));
        std::lock_guard lock(job->mutex);
        if (job->stop && !job->stoppedBy.empty() && !stopped.empty() && out.error.starts_with(stopped))
            out.error = Say(N_("stopped by {user}: {rest}"), fmt::arg("user", job->stoppedBy),
                            fmt::arg("rest", out.error.substr(stopped.size())));
    } catch (const UsageError& e) {
        refused = e.Text(job->language, Naming::Controls);
        refusedField = ControlKey(e.control());
    } catch (const std::exception& e) {
        out.exitCode = 1;
        out.error = e.what();
    }
    std::error_code ec;
    // The folder takes the run's id only now that it is known. An old folder of that name goes
    // first, since a rename cannot replace one that has files. A run without an id, also one that
    // threw, has its folder deleted.
    if (out.runId != 0) {
        fs::path final = RunFolder(out.runId);
        fs::remove_all(final, ec);
        // the company named for the report, beside the run's text file
        if (r.companyGiven && !r.company.empty()) std::ofstream(folder / kCompanyFile, std::ios::binary) << r.company;
        fs::rename(folder, final, ec);
    } else {
        fs::remove_all(folder, ec);
    }
    out.error = hidePaths(out.error);
    // The order counts: files are in place before the job reads as finished, `ended` sees the
    // final state and is called with no lock held, as it may take a Snapshot, and the key is freed
    // last, so a like run cannot start before all that is done.
    Finished(*job, out, hidePaths(refused), refusedField);
    if (ended) ended(*job);  // it throws nothing
    std::lock_guard lock(mutex_);
    running_.erase(RunKey(job->request));
}

}  // namespace frtgn::web
