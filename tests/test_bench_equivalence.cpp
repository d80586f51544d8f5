// The benchmark's fixture run, checked row for row: a small synthetic
// company (200 employees, seed 7) is built with `frtgn demo`, its three
// processes are run headless, and every novelty they write must equal the
// stored listing tests/data/bench_nvn_golden.txt, reals to the last bit.
// The listing was taken before the speed work on the data library, the
// payroll library and the SQLite backend, so any change of a result made
// for speed shows up here.
//
// The same company also checks the cost report of a run (FRTGN_STATS=1),
// which the benchmark reads.
//
// When the demo company itself changes on purpose, set
// FRTGN_UPDATE_GOLDEN=1 and run this suite once to write the new listing;
// the commit says why the listing moved.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FrtgnBinary() {
    if (const char* b = std::getenv("FRTGN_BINARY"); b && *b) return b;
#ifdef FRTGN_BINARY
    return FRTGN_BINARY;
#else
    return "frtgn";
#endif
}

fs::path GoldenPath() {
#ifdef FRTGN_SOURCE_DIR
    return fs::path(FRTGN_SOURCE_DIR) / "tests" / "data" / "bench_nvn_golden.txt";
#else
    return fs::path("tests") / "data" / "bench_nvn_golden.txt";
#endif
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class WorkDir : public frtgn::test::TempFolder {
public:
    WorkDir() : TempFolder("frtgn-bench-") {}
};

// Runs frtgn with `args` in `dir` (or, with `prefixBinary` false, the
// command line `args` as it stands); returns the exit status, stdout and
// stderr together in `out`.
int Frtgn(const fs::path& dir, const std::string& args, std::string& out, bool prefixBinary = true) {
    const fs::path log = dir / "frtgn.log";
    std::string cmd = "cd " + Quote(dir.string()) + " && " + (prefixBinary ? Quote(FrtgnBinary()) + " " : "") + args +
                      " >" + Quote(log.string()) + " 2>&1 </dev/null";
    int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Every NVN row, columns joined with "|"; reals with 17 significant digits
// so that a change in the last bit of a value is a change of the listing.
std::vector<std::string> NoveltyListing(const fs::path& db) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        throw std::runtime_error("cannot open " + db.string());
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT * FROM NVN ORDER BY ORIGEN, CONSECUTIVO";
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(h);
        sqlite3_close(h);
        throw std::runtime_error("cannot read NVN: " + msg);
    }
    std::vector<std::string> rows;
    std::string header;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        header += (i ? "|" : "") + std::string(sqlite3_column_name(st, i));
    rows.push_back(header);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i) row += "|";
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: row += "NULL"; break;
                case SQLITE_FLOAT: {
                    char buf[40];
                    std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
                    row += buf;
                    break;
                }
                default: row += reinterpret_cast<const char*>(sqlite3_column_text(st, i)); break;
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first number a query of `db` gives.
long long Number(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
}

const std::string kRunOptions =
    " --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01 --headless --quiet --user bench";

// The company of the benchmark's fixture with all three of its processes run.
std::vector<std::string> FixtureRunNovelties(const WorkDir& dir) {
    std::string out;
    const std::string db = Quote((dir.path() / "bench.db").string());
    if (Frtgn(dir.path(), "demo --db " + db + " --employees 200 --seed 7", out) != 0)
        throw std::runtime_error("frtgn demo failed: " + out);
    for (const char* process : {"RET1", "RET2", "RET3"}) {
        const std::string args =
            "run --db " + db + " --process " + process + kRunOptions + " --app-path " + Quote(dir.path().string());
        if (Frtgn(dir.path(), args, out) != 0)
            throw std::runtime_error(std::string("frtgn run of ") + process + " failed: " + out);
        if (out.find("completed: ") == std::string::npos)
            throw std::runtime_error(std::string("frtgn run of ") + process + " did not complete: " + out);
    }
    return NoveltyListing(dir.path() / "bench.db");
}

