// Support of the tests that compare engines and make whole runs through the
// host, on a test database (TestDb, fixture.h) of the engine they choose: a
// headless run through ExecuteRun with everything it leaves behind
// (novelties, trace log, text file, register), a second payroll beside the
// sample company's, and a child process of the frtgn binary with its output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/run_command.h"
#include "app/run_register.h"
#include "backend/backend.h"
#include "fixture.h"

namespace frtgn::test {

// ---- reading a database the same way on every engine ----

// A value as text, exactly: reals with every digit they have (zero without a
// sign), a date as its day number (no date, 0 or NULL, as 0).
inline std::string Exact(const Cell& c) {
    if (c.kind == ColumnKind::Date) return std::to_string(c.isNull() ? 0 : c.i);
    if (c.isNull()) return "NULL";
    if (c.type == Cell::Type::Real) {
        // one zero: SQLite stores -0 as 0, PostgreSQL keeps its sign
        if (c.d == 0) return "0";
        std::array<char, 40> buf{};
        auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), c.d);
        return ec == std::errc() ? std::string(buf.data(), p) : "?";
    }
    return c.asText();
}

// The rows of a statement, each as "COLUMN=value|COLUMN=value..."; with
// `shown` the reals as the trace and the summary show them (15 digits).
inline std::vector<std::string> Rows(Backend& be, std::string_view sql, std::vector<Cell> params = {},
                                     bool shown = false) {
    std::vector<std::string> out;
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    while (c->next(row)) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + c->columns()[i] + "=" +
                    (shown && row[i].type == Cell::Type::Real ? row[i].asText() : Exact(row[i]));
        out.push_back(std::move(line));
    }
    return out;
}

inline std::vector<std::string> Novelties(Backend& be) {
    return Rows(be, "SELECT * FROM NVN ORDER BY TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, CONSECUTIVO");
}

inline std::vector<std::string> TraceOfRun(Backend& be, int64_t runId) { return RunTrace(be, runId); }

