// Rows handed to the SQLite backend for later (trace lines) are added in
// batches: in the order they were handed over, seen by any statement that
// names their table, a refused one dropped without the rest of its batch,
// gone with a rollback, and counted one add each as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/backend.h"

namespace frtgn {
namespace {

std::vector<std::string> RowsOf(Backend& be, const std::string& sql) {
    std::vector<std::string> out;
    auto c = be.query(sql);
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(row[0].asText() + "=" + row[1].asText());
    return out;
}

uint64_t Adds(const Backend& be) {
    for (const auto& [kind, n] : be.statementCounts())
        if (kind == "insert") return n;
    return 0;
}

TEST(SqliteLaterRows, BatchesKeepOrderDropOnlyTheRefusedRowAndRollBack) {
    auto be = openSqlite(":memory:", false);
    be->execute("CREATE TABLE LATER_T (K INTEGER UNIQUE, V TEXT)");
    be->begin();
    const std::vector<std::string> cols{"K", "V"};
    std::vector<std::string> want;
    const uint64_t addsBefore = Adds(*be);
    for (int i = 0; i < 250; ++i) {
        const int key = i == 150 ? 7 : i;  // a duplicate of row 7: refused, and only it
        Cell v[] = {Cell::integer(key), Cell::text("v" + std::to_string(i))};
        be->insertLater("LATER_T", cols, v, true);
        if (i != 150) want.push_back(std::to_string(key) + "=v" + std::to_string(i));
    }
    EXPECT_EQ(Adds(*be) - addsBefore, 250u);
    // rows not yet sent are seen by a statement naming the table, whatever its case
    EXPECT_EQ(RowsOf(*be, "select K, V from later_t order by rowid"), want);
    Cell last[] = {Cell::integer(1000), Cell::text("last")};
    be->insertLater("LATER_T", cols, last, true);
    be->rollback();
    EXPECT_TRUE(RowsOf(*be, "SELECT K, V FROM LATER_T").empty());

    // a commit sends what waits
    be->begin();
    be->insertLater("LATER_T", cols, last, true);
    be->commit();
    EXPECT_EQ(RowsOf(*be, "SELECT K, V FROM LATER_T"), std::vector<std::string>{"1000=last"});
}

// Rows whose refusal the caller must hear of (the register of a run's
// novelties) wait in a batch of their own beside the trace lines: a refused
// one stops the statement that sends the batch with an error naming the
// table (not a DatabaseError: that statement was not refused), and the
// batch's other rows are added.
TEST(SqliteLaterRows, ARefusedRowThatMustBeHeardOfStopsTheStatementThatSendsIt) {
    auto be = openSqlite(":memory:", false);
    be->execute("CREATE TABLE LATER_T (K INTEGER UNIQUE, V TEXT)");
    be->execute("CREATE TABLE LATER_U (K INTEGER, V TEXT)");
    const std::vector<std::string> cols{"K", "V"};
    be->begin();
    for (int i = 0; i < 5; ++i) {
        Cell t[] = {Cell::integer(i == 3 ? 1 : i), Cell::text("t")};
        be->insertLater("LATER_T", cols, t);
        Cell u[] = {Cell::integer(i), Cell::text("u")};
        be->insertLater("LATER_U", cols, u, true);  // between them: each table keeps its batch
    }
    try {
        RowsOf(*be, "SELECT K, V FROM LATER_T");
        ADD_FAILURE() << "the refused row went unheard";
    } catch (const DatabaseError&) {
        ADD_FAILURE() << "the statement that sent the batch was not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the add of a row to LATER_T was refused"), std::string::npos) << e.what();
    }
    EXPECT_EQ(RowsOf(*be, "SELECT K, V FROM LATER_T ORDER BY rowid"),
              (std::vector<std::string>{"0=t", "1=t", "2=t", "4=t"}));
    EXPECT_EQ(RowsOf(*be, "SELECT COUNT(*), 0 FROM LATER_U"), std::vector<std::string>{"5=0"});
    be->rollback();
}

// Whether a statement names the table of the waiting rows is worked out once
// per statement shape and table: a shape first met while rows of another
// table waited, or none, still sees the rows of its own table later, and a
// table named only inside a sub-statement counts too.
TEST(SqliteLaterRows, AShapeSeenBeforeStillSeesTheRowsOfItsTable) {
    auto be = openSqlite(":memory:", false);
    be->execute("CREATE TABLE LATER_T (K INTEGER, V TEXT)");
    be->execute("CREATE TABLE LATER_U (K INTEGER, V TEXT)");
    be->execute("INSERT INTO LATER_U VALUES (1, 'x')");
    const std::vector<std::string> cols{"K", "V"};
    const std::string shapeOfT = "SELECT K, V FROM LATER_T WHERE V = ";
    const std::string shapeOfU = "SELECT K, V FROM LATER_U WHERE K IN (SELECT K FROM later_t) AND V = ";
    be->begin();
    EXPECT_TRUE(RowsOf(*be, shapeOfT + "'x'").empty());
    EXPECT_TRUE(RowsOf(*be, shapeOfU + "'x'").empty());
    Cell u[] = {Cell::integer(2), Cell::text("y")};
    be->insertLater("LATER_U", cols, u, true);
    EXPECT_TRUE(RowsOf(*be, shapeOfT + "'y'").empty());
    Cell t[] = {Cell::integer(1), Cell::text("x")};
    be->insertLater("LATER_T", cols, t, true);
    EXPECT_EQ(RowsOf(*be, shapeOfT + "'x'"), std::vector<std::string>{"1=x"});
    be->insertLater("LATER_T", cols, u, true);
    EXPECT_EQ(RowsOf(*be, shapeOfU + "'y'"), std::vector<std::string>{"2=y"});
    be->rollback();
}

}  // namespace
}  // namespace frtgn