TEST(BenchEquivalence, FixtureRunGivesTheStoredNovelties) {
    WorkDir dir;
    const std::vector<std::string> rows = FixtureRunNovelties(dir);
    // Guard against a fixture that says nothing: each process wrote rows.
    for (const char* origin : {"|RT|", "|RU|", "|RP|"}) {
        size_t n = 0;
        for (const auto& r : rows) n += r.find(origin) != std::string::npos;
        EXPECT_GT(n, 10u) << "process of origin " << origin << " wrote almost no novelties";
    }

    if (const char* u = std::getenv("FRTGN_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        fs::create_directories(GoldenPath().parent_path());
        std::ofstream outFile(GoldenPath());
        for (const auto& r : rows) outFile << r << "\n";
        GTEST_SKIP() << "wrote " << GoldenPath() << " (" << rows.size() - 1 << " novelties)";
    }

    const std::vector<std::string> golden = ReadLines(GoldenPath());
    ASSERT_FALSE(golden.empty()) << "no stored listing at " << GoldenPath();
    const size_t common = std::min(golden.size(), rows.size());
    size_t shown = 0;
    for (size_t i = 0; i < common && shown < 5; ++i)
        if (golden[i] != rows[i]) {
            ADD_FAILURE() << "line " << i + 1 << " differs\n stored: " << golden[i] << "\n    now: " << rows[i];
            ++shown;
        }
    EXPECT_EQ(rows.size(), golden.size())
        << "the run wrote " << rows.size() - 1 << " novelties, the listing holds " << golden.size() - 1;
}

// A run is a function of its database: the same company run twice gives
// the same novelties (nothing depends on addresses, timing or leftovers
// of caches between runs).
TEST(BenchEquivalence, SameCompanyTwiceGivesTheSameNovelties) {
    WorkDir first, second;
    EXPECT_EQ(FixtureRunNovelties(first), FixtureRunNovelties(second));
}

// FRTGN_STATS=1: the run says on stderr how many concept lines it evaluated
// (every concept of the process for every employee the salary search let
// through) and how many statements it issued, by kind.
TEST(BenchStats, RunReportsConceptsAndStatementsByKind) {
    WorkDir dir;
    std::string out;
    const fs::path dbPath = dir.path() / "bench.db";
    const std::string db = Quote(dbPath.string());
    ASSERT_EQ(Frtgn(dir.path(), "demo --db " + db + " --employees 200 --seed 7", out), 0) << out;
    const std::string run =
        "run --db " + db + " --process RET1" + kRunOptions + " --app-path " + Quote(dir.path().string());
    ASSERT_EQ(Frtgn(dir.path(), "env -u FRTGN_STATS " + Quote(FrtgnBinary()) + " " + run, out, false), 0) << out;
    EXPECT_EQ(out.find("frtgn stats:"), std::string::npos) << "stats shown without FRTGN_STATS: " << out;

    ASSERT_EQ(Frtgn(dir.path(), "FRTGN_STATS=1 " + Quote(FrtgnBinary()) + " " + run + " --replace", out, false), 0)
        << out;
    const size_t at = out.find("frtgn stats: ");
    ASSERT_NE(at, std::string::npos) << out;
    std::map<std::string, long long> stats;
    std::istringstream words(out.substr(at + 13, out.find('\n', at) - at - 13));
    for (std::string w; words >> w;)
        if (auto eq = w.find('='); eq != std::string::npos) stats[w.substr(0, eq)] = std::stoll(w.substr(eq + 1));

    const long long processed =
        Number(dbPath,
               "SELECT COUNT(*) FROM EMP WHERE ESTADO = '' AND CLASE_NOM = '01' AND F_ULT_SALAR "
               "BETWEEN 20240101 AND 20240331");
    const long long concepts = Number(dbPath, "SELECT COUNT(*) FROM CAD WHERE AGRUPACION = 'RETA'");
    ASSERT_GT(processed, 100);
    EXPECT_EQ(stats["concepts"], processed * concepts);
    const long long novelties = Number(dbPath, "SELECT COUNT(*) FROM NVN WHERE ORIGEN = 'RT'");
    EXPECT_GE(stats["insert"], novelties);
    EXPECT_EQ(stats["statements"], stats["query"] + stats["prepared"] + stats["insert"] + stats["execute"]);
    // kept statements: a few dozen shapes compiled, not one per statement
    EXPECT_GT(stats["compiled"], 0);
    EXPECT_LT(stats["compiled"], 100);
}

}  // namespace