inline int64_t Count(Backend& be, const std::string& sql) {
    auto c = be.query(sql);
    std::vector<Cell> row;
    return c->next(row) ? row[0].asInteger() : -1;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first difference of two line lists, or "" when they are equal.
inline std::string FirstDifference(const std::vector<std::string>& sqlite, const std::vector<std::string>& pg) {
    size_t n = std::min(sqlite.size(), pg.size());
    for (size_t i = 0; i < n; ++i)
        if (sqlite[i] != pg[i])
            return "line " + std::to_string(i + 1) + ":\n  sqlite:     " + sqlite[i] + "\n  postgresql: " + pg[i];
    if (sqlite.size() != pg.size())
        return "sqlite has " + std::to_string(sqlite.size()) + " lines, postgresql " + std::to_string(pg.size());
    return "";
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// ---- runs ----

// A run of the web host on payroll type/class `type`/`cls`, paying period
// 2024-04-01, as user "tester" with the text file in `appPath`.
inline RunRequest HeadlessRequest(const std::string& process, const std::string& appPath,
                                  const std::string& type = "01", const std::string& cls = "01") {
    RunRequest r;
    r.db = "test database";
    r.process = process;
    r.payrollType = type;
    r.payrollClass = cls;
    r.year = "2024";
    r.month = "04";
    r.period = "01";
    r.headless = true;
    r.quiet = true;
    r.appPath = appPath;
    r.user = "tester";
    r.userGiven = true;
    return r;
}

// Everything a run leaves: its outcome, the novelties table after it, its
// trace log and its text file.
struct RunResult {
    int exitCode = -1;
    std::string summary, error;
    int64_t runId = 0;
    std::vector<std::string> novelties;
    std::vector<std::string> trace;
    std::string textFile;
    std::vector<std::string> registerRow;    // the RUN row, without its times
    std::vector<std::string> registerShown;  // the same with its totals to 15 digits
};

inline std::vector<std::string> RegisterRow(Backend& be, int64_t runId, bool shown = false) {
    return Rows(be,
                "SELECT PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, USUARIO, MODO, ESTADO, NOVEDADES, VALOR, "
                "HORAS, FALLIDAS FROM RUN WHERE ID = ?",
                {Cell::integer(runId)}, shown);
}

inline RunResult Collect(Backend& be, const RunOutcome& o, const RunRequest& r) {
    RunResult res;
    res.exitCode = o.exitCode;
    res.summary = o.summary;
    res.error = o.error;
    res.runId = o.runId;
    res.novelties = Novelties(be);
    res.trace = TraceOfRun(be, o.runId);
    res.registerRow = RegisterRow(be, o.runId);
    res.registerShown = RegisterRow(be, o.runId, true);
    std::filesystem::path file = std::filesystem::path(r.appPath) / ("FRTGN" + r.user + ".txt");
    res.textFile = std::filesystem::exists(file) ? ReadFile(file) : "(no file)";
    return res;
}

inline RunResult RunAndCollect(Backend& be, const RunRequest& r) {
    RunOutcome o = ExecuteRun(r, &be);
    return Collect(be, o, r);
}

// ---- companies ----

// A second payroll, type "02" class "01", beside the sample company's
// 01/01: the same people under codes prefixed "X", their salary history and
// payments, the payroll's periods and the process "RTX1" (RET1 for it).
inline void AddSecondPayroll(Backend& be) {
    be.begin();
    be.execute(
        "INSERT INTO TNM (TIPO_NOM, DESCRIPCION, HRS_DIA, DIAS_P, HORS_POR_MES) "
        "SELECT '02', 'Quincenal', HRS_DIA, DIAS_P, HORS_POR_MES FROM TNM WHERE TIPO_NOM = '01'");
    be.execute("INSERT INTO NOM (NOMINA, DESCRIPCION) VALUES ('0201', 'Nomina de planta')");
    be.execute(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "SELECT '02', CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR "
        "WHERE TIPO_NOM = '01'");
    be.execute(
        "INSERT INTO PRT (PROCESO, DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, "
        "MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN) "
        "SELECT 'RTX1', DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, '0201', ANO_INI, MES_INI, "
        "PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN FROM PRT WHERE PROCESO = 'RET1'");
    be.execute(
        "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE, F_ULT_SALAR, F_ANTIGUEDAD, "
        "CENTRO_COSTO, SUCURSAL, DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ZONA) "
        "SELECT 'X' || EMPLEADO, '02', CLASE_NOM, ESTADO, APELLIDO, NOMBRE, F_ULT_SALAR, F_ANTIGUEDAD, "
        "CENTRO_COSTO, SUCURSAL, DEPARTAMENTO, CARGO, PROYECTO, AREA, 'Cali', ZONA FROM EMP "
        "WHERE TIPO_NOM = '01'");
    be.execute(
        "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO, TPSALARIO, CNSEMD, CNSEMPB) "
        "SELECT 'X' || EMPLEADO, F_AUMENTO, SALARIO * 1.5, TPSALARIO, CNSEMD, CNSEMPB FROM HSL");
    be.execute(
        "INSERT INTO LIQ (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR) "
        "SELECT 'X' || EMPLEADO, '02', CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR * 1.5 FROM LIQ "
        "WHERE TIPO_NOM = '01'");
    be.execute(
        "INSERT INTO VAC (EMPLEADO, ESTADO, ANO, F_SAL_R, F_REG_R) "
        "SELECT 'X' || EMPLEADO, ESTADO, ANO, F_SAL_R, F_REG_R FROM VAC");
    be.commit();
}

// ---- the frtgn binary ----

struct ProcessResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs frtgn with the arguments (stdin from /dev/null, so no terminal).
inline ProcessResult RunFrtgn(const std::vector<std::string>& args) {
    const char* bin = std::getenv("FRTGN_BINARY");
    std::string cmd = ShellQuote(bin && *bin ? bin : FRTGN_BINARY);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    auto dir = std::filesystem::path(::testing::TempDir()) / ("frtgn-out-" + NewSchemaName());
    std::filesystem::create_directories(dir);
    cmd += " </dev/null >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
    ProcessResult r;
    int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(dir / "out");
    r.err = ReadFile(dir / "err");
    std::filesystem::remove_all(dir);
    return r;
}

// The options of frtgn run for a run like HeadlessRequest's on payroll 01/01.
inline std::vector<std::string> RunArgs(const std::string& db, const std::string& process, const std::string& appPath) {
    return {"run",     "--db",       db,      "--process", process, "--payroll-type", "01", "--payroll-class",
            "01",      "--year",     "2024",  "--month",   "04",    "--period",       "01", "--headless",
            "--quiet", "--app-path", appPath, "--user",    "tester"};
}

}  // namespace frtgn::test
