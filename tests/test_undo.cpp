// frtgn undo: a run's novelties taken back out of NVN in one transaction,
// exactly those the run wrote, and the run marked "undone"; refused, with
// nothing deleted, where the run wrote none it still owns.
#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

Result Undo(const Company& c, const TempDir& dir, const std::string& run) {
    return Frtgn({"undo", "--db", c.path, "--run", run}, dir.path());
}

std::vector<std::string> Statuses(Company& c) {
    Sql s(c.path);
    return s.Rows("SELECT ESTADO FROM RUN ORDER BY ID");
}

TEST(Undo, DeletesTheRunsNoveltiesAndMarksItUndone) {
    TempDir dir;
    Company c(dir);
    c.Exec(
        "INSERT INTO NVN (CONSECUTIVO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, EMPLEADO, CONCEPTO, VALOR, "
        "OPERACION) VALUES (1, '01', '01', '2024', '04', '01', 'XX', 'E1', 'H001', 5, ' ')");
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    ASSERT_EQ(c.Count("NVN"), 5);
    Result r = Undo(c, dir, "1");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "undone: run 1, 4 novelties deleted, value 54000, hours 0\n");
    // a novelty of another origin with the same number stays
    EXPECT_EQ(c.Novelties(), std::vector<std::string>{"1|E1|H001|5"});
    EXPECT_EQ(Statuses(c), std::vector<std::string>{"undone"});
    // the run's novelties stay listed in the register
    Result list = Frtgn({"novelties", "--db", c.path, "--run", "1", "--format", "csv"}, dir.path());
    EXPECT_EQ(Lines(list.out).size(), 5u) << list.all();
    // the period can be run again without --replace
    Result again = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(again.status, 0) << again.all();
    EXPECT_EQ(c.Count("NVN"), 5);
}

TEST(Undo, TakesOutOnlyItsOwnNoveltiesOfThePeriod) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    // novelties of the same period and origin added afterwards by another program
    for (const char* row : {"3, 'E2', 'H001', 10000", "4, 'E2', 'H002', 20000"})
        c.Exec(std::string("INSERT INTO NVN (CONSECUTIVO, EMPLEADO, CONCEPTO, VALOR, TIPO_NOM, CLASE_NOM, ANO, MES, "
                           "PERIODO, ORIGEN, OPERACION) VALUES (") +
               row + ", '01', '01', '2024', '04', '01', 'RT', '')");
    ASSERT_EQ(c.Count("NVN"), 4);
    Result r = Undo(c, dir, "1");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"3|E2|H001|10000", "4|E2|H002|20000"}));
}

// The run's numbers one after the other go by their range, unless another
// program's novelty sits between them (numbered 2.5): it stays. A novelty
// another program rewrote with the same values in other forms (a date as
// ISO text) is still the run's.
TEST(Undo, LeavesANoveltyNumberedBetweenTheRunsOwn) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    ASSERT_EQ(c.Count("NVN"), 4);
    c.Exec(
        "UPDATE NVN SET F_INICIAL = substr(F_INICIAL, 1, 4) || '-' || substr(F_INICIAL, 5, 2) || '-' || "
        "substr(F_INICIAL, 7, 2), EMPLEADO = EMPLEADO || '  ' WHERE CONSECUTIVO = 1");
    c.Exec(
        "INSERT INTO NVN (CONSECUTIVO, EMPLEADO, CONCEPTO, VALOR, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, "
        "OPERACION) VALUES (2.5, 'E9', 'H001', 7, '01', '01', '2024', '04', '01', 'RT', '')");
    Result r = Undo(c, dir, "1");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "undone: run 1, 4 novelties deleted, value 54000, hours 0\n");
    EXPECT_EQ(Sql(c.path).Rows("SELECT CONSECUTIVO || ' ' || EMPLEADO FROM NVN"), std::vector<std::string>{"2.5 E9"});
}

