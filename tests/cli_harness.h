// Support for the command-line tests: runs the frtgn binary in a folder of
// its own and captures its stdout, stderr and exit status; opens the
// test's SQLite file with the plain sqlite3 API (so fixtures and checks do
// not go through the code under test); and builds a small company whose
// novelties are known by hand.
//
// The small company pays in April 2024 (payroll 01/01, period 01) what the
// raise of 1 February 2024 left unpaid from January to March. Both of its
// concepts are of type "H" (the difference of the daily salaries times the
// factor), which depends on no day count:
//   E1 Alvarez  2,400,000 -> 2,640,000: daily 80,000 -> 88,000: H001 8000, H002 16000
//   E2 Baez     3,000,000 -> 3,300,000: daily 100,000 -> 110,000: H001 10000, H002 20000
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace frtgn::clitest {

namespace fs = std::filesystem;

inline std::string Binary() {
    if (const char* b = std::getenv("FRTGN_BINARY"); b && *b) return b;
#ifdef FRTGN_BINARY
    return FRTGN_BINARY;
#else
    return "frtgn";
#endif
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A folder removed with everything in it when the test ends.
class TempDir : public test::TempFolder {
public:
    TempDir() : TempFolder("frtgn-cli-") {}
};

struct Result {
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;
    std::string out, err;
    std::string all() const { return "status " + std::to_string(status) + "\nstdout:\n" + out + "stderr:\n" + err; }
};

// A started frtgn process whose stdout and stderr go to files.
class Process {
public:
    Process(const std::vector<std::string>& args, const fs::path& cwd) {
        static int serial = 0;
        const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++serial);
        outPath_ = cwd / (".out-" + tag);
        errPath_ = cwd / (".err-" + tag);
        std::vector<std::string> argv{Binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        // the run takes SIGINT and SIGTERM as a program in the foreground does,
        // even when the suite itself runs as a background job (which ignores SIGINT)
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        int rc = posix_spawn(&pid_, argv[0].c_str(), &fa, &attr, cargv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    ~Process() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Kill() { kill(pid_, SIGKILL); }
    // True once the process has stopped itself (SIGSTOP), as a test hook
    // has it do; false when it has ended instead.
    bool StoppedWithin(std::chrono::seconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid != 0)
                return info.si_code == CLD_STOPPED;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Signal(int sig) { kill(pid_, sig); }
    // True once the process has ended (it is reaped only by Wait).
    bool Ended() {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }
    // Waits for the end; a process still running after `guard` is killed
    // (a hung run must not hang the suite).
    Result Wait(std::chrono::seconds guard = std::chrono::seconds(300)) {
        Result r;
        int st = 0;
        auto until = std::chrono::steady_clock::now() + guard;
        while (waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
        if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
        r.out = ReadFile(outPath_);
        r.err = ReadFile(errPath_);
        std::error_code ec;
        fs::remove(outPath_, ec);
        fs::remove(errPath_, ec);
        return r;
    }

private:
    pid_t pid_ = 0;
    fs::path outPath_, errPath_;
};

// The size of a run's text file `final` while it is written: a run writes it
// under a temporary name in its folder (".frtgn-<pid>-<n>.part") and renames
// it when it has completed.
inline uintmax_t GrowingFileSize(const fs::path& final) {
    std::error_code ec;
    if (fs::exists(final, ec)) return fs::file_size(final, ec);
    uintmax_t largest = 0;
    for (const auto& e : fs::directory_iterator(final.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".frtgn-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part")
            largest = std::max(largest, fs::file_size(e.path(), ec));
    }
    return largest;
}

// The run's temporary files left in `folder`.
inline std::vector<std::string> PartFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".frtgn-", 0) == 0) names.push_back(name);
    }
    return names;
}

inline Result Frtgn(const std::vector<std::string>& args, const fs::path& cwd) {
    Process p(args, cwd);
    return p.Wait();
}

// A text as an SQL literal (for the fixtures only).
inline std::string Q(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The test's own connection to an SQLite file.
class Sql {
public:
    explicit Sql(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void Exec(const std::string& sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            std::string m = msg ? msg : "?";
            sqlite3_free(msg);
            throw std::runtime_error("fixture statement refused: " + m + ": " + sql);
        }
    }
    // Every row, its columns joined with "|" (NULL as "NULL").
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("query refused: ") + sqlite3_errmsg(db_) + ": " + sql);
        std::vector<std::string> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) row += "|";
                const unsigned char* t = sqlite3_column_text(st, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }
    std::string One(const std::string& sql) {
        auto r = Rows(sql);
        return r.empty() ? "" : r[0];
    }
    long long Count(const std::string& table) { return std::stoll(One("SELECT COUNT(*) FROM " + table)); }

private:
    sqlite3* db_ = nullptr;
};

// The options of a run of `process` paying in April 2024, payroll 01/01,
// by user "tester". An option of `extra` that is one of these replaces its
// value; the others are appended.
inline std::vector<std::string> RunArgs(const std::string& db, const std::string& process = "RET1",
                                        const std::vector<std::string>& extra = {}) {
    std::vector<std::string> a{
        "run",  "--db",    db,   "--process", process, "--payroll-type", "01",    "--payroll-class", "01", "--year",
        "2024", "--month", "04", "--period",  "01",    "--user",         "tester"};
    const auto base = static_cast<std::ptrdiff_t>(a.size());
    for (size_t i = 0; i < extra.size(); ++i) {
        auto it = std::find(a.begin() + 1, a.begin() + base, extra[i]);
        if (it != a.begin() + base && i + 1 < extra.size()) {
            *(it + 1) = extra[++i];
        } else {
            a.push_back(extra[i]);
        }
    }
    return a;
}

