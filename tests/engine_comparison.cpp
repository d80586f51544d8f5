// Both engines on a random company (see engine_comparison.h).
#include "engine_comparison.h"

#include <cfenv>
#include <cmath>

#include "backend_support.h"

namespace frtgn::test {

namespace {

RunRequest RequestFor(const CompanyRun& run, const std::filesystem::path& dir) {
    RunRequest r = HeadlessRequest(run.process, dir.string(), run.payrollType, run.payrollClass);
    r.year = run.year;
    r.month = run.month;
    r.period = run.period;
    r.debug = run.debug;
    r.append = run.append;
    return r;
}

std::string RunName(const CompanyRun& run, size_t index) {
    return "run " + std::to_string(index + 1) + " (" + run.process + " " + run.payrollType + "/" + run.payrollClass +
           " " + run.year + "-" + run.month + "-" + run.period + (run.debug ? ", debug" : "") +
           (run.append ? ", appended" : "") + ")";
}

// A run on one engine, with the processor's floating-point exceptions
// raised while it ran (a division by zero, an operation without a number).
struct EngineRun {
    RunResult result;
    int floatingPoint = 0;
    std::string thrown;
};

EngineRun Make(Backend& be, const RunRequest& r) {
    EngineRun e;
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        e.result = RunAndCollect(be, r);
    } catch (const std::exception& x) {
        e.thrown = x.what();
    }
    e.floatingPoint = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    return e;
}

// The value of column `name` in a row as Rows() writes it.
std::string Field(const std::string& row, const std::string& name) {
    std::istringstream in(row);
    for (std::string part; std::getline(in, part, '|');)
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    return "";
}

bool IsFiniteNumber(const std::string& text) {
    if (text.empty() || text == "NULL") return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

// What is wrong with a run whatever the other engine does.
void CheckRun(const EngineRun& e, const std::string& name, std::vector<std::string>& faults) {
    if (!e.thrown.empty()) {
        faults.push_back(name + ": the run threw: " + e.thrown);
        return;
    }
    const RunResult& r = e.result;
    if (r.exitCode != 0 && r.exitCode != 3)
        faults.push_back(name + ": exit " + std::to_string(r.exitCode) + ": " + r.error);
    if (e.floatingPoint & FE_DIVBYZERO) faults.push_back(name + ": a division by zero during the run");
    if (e.floatingPoint & FE_INVALID) faults.push_back(name + ": an invalid floating-point operation during the run");
    if (e.floatingPoint & FE_OVERFLOW) faults.push_back(name + ": a floating-point overflow during the run");
    for (const auto& row : r.novelties) {
        const std::string hours = Field(row, "HORAS"), value = Field(row, "VALOR");
        if (!IsFiniteNumber(hours) || !IsFiniteNumber(value) || std::strtod(value.c_str(), nullptr) < 0) {
            faults.push_back(name + ": novelty with hours " + hours + " and value " + value + ": " + row);
            break;
        }
    }
    for (const auto& row : r.registerRow)
        if (!IsFiniteNumber(Field(row, "VALOR")) || !IsFiniteNumber(Field(row, "HORAS")))
            faults.push_back(name + ": register row without finite totals: " + row);
}

void Compare(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& what,
             const std::string& name, std::vector<std::string>& differences) {
    const std::string d = FirstDifference(a, b);
    if (!d.empty()) differences.push_back(name + ": " + what + " differ at " + d);
}

}  // namespace

ComparisonOutcome CompareCompany(const RandomCompany& company, Backend& sqlite, Backend* pg,
                                 const std::filesystem::path& dir) {
    ComparisonOutcome out;
    LoadCompany(sqlite, company);
    if (pg) LoadCompany(*pg, company);
    for (size_t i = 0; i < company.runs.size(); ++i) {
        const CompanyRun& run = company.runs[i];
        const std::string name = RunName(run, i);
        const RunRequest request = RequestFor(run, dir);
        // One folder for both, so that the trace lines naming the text file
        // read alike; each run's file is read right after it.
        const EngineRun a = Make(sqlite, request);
        ++out.runs;
        CheckRun(a, name, out.faults);
        if (!pg) continue;
        const EngineRun b = Make(*pg, request);
        if (a.thrown != b.thrown) out.differences.push_back(name + ": thrown '" + a.thrown + "' and '" + b.thrown + "'");
        if (!a.thrown.empty() || !b.thrown.empty()) continue;
        const RunResult &x = a.result, &y = b.result;
        if (x.exitCode != y.exitCode)
            out.differences.push_back(name + ": exit " + std::to_string(x.exitCode) + " and " +
                                      std::to_string(y.exitCode) + " (" + y.error + ")");
        if (x.summary != y.summary) out.differences.push_back(name + ": summary '" + x.summary + "' and '" + y.summary + "'");
        if (x.runId != y.runId) out.differences.push_back(name + ": run ids differ");
        Compare(x.registerRow, y.registerRow, "register rows", name, out.differences);
        Compare(x.novelties, y.novelties, "NVN rows", name, out.differences);
        Compare(Lines(x.textFile), Lines(y.textFile), "text files", name, out.differences);
        Compare(x.trace, y.trace, "trace logs", name, out.differences);
    }
    out.novelties = Count(sqlite, "SELECT COUNT(*) FROM NVN");
    return out;
}

ComparisonOutcome CompareCompanyOnNewDatabases(const RandomCompany& company, const std::string& pgUri) {
    auto sqlite = TestDb::Sqlite();
    std::unique_ptr<TestDb> pg;
    if (!pgUri.empty()) pg = TestDb::Postgres(pgUri);
    const auto dir = std::filesystem::temp_directory_path() / ("frtgn-company-" + NewSchemaName());
    std::filesystem::create_directories(dir);
    ComparisonOutcome out;
    try {
        out = CompareCompany(company, *sqlite->backend, pg ? pg->backend.get() : nullptr, dir);
    } catch (...) {
        std::filesystem::remove_all(dir);
        throw;
    }
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace frtgn::test
