// The runs started from the web host: each is a headless run of the
// procedure on a worker thread with a connection and a data library of its
// own. The manager keeps their progress for the pages, stops them on
// request, refuses a second run of the same process, payroll and paying
// period while one is running, and for an approval compares the novelties
// of the real run with the reviewed ones before COMMIT.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/run_types.h"

namespace frtgn::web {

// Thrown when a run is refused before it starts; the text is for the page.
class RunRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a job of the web host is: its run in progress, ended (whatever its
// register says), or refused before it started.
enum class JobState { Running, Finished, Refused };
// "running", "finished", "refused": the job's "state" in the pages' JSON.
const char* JobStateText(JobState state);

struct RunProgress {
    JobState state = JobState::Running;
    int64_t processed = 0, total = 0;
    int percent = 0;
    std::string employee, name;          // the employee in hand
    double elapsed = 0, remaining = -1;  // seconds; -1: not known yet
    int64_t runId = 0;
    int exitCode = -1;
    std::string summary, error;
    std::string errorField;  // a refusal: the control it concerns (ControlKey)
    int64_t novelties = 0, failed = 0;  // the outcome's totals
    double value = 0, hours = 0;
    std::vector<std::string> differences;  // approval: reviewed vs now
};

struct Job {
    int64_t id = 0;
    std::string user, address;  // who started it, from where
    RunRequest request;
    int64_t reviewedRun = 0;  // an approval: the dry run it commits
    Language language = Language::Spanish;  // of the user who started it: its messages
    std::atomic<bool> stop{false};
    std::string stoppedBy;  // the user who asked it to stop (under `mutex`)

    RunProgress Snapshot() const;

    mutable std::mutex mutex;
    RunProgress progress;
    std::chrono::steady_clock::time_point started;
};

// The same process, payroll and paying period.
std::string RunKey(const RunRequest& r);

class RunManager {
public:
    // `db` the database target, `appPath` the folder of the runs' files.
    RunManager(std::string db, std::filesystem::path appPath);
    ~RunManager();  // stops the runs in progress and waits for them

    // Checks the request as `frtgn run` does (UsageError), refuses a run
    // like one in progress (RunRefused) and starts it.
    std::shared_ptr<Job> Start(RunRequest request, const std::string& user, int64_t reviewedRun = 0,
                               const std::string& address = "");
    // Called on the run's thread when a run has ended (for the audit log).
    std::function<void(const Job&)> ended;
    // A message of a run as a page may see it: the server's folders and
    // database file left out.
    std::function<std::string(const std::string&)> hidePaths = [](const std::string& text) { return text; };
    std::shared_ptr<Job> Find(int64_t id) const;
    // The runs started here, newest first.
    std::vector<std::shared_ptr<Job>> Jobs() const;
    // The request of the run that became register row `runId`, when it was
    // started here.
    [[nodiscard]] std::optional<RunRequest> RequestOfRun(int64_t runId) const;
    void StopAll();

    // The folder of a finished run's files (the text file of its user).
    std::filesystem::path RunFolder(int64_t runId) const;
    // The company its starter named for the report of run `runId` ("Empresa
    // del informe", kept in the run's folder); empty when none was named.
    std::string CompanyOfRun(int64_t runId) const;
    const std::filesystem::path& appPath() const { return appPath_; }

private:
    void Work(std::shared_ptr<Job> job);

    std::string db_;
    std::filesystem::path appPath_;
    mutable std::mutex mutex_;
    int64_t nextId_ = 1;
    std::map<int64_t, std::shared_ptr<Job>> jobs_;
    std::map<std::string, int64_t> running_;  // RunKey -> job id
    std::vector<std::thread> threads_;
};

}  // namespace frtgn::web