// The small company of the header, in a new database `path` made by
// `frtgn init`. Helpers add more rows.
class Company {
public:
    explicit Company(const TempDir& dir, const std::string& name = "company.db") : path(dir / name) {
        Result r = Frtgn({"init", "--db", path}, dir.path());
        if (r.status != 0) throw std::runtime_error("frtgn init failed: " + r.all());
        Sql s(path);
        s.Exec(
            "INSERT INTO TNM (TIPO_NOM, DESCRIPCION, HRS_DIA, DIAS_P, HORS_POR_MES) "
            "VALUES ('01', 'Mensual', 8, 30, 240)");
        for (int m = 1; m <= 4; ++m) {
            const int last[] = {31, 29, 31, 30};
            s.Exec(
                "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
                "VALUES ('01', '01', '2024', '0" +
                std::to_string(m) + "', '01', 20240" + std::to_string(m) + "01, 20240" + std::to_string(m) +
                std::to_string(last[m - 1]) + ", 'M')");
        }
        Concept("H001", "Diferencia diaria", 0, "H");
        Concept("H002", "Diferencia doble", 2, "H");
        s.Exec("INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('R999', 'Retroactivo', 0)");
        Process("RET1", "GRP1", "");
        Employee("E1", "Alvarez", 2400000, 2640000);
        Employee("E2", "Baez", 3000000, 3300000);
    }

    void Exec(const std::string& sql) {
        Sql s(path);
        s.Exec(sql);
    }
    void Concept(const std::string& code, const std::string& desc, double factor, const std::string& type,
                 const std::string& grouping = "GRP1") {
        Sql s(path);
        s.Exec("INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES (" + Q(code) + ", " + Q(desc) + ", " +
               std::to_string(factor) + ")");
        s.Exec("INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES (" + Q(grouping) + ", " + Q(code) + ")");
        Param(code, "Frt:TpRtr", type);
    }
    void Param(const std::string& conceptCode, const std::string& key, const std::string& value) {
        Exec("INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES (" + Q(conceptCode) + ", " + Q(key) + ", " + Q(value) +
             ")");
    }
    void RunParam(const std::string& key, const std::string& value) {
        Exec("INSERT INTO VSV (CLAVE, VALOR) VALUES (" + Q(key) + ", " + Q(value) + ")");
    }
    void Process(const std::string& code, const std::string& grouping, const std::string& cptRet,
                 const std::string& ocup = "", const std::string& ocupValue = "", const std::string& nomina = "0101") {
        Exec(
            "INSERT INTO PRT (PROCESO, DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, "
            "MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN) VALUES (" +
            Q(code) + ", 'Retroactivo', " + Q(ocup) + ", " + Q(ocupValue) + ", " + Q(grouping) + ", " + Q(cptRet) +
            ", " + Q(nomina) + ", '2024', '01', '01', '2024', '03', '01', 'RT')");
    }
    // An employee raised on 1 February 2024 from `oldSalary` to `newSalary`.
    void Employee(const std::string& code, const std::string& surname, double oldSalary, double newSalary,
                  const std::string& state = "", const std::string& type = "01", const std::string& klass = "01") {
        Sql s(path);
        s.Exec(
            "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE, F_ULT_SALAR, F_ANTIGUEDAD, "
            "CENTRO_COSTO, SUCURSAL) VALUES (" +
            Q(code) + ", " + Q(type) + ", " + Q(klass) + ", " + Q(state) + ", " + Q(surname) +
            ", 'N', 20240201, 20150101, 'CC', 'SU')");
        s.Exec("INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO) VALUES (" + Q(code) + ", 20230101, " +
               std::to_string(oldSalary) + ")");
        s.Exec("INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO) VALUES (" + Q(code) + ", 20240201, " +
               std::to_string(newSalary) + ")");
    }
    void Occupation(const std::string& grouping, const std::string& value, const std::string& oficio,
                    const std::string& employee) {
        Exec("INSERT INTO OGR (AGRUPACION, DATO, OFICIO, EMPLEADO) VALUES (" + Q(grouping) + ", " + Q(value) + ", " +
             Q(oficio) + ", " + Q(employee) + ")");
    }
    // The novelties as "CONSECUTIVO|EMPLEADO|CONCEPTO|VALOR", in number order
    // (values are whole units).
    std::vector<std::string> Novelties() {
        Sql s(path);
        return s.Rows(
            "SELECT CAST(CONSECUTIVO AS INTEGER), EMPLEADO, CONCEPTO, CAST(VALOR AS INTEGER) FROM NVN "
            "ORDER BY CONSECUTIVO");
    }
    // Employee of each novelty, in number order.
    std::vector<std::string> NoveltyEmployees() {
        Sql s(path);
        return s.Rows("SELECT EMPLEADO FROM NVN ORDER BY CONSECUTIVO");
    }
    long long Count(const std::string& table) {
        Sql s(path);
        return s.Count(table);
    }
    std::string LastRunId() {
        Sql s(path);
        return s.One("SELECT MAX(ID) FROM RUN");
    }

    std::string path;
};

}  // namespace frtgn::clitest