TEST(Undo, IsRefusedWithNothingDeletedWhereTheRunOwnsNoNovelties) {
    TempDir dir;
    Company c(dir);
    const Args run = RunArgs(c.path, "RET1", {"--headless"});
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run"}), dir.path()).status, 0);  // run 1
    ASSERT_EQ(Frtgn(run, dir.path()).status, 0);                                                   // run 2
    Args replace = run;
    replace.push_back("--replace");
    ASSERT_EQ(Frtgn(replace, dir.path()).status, 0);  // run 3 replaces run 2's novelties
    struct Case {
        std::string run;
        std::string message;
    } cases[] = {
        {"1", "frtgn: run 1 is a dry run: it wrote no novelties to undo\n"},
        {"2", "frtgn: run 2's novelties were replaced by run 3: undo run 3 first\n"},
        {"9", "frtgn: there is no run 9 in the register (see frtgn runs)\n"},
    };
    for (const auto& k : cases) {
        Result r = Undo(c, dir, k.run);
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_EQ(r.err, k.message);
        EXPECT_EQ(c.Count("NVN"), 4);
    }
    // a novelty changed or deleted since the run wrote it
    c.Exec("UPDATE NVN SET VALOR = 9999 WHERE CONSECUTIVO = 2");
    Result changed = Undo(c, dir, "3");
    EXPECT_EQ(changed.status, 2);
    EXPECT_EQ(changed.err,
              "frtgn: run 3's novelties changed since it wrote them (1 of 4; novelty 2 (employee E1, concept H002) "
              "now has value 9,999 and hours 0 (the run wrote 16,000 and 0)): nothing was undone\n");
    c.Exec("DELETE FROM NVN WHERE CONSECUTIVO = 2");
    Result gone = Undo(c, dir, "3");
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("novelty 2 (employee E1, concept H002) is no longer among the payroll's novelties"), std::string::npos)
        << gone.err;
    EXPECT_EQ(c.Count("NVN"), 3);
    c.Exec(
        "INSERT INTO NVN (CONSECUTIVO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, EMPLEADO, CONCEPTO, VALOR, "
        "OPERACION, F_INICIAL, F_FINAL) VALUES (2, '01', '01', '2024', '04', '01', 'RT', 'E1', 'H002', 16000, '', "
        "20240401, 20240430)");
    EXPECT_EQ(Undo(c, dir, "3").status, 0);
    Result twice = Undo(c, dir, "3");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err, "frtgn: run 3 is already undone\n");
    EXPECT_EQ(Statuses(c), (std::vector<std::string>{"dry run", "completed", "undone"}));
}

// The run's novelties are matched to NVN by number, from its first one on:
// its first and last gone from NVN, and another period's novelty of the
// first number, are each told apart; nothing is deleted.
TEST(Undo, TellsTheFirstAndLastNoveltyGoneWhateverElseHoldsTheirNumbers) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    ASSERT_EQ(c.Count("NVN"), 4);
    c.Exec("DELETE FROM NVN WHERE CONSECUTIVO IN (1, 4)");
    c.Exec(
        "INSERT INTO NVN (CONSECUTIVO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, EMPLEADO, CONCEPTO, VALOR, "
        "OPERACION) VALUES (1, '01', '01', '2024', '03', '01', 'RT', 'E1', 'H001', 5, ' ')");
    Result r = Undo(c, dir, "1");
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_NE(r.err.find("(2 of 4; novelty 1 (employee E1, concept H001) is no longer"), std::string::npos) << r.err;
    EXPECT_EQ(c.Count("NVN"), 3);
    EXPECT_EQ(Statuses(c), std::vector<std::string>{"completed"});
}

TEST(Undo, SampleCompanyRunComesOutWhole) {
    TempDir dir;
    const std::string db = dir / "demo.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
    Args run{"run", "--db",   db,     "--process", "RET1", "--payroll-type", "01", "--payroll-class",
             "01",  "--year", "2024", "--month",   "04",   "--period",       "01", "--headless"};
    Result r = Frtgn(run, dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    Result u = Frtgn({"undo", "--db", db, "--run", "1"}, dir.path());
    ASSERT_EQ(u.status, 0) << u.all();
    // "completed: N novelties, value V, hours H" -> "undone: run 1, N novelties deleted, value V, hours H"
    std::string expected = r.out;
    expected.replace(0, std::string("completed: ").size(), "undone: run 1, ");
    expected.replace(expected.find(" novelties,"), std::string(" novelties,").size(), " novelties deleted,");
    EXPECT_EQ(u.out, expected);
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
}

}  // namespace
}  // namespace frtgn::clitest

namespace frtgn::clitest {
namespace {

// A database whose register was made by an earlier version (no origin and
// options in its runs, no novelties table): the run is refused naming what
// is missing, init adds it and keeps the register's rows.
TEST(RegisterUpgrade, InitAddsTheRegistersNewColumnsAndTable) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run"}), dir.path()).status, 0);
    c.Exec("ALTER TABLE RUN DROP COLUMN OPCIONES");
    c.Exec("ALTER TABLE RUN DROP COLUMN ORIGEN");
    Result refused = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(refused.status, 2) << refused.all();
    EXPECT_NE(refused.err.find("no column ORIGEN"), std::string::npos) << refused.err;
    EXPECT_EQ(c.Count("NVN"), 0);
    c.Exec("DROP TABLE RNV");
    ASSERT_EQ(Frtgn({"init", "--db", c.path}, dir.path()).status, 0);
    ASSERT_EQ(Frtgn({"init", "--db", c.path}, dir.path()).status, 0);  // twice: nothing more to add
    Result run = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(run.status, 0) << run.all();
    Sql s(c.path);
    EXPECT_EQ(s.Rows("SELECT ID, ESTADO, ORIGEN, OPCIONES FROM RUN ORDER BY ID"),
              (std::vector<std::string>{"1|dry run||", "2|completed|RT|"}));
    EXPECT_EQ(s.Count("RNV"), 4);
}

}  // namespace
}  // namespace frtgn::clitest
