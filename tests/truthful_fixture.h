// What the tests of truthful outcomes share (test_truthful_*.cpp): the
// register row of the last run and the status `frtgn runs` shows, a file
// system of its own (tmpfs), a company large enough to be caught inside its
// employee loop, and the sample company beside a small file system.
#pragma once

#include <sys/mount.h>

#include <cstring>
#include <map>
#include <regex>

#include "cli_harness.h"
#include "backend_support.h"

namespace frtgn::clitest {

using Args = std::vector<std::string>;

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string ReplacedOnce(std::string text, const std::string& part, const std::string& by) {
    if (size_t at = text.find(part); at != std::string::npos) text.replace(at, part.size(), by);
    return text;
}

// The password of a PostgreSQL URI (postgresql://user:password@host...).
inline std::string PostgresPassword(const std::string& uri) {
    const size_t start = uri.find("://") + 3, at = uri.find('@', start), colon = uri.find(':', start);
    return at == std::string::npos || colon == std::string::npos || colon > at ? ""
                                                                               : uri.substr(colon + 1, at - colon - 1);
}

inline std::string ShellWord(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The register row of the last run: ESTADO|NOVEDADES|VALOR|HORAS|FALLIDAS.
inline std::string LastRegisterRow(const std::string& db) {
    Sql s(db);
    return s.One("SELECT ESTADO, NOVEDADES, VALOR, HORAS, FALLIDAS FROM RUN ORDER BY ID DESC LIMIT 1");
}

// The status `frtgn runs` shows for run `id`.
inline std::string ListedStatus(const std::string& db, const TempDir& dir, int id) {
    Result r = Frtgn({"runs", "--db", db}, dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    auto lines = Lines(r.out);
    if (lines.size() <= static_cast<size_t>(id)) return "(no row)";
    std::vector<std::string> cells;
    std::stringstream ss(lines[id]);
    for (std::string c; std::getline(ss, c, '|');) cells.push_back(c);
    return cells.size() > 11 ? cells[11] : "(short row)";
}

// A file system of its own (tmpfs) at `folder` while the object lasts;
// `on` is false when none can be mounted here.
struct FileSystem {
    fs::path folder;
    bool on;
    FileSystem(fs::path f, const char* options) : folder(std::move(f)) {
        fs::create_directories(folder);
        on = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    }
    ~FileSystem() {
        if (on) umount(folder.c_str());
    }
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
};

// A company large enough to be caught inside its employee loop.
class BigCompany : public ::testing::Test {
protected:
    TempDir dir;
    std::string db = dir / "big.db";
    void SetUp() override {
        Result d = Frtgn({"demo", "--db", db, "--employees", "20000", "--seed", "3"}, dir.path());
        ASSERT_EQ(d.status, 0) << d.all();
    }
    Args HeadlessRun(const std::string& user) {
        return {"run",     "--db",   db,     "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                "01",      "--year", "2024", "--month",   "04",   "--period",       "01", "--headless",
                "--quiet", "--user", user};
    }
    // Starts the run and waits until its text file shows it is well inside
    // the employee loop.
    std::unique_ptr<Process> StartedInsideTheLoop(const std::string& user) {
        auto run = std::make_unique<Process>(HeadlessRun(user), dir.path());
        const fs::path file = dir / ("FRTGN" + user + ".txt");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (GrowingFileSize(file) <= 20000 && !run->Ended() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return run;
    }
};

// The sample company, and a small file system (64 KB) beside it.
class SmallFileSystem : public ::testing::Test {
protected:
    TempDir dir;
    const std::string db = dir / "sample.db";
    const fs::path small = dir / "small";
    std::unique_ptr<FileSystem> mounted;
    void SetUp() override {
        ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
        mounted = std::make_unique<FileSystem>(small, "size=64k");
        if (!mounted->on) GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    }
};

}  // namespace frtgn::clitest
