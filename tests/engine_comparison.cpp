// Both engines on a random company (see engine_comparison.h).
#include "engine_comparison.h"

#include <cfenv>
#include <cmath>
#include <map>

#include "backend_support.h"

namespace frtgn::test {

RunRequest RequestFor(const CompanyRun& run, const std::filesystem::path& dir) {
    RunRequest r = HeadlessRequest(run.process, dir.string(), run.payrollType, run.payrollClass);
    r.year = run.year;
    r.month = run.month;
    r.period = run.period;
    r.debug = run.debug;
    r.append = run.append;
    r.replace = run.replace;
    r.dryRun = run.dryRun;
    return r;
}

namespace {

std::string RunName(const CompanyRun& run, size_t index) {
    return "run " + std::to_string(index + 1) + " (" + run.process + " " + run.payrollType + "/" + run.payrollClass +
           " " + run.year + "-" + run.month + "-" + run.period + (run.debug ? ", debug" : "") +
           (run.append ? ", appended" : "") + (run.replace ? ", replacing" : "") + (run.dryRun ? ", dry" : "") + ")";
}

// A run on one engine, with the processor's floating-point exceptions
// raised while it ran (a division by zero, an operation without a number).
struct EngineRun {
    RunResult result;
    std::vector<std::string> recorded;  // the run's register of novelties (RNV)
    std::vector<std::string> own;       // NVN rows of the run's payroll, paying period and origin
    int floatingPoint = 0;
    std::string thrown;
    std::string refused;  // refused before it started (bad input, data that breaks the data rules)
};

EngineRun Make(Backend& be, const RunRequest& r, const CompanyRun& run) {
    EngineRun e;
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        e.result = RunAndCollect(be, r);
    } catch (const UsageError& x) {
        e.refused = x.what();
    } catch (const std::exception& x) {
        e.thrown = x.what();
    }
    e.floatingPoint = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    if (!e.thrown.empty() || !e.refused.empty()) return e;
    e.recorded = Rows(be, "SELECT * FROM RNV WHERE RUN_ID = ? ORDER BY CONSECUTIVO, EMPLEADO, CONCEPTO, OPERACION",
                      {Cell::integer(e.result.runId)});
    e.own = Rows(be,
                 "SELECT CONSECUTIVO, F_INICIAL, F_FINAL, VALOR FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND "
                 "ANO = ? AND MES = ? AND PERIODO = ? AND ORIGEN = ? ORDER BY CONSECUTIVO",
                 {Cell::text(run.payrollType), Cell::text(run.payrollClass), Cell::text(run.year),
                  Cell::text(run.month), Cell::text(run.period), Cell::text(run.origin)});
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

double NumberIn(const std::string& row, const std::string& name) {
    return std::strtod(Field(row, name).c_str(), nullptr);
}

// A completed run's novelties agree with its register row: as many as it
// added (after the earlier ones when appended; none when dry), numbered 1
// to N, dated with the paying period, worth as much as the register says.
void CheckNovelties(const EngineRun& e, const CompanyRun& run, int64_t before, const std::string& name,
                    std::vector<std::string>& faults) {
    const RunResult& r = e.result;
    if (r.exitCode != 0 || r.registerRow.empty()) return;
    // the register counts every add, the refused ones (duplicates) too
    const int64_t refused = static_cast<int64_t>(NumberIn(r.registerRow[0], "FALLIDAS"));
    const int64_t added = static_cast<int64_t>(NumberIn(r.registerRow[0], "NOVEDADES")) - refused;
    const int64_t expected = run.dryRun ? before : (run.append ? before : 0) + added;
    if (static_cast<int64_t>(e.own.size()) != expected)
        faults.push_back(name + ": " + std::to_string(e.own.size()) + " novelties of the run's origin, " +
                         std::to_string(expected) + " expected from the register");
    // a refused add leaves its number unused and its value in the register's
    // total; a dry run's register tells what it would have written
    if (refused > 0 || run.dryRun) return;
    double value = 0;
    for (size_t i = 0; i < e.own.size(); ++i) {
        const std::string& row = e.own[i];
        if (NumberIn(row, "CONSECUTIVO") != static_cast<double>(i + 1)) {
            faults.push_back(name + ": novelty " + std::to_string(i + 1) + " numbered otherwise: " + row);
            break;
        }
        if (NumberIn(row, "F_INICIAL") != run.periodFirst || NumberIn(row, "F_FINAL") != run.periodLast) {
            faults.push_back(name + ": novelty not dated with the paying period: " + row);
            break;
        }
        if (!run.append || static_cast<int64_t>(i) >= before) value += NumberIn(row, "VALOR");
    }
    if (RoundDecimal(value, 2) != RoundDecimal(NumberIn(r.registerRow[0], "VALOR"), 2))
        faults.push_back(name + ": novelties worth " + TraceNumber(value) + ", register " +
                         Field(r.registerRow[0], "VALOR"));
}

// A refusal for a parameter value the procedure reads (the number of its
// text, a fallback when not above 0), or for a parameter when the company
// holds none that no reading covers.
void CheckRefusal(const EngineRun& e, const RandomCompany& company, const std::string& name,
                  std::vector<std::string>& faults) {
    if (e.refused.empty()) return;
    for (const auto& read : company.readParameters)
        if (e.refused.find(read + " ") != std::string::npos) {
            faults.push_back(name + ": refused for " + read + ", which the procedure reads: " + e.refused);
            return;
        }
    if (company.hostileParameters.empty() && e.refused.find(" parameter ") != std::string::npos)
        faults.push_back(name + ": refused for a parameter, and the company holds none that no reading covers: " +
                         e.refused);
}

// What is wrong with a run whatever the other engine does.
void CheckRun(const EngineRun& e, const RandomCompany& company, const std::string& name,
              std::vector<std::string>& faults) {
    if (!e.thrown.empty()) {
        faults.push_back(name + ": the run threw: " + e.thrown);
        return;
    }
    CheckRefusal(e, company, name, faults);
    if (!e.refused.empty()) return;  // nothing written: nothing to check
    const RunResult& r = e.result;
    // a novelty that is no sum of money (negative hours, beyond 1e15)
    // stops the run before it is written: an outcome, not a fault
    const bool stoppedOnNovelty = r.exitCode == 1 && r.error.find("the novelty is not written") != std::string::npos;
    if (r.exitCode != 0 && r.exitCode != 3 && !stoppedOnNovelty)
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

// A completed run pays nothing to an employee with a hostile salary row it
// reads (the row is not read, and nothing is computed without it).
void CheckHostileUnpaid(const EngineRun& e, const RandomCompany& company, const std::string& name,
                        std::vector<std::string>& faults) {
    if (!e.thrown.empty() || !e.refused.empty() || e.result.exitCode != 0) return;
    for (const auto& row : e.result.novelties) {
        const std::string employee = Field(row, "EMPLEADO");
        for (const auto& hostile : company.hostileSalaries)
            if (employee == hostile) {
                faults.push_back(name + ": a novelty of " + hostile + ", whose salary history holds a hostile row: " +
                                 row);
                return;
            }
    }
}

void Compare(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& what,
             const std::string& name, std::vector<std::string>& differences) {
    const std::string d = FirstDifference(a, b);
    if (!d.empty()) differences.push_back(name + ": " + what + " differ at " + d);
}

// The trace switches only write trace lines: the same runs without them
// (no --debug, no concept's "Frt:Debug") give the same novelties, text
// files and register.
void CompareQuiet(const EngineRun& traced, const EngineRun& quiet, const std::string& name,
                  std::vector<std::string>& faults) {
    if (traced.refused != quiet.refused)
        faults.push_back("with and without the trace switches: " + name + ": refused '" + traced.refused + "' and '" +
                         quiet.refused + "'");
    if (traced.thrown != quiet.thrown || !traced.thrown.empty() || !traced.refused.empty()) return;
    const RunResult &x = traced.result, &y = quiet.result;
    std::vector<std::string> d;
    if (x.summary != y.summary)
        d.push_back(name + ": summary '" + x.summary + "', without tracing '" + y.summary + "'");
    Compare(x.novelties, y.novelties, "NVN rows", name, d);
    Compare(Lines(x.textFile), Lines(y.textFile), "text files", name, d);
    Compare(traced.recorded, quiet.recorded, "recorded novelties", name, d);
    for (auto& line : d) faults.push_back("with and without the trace switches: " + line);
}

}  // namespace

ComparisonOutcome CompareCompany(const RandomCompany& company, Backend& sqlite, Backend* pg,
                                 const std::filesystem::path& dir) {
    ComparisonOutcome out;
    LoadCompany(sqlite, company);
    if (pg) LoadCompany(*pg, company);
    auto quiet = TestDb::Sqlite();
    LoadCompany(*quiet->backend, company, true);
    std::map<std::string, int64_t> before;  // novelties of each origin before its run
    for (size_t i = 0; i < company.runs.size(); ++i) {
        const CompanyRun& run = company.runs[i];
        const std::string name = RunName(run, i);
        const RunRequest request = RequestFor(run, dir);
        // One folder for every engine, so that the trace lines naming the
        // text file read alike; each run's file is read right after it.
        const EngineRun a = Make(sqlite, request, run);
        ++out.runs;
        CheckRun(a, company, name, out.faults);
        CheckHostileUnpaid(a, company, name, out.faults);
        CheckNovelties(a, run, before[run.origin], name, out.faults);
        if (a.refused.empty()) before[run.origin] = static_cast<int64_t>(a.own.size());
        RunRequest untraced = request;
        untraced.debug = false;
        CompareQuiet(a, Make(*quiet->backend, untraced, run), name, out.faults);
        if (!pg) continue;
        const EngineRun b = Make(*pg, request, run);
        CheckRefusal(b, company, name + " (postgresql)", out.faults);
        if (a.thrown != b.thrown)
            out.differences.push_back(name + ": thrown '" + a.thrown + "' and '" + b.thrown + "'");
        if (a.refused != b.refused)
            out.differences.push_back(name + ": refused '" + a.refused + "' and '" + b.refused + "'");
        if (!a.thrown.empty() || !b.thrown.empty() || !a.refused.empty() || !b.refused.empty()) continue;
        const RunResult &x = a.result, &y = b.result;
        if (x.exitCode != y.exitCode)
            out.differences.push_back(name + ": exit " + std::to_string(x.exitCode) + " and " +
                                      std::to_string(y.exitCode) + " (" + y.error + ")");
        if (x.summary != y.summary)
            out.differences.push_back(name + ": summary '" + x.summary + "' and '" + y.summary + "'");
        if (x.runId != y.runId) out.differences.push_back(name + ": run ids differ");
        Compare(x.registerRow, y.registerRow, "register rows", name, out.differences);
        Compare(x.novelties, y.novelties, "NVN rows", name, out.differences);
        Compare(Lines(x.textFile), Lines(y.textFile), "text files", name, out.differences);
        Compare(x.trace, y.trace, "trace logs", name, out.differences);
        Compare(a.recorded, b.recorded, "recorded novelties (RNV)", name, out.differences);
    }
    out.novelties = Count(sqlite, "SELECT COUNT(*) FROM NVN");
    return out;
}

ComparisonOutcome CompareCompanyOnNewDatabases(const RandomCompany& company, const std::string& pgUri,
                                               const std::string& sqlitePath) {
    auto sqlite = TestDb::Sqlite(sqlitePath);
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
