// The same company loaded into SQLite and into PostgreSQL must give the same
// runs: the same novelties (every column of NVN), the same text file, the
// same trace log line for line, the same register entry and summary. Each
// case is a sequence of runs made on both engines, compared after each run,
// so that what an earlier run left (novelties, duplicates, a replacement)
// counts as well. Needs a server (FRTGN_PG_URI); skipped without one.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "backend_support.h"

namespace frtgn::test {
namespace {

// Without the numbering that follows the order of employees: novelties
// without CONSECUTIVO, then every list sorted.
std::vector<std::string> Unordered(std::vector<std::string> lines, bool novelties) {
    if (novelties)
        for (auto& l : lines) l = l.substr(l.find('|'));
    std::sort(lines.begin(), lines.end());
    return lines;
}

void ExpectSameLines(std::vector<std::string> sqlite, std::vector<std::string> pg, const char* what, bool ordered,
                     bool novelties = false) {
    if (!ordered) {
        sqlite = Unordered(std::move(sqlite), novelties);
        pg = Unordered(std::move(pg), novelties);
    }
    std::string diff = FirstDifference(sqlite, pg);
    EXPECT_EQ(diff, "") << what << " differ at " << diff;
}

struct Step {
    const char* name;
    const char* process;
    bool debug = false, dryRun = false, append = false, replace = false;
    std::vector<std::string> employees = {};
    int exitCode = 0;
    std::function<void(Backend&)> before = {};  // done to both databases first
    // False where the run's statement leaves the order of employees to the
    // engine (ties in its ORDER BY): the same rows, in an order each engine
    // chooses.
    bool ordered = true;
    const char* payrollClass = "01";
};

class BackendsEqual : public ::testing::Test {
protected:
    void SetUp() override {
        uri_ = PostgresTestUri();
        if (!uri_) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
        sqlite_ = TestDb::Sqlite();
        pg_ = TestDb::Postgres(*uri_);
        dir_ = std::filesystem::path(::testing::TempDir()) / ("frtgn-equal-" + NewSchemaName());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Both engines make the step's run; everything it leaves is compared.
    void RunOnBoth(const Step& s) {
        SCOPED_TRACE(s.name);
        if (s.before) Load(s.before);
        RunRequest r = HeadlessRequest(s.process, dir_.string(), "01", s.payrollClass);
        r.debug = s.debug;
        r.dryRun = s.dryRun;
        r.append = s.append;
        r.replace = s.replace;
        r.employees = s.employees;
        // One folder for both, so that the trace lines naming the text file
        // read alike; the file is read after each run.
        RunResult a = RunAndCollect(*sqlite_->backend, r);
        RunResult b = RunAndCollect(*pg_->backend, r);
        ASSERT_EQ(a.exitCode, s.exitCode) << a.error;
        EXPECT_EQ(a.exitCode, b.exitCode) << b.error;
        EXPECT_EQ(a.summary, b.summary);
        EXPECT_EQ(a.runId, b.runId);
        // Totals summed in another order may differ in their last binary
        // digits; what the run shows of them may not.
        if (s.ordered)
            EXPECT_EQ(a.registerRow, b.registerRow);
        else
            EXPECT_EQ(a.registerShown, b.registerShown);
        ExpectSameLines(a.novelties, b.novelties, "NVN rows", s.ordered, true);
        ExpectSameLines(Lines(a.textFile), Lines(b.textFile), "text files", s.ordered);
        ExpectSameLines(a.trace, b.trace, "trace logs", s.ordered);
        EXPECT_FALSE(a.trace.empty());
        // A run that writes nothing proves little.
        if (!s.dryRun && !s.append && s.exitCode == 0) {
            EXPECT_FALSE(a.novelties.empty());
        }
    }

    void Load(const std::function<void(Backend&)>& load) {
        load(*sqlite_->backend);
        load(*pg_->backend);
    }

    std::optional<std::string> uri_;
    std::unique_ptr<TestDb> sqlite_, pg_;
    std::filesystem::path dir_;
};

TEST_F(BackendsEqual, SampleCompany) {
    Load([](Backend& be) { CreateDemo(be, 0, 1); });
    const Step steps[] = {
        {.name = "RET1 traced", .process = "RET1", .debug = true},
        {.name = "RET2, one retro concept", .process = "RET2"},
        {.name = "RET1 again, appended: every add a duplicate", .process = "RET1", .append = true},
        {.name = "RET3 by occupation grouping", .process = "RET3", .debug = true},
        {.name = "RET4, teachers paid by subject or by hour", .process = "RET4", .debug = true, .payrollClass = "02"},
    };
    for (const Step& s : steps) RunOnBoth(s);
}

// A small synthetic company with the data an engine may treat its own way:
// codes and names carrying quotes, a missing seniority date (NULL), retired
// staff, an occupation grouping whose members have distinct occupations.
void LoadSmallCompany(Backend& be) {
    CreateDemo(be, 25, 42);
    be.begin();
    const std::string empCols =
        "TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE, F_ULT_SALAR, F_ANTIGUEDAD, CENTRO_COSTO, SUCURSAL, "
        "DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ZONA";
    be.execute("INSERT INTO EMP (EMPLEADO, " + empCols +
               ") SELECT 'O''B-1', TIPO_NOM, CLASE_NOM, '', "
               "'O''Brien Lopez', 'Sean', F_ULT_SALAR, F_ANTIGUEDAD, 'CC''1', SUCURSAL, DEPARTAMENTO, CARGO, "
               "PROYECTO, AREA, 'Bogota D''C', ZONA FROM EMP WHERE EMPLEADO = 'E00001'");
    be.execute(
        "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO, TPSALARIO) "
        "SELECT 'O''B-1', F_AUMENTO, SALARIO + 1234.5, TPSALARIO FROM HSL WHERE EMPLEADO = 'E00001'");
    be.execute(
        "INSERT INTO LIQ (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR) "
        "SELECT 'O''B-1', TIPO_NOM, CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR FROM LIQ WHERE EMPLEADO = 'E00001'");
    be.execute("UPDATE EMP SET F_ANTIGUEDAD = NULL WHERE EMPLEADO = 'E00002'");
    // Letters beyond ASCII, in names (the employee order) and in what a
    // novelty copies.
    be.execute("UPDATE EMP SET APELLIDO = 'Muñoz Peña', CIUDAD = 'Medellín' WHERE EMPLEADO = 'E00005'");
    be.execute("UPDATE EMP SET APELLIDO = 'Mu' || APELLIDO WHERE EMPLEADO = 'E00006'");
    be.execute("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E00004'");
    be.execute(
        "INSERT INTO OGR (AGRUPACION, DATO, OFICIO, EMPLEADO) "
        "SELECT 'PLANTA', 'UNICOS', 'U' || EMPLEADO, EMPLEADO FROM EMP");
    be.execute(
        "INSERT INTO PRT (PROCESO, DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, "
        "MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN) "
        "SELECT 'RET5', 'Por oficio', 'PLANTA', 'UNICOS', AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, MES_INI, "
        "PER_INI, ANO_FIN, MES_FIN, PER_FIN, 'R4' FROM PRT WHERE PROCESO = 'RET1'");
    be.commit();
}

// LIQ made a view whose rows the database refuses to give: on SQLite a view
// of a table that is gone, on PostgreSQL a view of a function that raises.
void RefuseStatementsOnLiq(Backend& be) {
    if (be.engine() == "sqlite") {
        be.execute("ALTER TABLE LIQ RENAME TO LIQ_GONE");
        be.execute("CREATE VIEW LIQ AS SELECT * FROM LIQ_GONE");
        be.execute("DROP TABLE LIQ_GONE");
        return;
    }
    be.execute("ALTER TABLE LIQ RENAME TO LIQ_ROWS");
    be.execute(
        "CREATE FUNCTION FRTGN_REFUSED_LIQ() RETURNS SETOF LIQ_ROWS LANGUAGE plpgsql AS "
        "'BEGIN RAISE EXCEPTION ''the rows of LIQ are refused''; END'");
    be.execute("CREATE VIEW LIQ AS SELECT * FROM FRTGN_REFUSED_LIQ()");
}

TEST_F(BackendsEqual, SmallCompanyWithDataEnginesMayTreatApart) {
    Load(LoadSmallCompany);
    const Step steps[] = {
        {.name = "RET1 traced", .process = "RET1", .debug = true},
        {.name = "RET5 by a grouping of distinct occupations", .process = "RET5", .debug = true},
        {.name = "RET2 dry run", .process = "RET2", .debug = true, .dryRun = true},
        {.name = "RET1 replaced for two employees",
         .process = "RET1",
         .debug = true,
         .replace = true,
         .employees = {"O'B-1", "E00002"}},
        {.name = "RET1 appended for everybody", .process = "RET1", .append = true},
        // A refused statement stops the run: its novelties go, its trace
        // stays (the engines' own texts of the refusal differ, and reach
        // stderr only).
        // (A missing table is refused before the run: the table is there,
        // and refuses the statements that read its rows.)
        {.name = "RET5 stopped by a refused statement",
         .process = "RET5",
         .debug = true,
         .replace = true,
         .exitCode = 1,
         .before = RefuseStatementsOnLiq},
    };
    for (const Step& s : steps) RunOnBoth(s);
}

// Without the bytes of a character cut short (a lead byte of UTF-8 not
// followed by all its continuation bytes).
std::string WholeCharacters(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t have = 1;
        while (have < len && i + have < s.size() && (static_cast<unsigned char>(s[i + have]) & 0xC0) == 0x80) ++have;
        if (have == len) out.append(s, i, len);
        i += have;
    }
    return out;
}

TEST_F(BackendsEqual, TextCutInsideACharacterByItsWidthIsStillAdded) {
    // 20 characters in a T20 column, 21 bytes: a record buffer of 20 bytes
    // cuts the last letter in two. The novelties must be added on both
    // engines all the same, with the same values but for that half letter.
    Load([](Backend& be) {
        CreateDemo(be, 8, 5);
        be.execute("UPDATE EMP SET CIUDAD = 'Ciudad Bolivar Anilá'");
    });
    RunRequest r = HeadlessRequest("RET1", dir_.string());
    r.debug = true;
    RunResult a = RunAndCollect(*sqlite_->backend, r);
    RunResult b = RunAndCollect(*pg_->backend, r);
    EXPECT_EQ(a.exitCode, 0) << a.error;
    EXPECT_EQ(b.exitCode, 0) << b.error;
    EXPECT_EQ(a.summary, b.summary);
    EXPECT_EQ(b.summary.find("not added"), std::string::npos) << b.summary;
    auto whole = [](std::vector<std::string> lines) {
        for (auto& l : lines) l = WholeCharacters(l);
        return lines;
    };
    ASSERT_GT(Count(*pg_->backend, "SELECT COUNT(*) FROM NVN"), 0);
    ExpectSameLines(whole(a.novelties), whole(b.novelties), "NVN rows", true);
    ExpectSameLines(whole(a.trace), whole(b.trace), "trace logs", true);
}

// Rows that tie in the procedure's orders come in the order they were added,
// on both engines, even after an update of the earlier one (which moves its
// row on PostgreSQL): an employee added later with the surname of E00007
// (and a code that sorts before it), and a grouping whose employees share
// two occupations.
void LoadTies(Backend& be) {
    CreateDemo(be, 25, 42);
    be.begin();
    be.execute(
        "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE, F_ULT_SALAR, F_ANTIGUEDAD, "
        "CENTRO_COSTO, SUCURSAL, DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ZONA) "
        "SELECT 'A-TIE', e.TIPO_NOM, e.CLASE_NOM, e.ESTADO, s.APELLIDO, 'Tie', e.F_ULT_SALAR, e.F_ANTIGUEDAD, "
        "e.CENTRO_COSTO, e.SUCURSAL, e.DEPARTAMENTO, e.CARGO, e.PROYECTO, e.AREA, e.CIUDAD, e.ZONA "
        "FROM EMP e, EMP s WHERE e.EMPLEADO = 'E00003' AND s.EMPLEADO = 'E00007'");
    be.execute(
        "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO, TPSALARIO) "
        "SELECT 'A-TIE', F_AUMENTO, SALARIO + 77, TPSALARIO FROM HSL WHERE EMPLEADO = 'E00003'");
    be.execute(
        "INSERT INTO LIQ (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR) "
        "SELECT 'A-TIE', TIPO_NOM, CLASE_NOM, CONCEPTO, F_PAGO, HORAS, VALOR FROM LIQ WHERE EMPLEADO = 'E00003'");
    // the surname changed and changed back: a new row version on PostgreSQL
    be.execute("UPDATE EMP SET APELLIDO = 'Z' || APELLIDO WHERE EMPLEADO = 'E00007'");
    be.execute("UPDATE EMP SET APELLIDO = substr(APELLIDO, 2) WHERE EMPLEADO = 'E00007'");
    // occupations alternating by the code's last digit, added in descending
    // code order
    be.execute(
        "INSERT INTO OGR (AGRUPACION, DATO, OFICIO, EMPLEADO) SELECT 'PLANTA', 'COMPARTEN', "
        "CASE WHEN substr(EMPLEADO, 6, 1) IN ('1', '3', '5', '7', '9') THEN 'OF-A' ELSE 'OF-B' END, EMPLEADO "
        "FROM EMP ORDER BY EMPLEADO DESC");
    be.execute("UPDATE OGR SET OFICIO = 'X' WHERE DATO = 'COMPARTEN' AND EMPLEADO IN ('E00021', 'E00004')");
    be.execute(
        "UPDATE OGR SET OFICIO = CASE WHEN EMPLEADO = 'E00021' THEN 'OF-A' ELSE 'OF-B' END "
        "WHERE DATO = 'COMPARTEN' AND OFICIO = 'X'");
    be.execute(
        "INSERT INTO PRT (PROCESO, DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, "
        "MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN) "
        "SELECT 'RET6', 'Oficios compartidos', 'PLANTA', 'COMPARTEN', AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, "
        "MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN, 'R6' FROM PRT WHERE PROCESO = 'RET1'");
    be.commit();
}

TEST_F(BackendsEqual, TiesComeInTheOrderRowsWereAdded) {
    Load(LoadTies);
    for (Backend* be : {sqlite_->backend.get(), pg_->backend.get()}) {
        SCOPED_TRACE(be->engine());
        // the procedure's statements, as it writes them
        auto codes = [&](const std::string& sql) {
            std::vector<std::string> out;
            auto c = be->query(sql);
            std::vector<Cell> row;
            size_t k = 0;
            while (k < c->columns().size() && c->columns()[k] != "EMPLEADO") ++k;
            while (c->next(row)) out.push_back(row[k].s);
            return out;
        };
        const auto surname = codes(
            " SELECT * FROM EMP  WHERE  EMP.APELLIDO = (SELECT APELLIDO FROM EMP WHERE "
            "EMPLEADO = 'A-TIE') ORDER BY EMP.APELLIDO");
        EXPECT_EQ(surname, (std::vector<std::string>{"E00007", "A-TIE"}));
        const auto occupations = codes(
            " SELECT * FROM OGR  WHERE  OGR.AGRUPACION = 'PLANTA' And  OGR.DATO = "
            "'COMPARTEN' ORDER BY OGR.OFICIO");
        ASSERT_GT(occupations.size(), 20u);
        // OF-A then OF-B, each in the order added: codes descending
        auto firstB = std::find(occupations.begin(), occupations.end(), "H00006");
        ASSERT_NE(firstB, occupations.end());
        EXPECT_TRUE(std::is_sorted(occupations.begin(), firstB, std::greater<>()))
            << ::testing::PrintToString(occupations);
        EXPECT_TRUE(std::is_sorted(firstB, occupations.end() - 1, std::greater<>()))
            << ::testing::PrintToString(occupations);
        EXPECT_EQ(occupations.back(), "A-TIE");
    }
    const Step steps[] = {
        {.name = "RET1 traced: two employees of one surname", .process = "RET1", .debug = true},
        {.name = "RET6 traced: shared occupations", .process = "RET6", .debug = true},
    };
    for (const Step& s : steps) RunOnBoth(s);
}

}  // namespace
}  // namespace frtgn::test
