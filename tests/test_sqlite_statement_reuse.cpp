// The SQLite backend keeps compiled statements and reuses them: statement
// texts by their shape (string literals after FROM bound as parameters),
// statements with "?" by their text, adds by table and columns. These tests
// hold the reuse to what compiling every text afresh gives: the same rows
// and columns, the same refusals with the same words, refusals after a
// change of the schema at the moment the statement is handed over, and
// cursors of one text read side by side.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace {

using frtgn::Backend;
using frtgn::Cell;
using frtgn::DatabaseError;
namespace fs = std::filesystem;

class SqliteStatementReuse : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::path(::testing::TempDir()) / "frtgn-reuse-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "reuse.db").string();
        be_ = frtgn::openSqlite(path_, false);
        be_->createSchema();
        for (const char* emp : {"E1", "E2", "O'Brien"}) {
            std::vector<std::string> cols{"EMPLEADO", "APELLIDO", "F_ULT_SALAR"};
            std::vector<Cell> vals{Cell::text(emp), Cell::text(std::string("Surname of ") + emp), Cell::date(80000)};
            be_->insert("EMP", cols, vals);
        }
    }
    void TearDown() override {
        be_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Columns and rows of a statement through the backend, as text.
    std::vector<std::string> ViaBackend(const std::string& sql) {
        auto c = be_->query(sql);
        std::vector<std::string> out;
        std::string head;
        for (const auto& name : c->columns()) head += name + "|";
        out.push_back(head);
        std::vector<Cell> row;
        while (c->next(row)) {
            std::string line;
            for (const auto& cell : row) line += (cell.isNull() ? "NULL" : cell.asText()) + "|";
            out.push_back(line);
        }
        return out;
    }

    // The same through a connection of its own that compiles the text as it
    // stands; dates come back as the yyyymmdd the file holds, so only
    // statements without date columns are compared with it.
    std::vector<std::string> Fresh(const std::string& sql, std::string* error = nullptr) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(path_.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        std::vector<std::string> out;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            if (error) *error = sqlite3_errmsg(h);
            sqlite3_close(h);
            return out;
        }
        std::string head;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            std::string n = sqlite3_column_name(st, i);
            for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            head += n + "|";
        }
        out.push_back(head);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                line += (t ? reinterpret_cast<const char*>(t) : "NULL") + std::string("|");
            }
            out.push_back(line);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }

    uint64_t Count(const std::string& kind) {
        for (const auto& [k, n] : be_->statementCounts())
            if (k == kind) return n;
        return 0;
    }

    fs::path dir_;
    std::string path_;
    std::unique_ptr<Backend> be_;
};

TEST_F(SqliteStatementReuse, TextsGiveWhatAFreshCompilationGives) {
    const char* texts[] = {
        " SELECT EMPLEADO, APELLIDO FROM EMP  WHERE  EMP.EMPLEADO = 'E1' ORDER BY EMP.APELLIDO",
        " SELECT EMPLEADO, APELLIDO FROM EMP  WHERE  EMP.EMPLEADO = 'E2' ORDER BY EMP.APELLIDO",
        // a quote doubled inside the literal
        "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = 'O''Brien'",
        // trailing blanks of a literal are ignored by the RTRIM comparison, bound or not
        "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = 'E1   '",
        // literals before FROM name result columns and stay as they are
        "SELECT 'x' , EMPLEADO || '-' FROM EMP WHERE EMPLEADO > 'E1' ORDER BY 2",
        // a blob literal is not a text
        "SELECT COUNT(*) FROM EMP WHERE CAST(EMPLEADO AS BLOB) = x'4531'",
        // a double-quoted name, a question mark and a colon inside a literal
        "SELECT \"EMPLEADO\" FROM EMP WHERE APELLIDO <> 'what? :x @y' AND EMPLEADO IN ('E1', 'E2')",
        // a subquery with literals of its own
        "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = (SELECT MAX(EMPLEADO) FROM EMP WHERE EMPLEADO < 'F')",
        // texts the shape scan leaves alone: comments, several statements
        "SELECT EMPLEADO FROM EMP -- a comment\n WHERE EMPLEADO = 'E1'",
        "SELECT EMPLEADO FROM EMP /* a comment */ WHERE EMPLEADO = 'E2'",
        "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = 'E1'; SELECT 1",
    };
    for (const char* sql : texts) {
        SCOPED_TRACE(sql);
        std::vector<std::string> fresh = Fresh(sql);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(ViaBackend(sql), fresh);
        // and again, now from the kept statement
        EXPECT_EQ(ViaBackend(sql), fresh);
    }
}

TEST_F(SqliteStatementReuse, TextsOfOneShapeAreCompiledOnce) {
    ViaBackend("SELECT APELLIDO FROM EMP WHERE EMPLEADO = 'E1'");
    const uint64_t compiled = Count("compiled"), queries = Count("query");
    EXPECT_EQ(ViaBackend("SELECT APELLIDO FROM EMP WHERE EMPLEADO = 'E2'")[1], "Surname of E2|");
    EXPECT_EQ(ViaBackend("SELECT APELLIDO FROM EMP WHERE EMPLEADO = 'O''Brien'")[1], "Surname of O'Brien|");
    EXPECT_EQ(Count("compiled"), compiled);
    EXPECT_EQ(Count("query"), queries + 2);
    // adds of one table and column list, and bound statements, likewise
    std::vector<std::string> cols{"CLAVE", "VALOR"};
    for (int i = 0; i < 3; ++i) {
        std::vector<Cell> v{Cell::text("K" + std::to_string(i)), Cell::text("V")};
        be_->insert("CFG", cols, v);
    }
    const uint64_t afterAdds = Count("compiled");
    std::vector<Cell> v{Cell::text("K9"), Cell::text("V")};
    be_->insert("CFG", cols, v);
    Cell p[] = {Cell::text("K9")};
    std::vector<Cell> row;
    EXPECT_TRUE(be_->query("SELECT VALOR FROM CFG WHERE CLAVE = ?", p)->next(row));
    EXPECT_TRUE(be_->query("SELECT VALOR FROM CFG WHERE CLAVE = ?", p)->next(row));
    EXPECT_EQ(Count("compiled"), afterAdds + 1);
}

TEST_F(SqliteStatementReuse, RefusalsSayWhatTheDatabaseSaysOfTheTextAsWritten) {
    const char* texts[] = {
        "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = 'E1' 'E2'",
        "SELECT NOSUCH FROM EMP WHERE EMPLEADO = 'E1'",
        "SELECT EMPLEADO FROM NOSUCH WHERE EMPLEADO = 'E1'",
    };
    for (const char* sql : texts) {
        SCOPED_TRACE(sql);
        std::string expected;
        Fresh(sql, &expected);
        ASSERT_FALSE(expected.empty());
        for (int i = 0; i < 2; ++i) {
            try {
                be_->query(sql);
                ADD_FAILURE() << "the statement was not refused";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
}

TEST_F(SqliteStatementReuse, AChangeOfTheSchemaIsSeenWhenTheStatementIsHandedOver) {
    const std::string sql = " SELECT * FROM OGR  WHERE  OGR.AGRUPACION = 'PLANTA' ORDER BY OGR.OFICIO";
    std::vector<Cell> row;
    EXPECT_FALSE(be_->query(sql)->next(row));
    be_->execute("DROP TABLE OGR");
    EXPECT_THROW(be_->query(sql), DatabaseError);
    // the table back with other columns: "SELECT *" gives the new ones
    be_->execute("CREATE TABLE OGR (AGRUPACION TEXT COLLATE RTRIM, OFICIO TEXT, EXTRA TEXT)");
    be_->execute("INSERT INTO OGR VALUES ('PLANTA', 'O1', 'x')");
    {
        auto c = be_->query(sql);
        EXPECT_EQ(c->columns(), (std::vector<std::string>{"AGRUPACION", "OFICIO", "EXTRA"}));
        ASSERT_TRUE(c->next(row));
        EXPECT_EQ(row[2].asText(), "x");
    }
    // a kept add of a dropped table is refused too
    std::vector<std::string> cols{"CLAVE", "VALOR"};
    std::vector<Cell> v{Cell::text("K"), Cell::text("V")};
    be_->insert("CFG", cols, v);
    be_->execute("DROP TABLE CFG");
    EXPECT_THROW(be_->insert("CFG", cols, v), DatabaseError);
}

TEST_F(SqliteStatementReuse, CursorsOfOneTextReadSideBySide) {
    const std::string sql = "SELECT EMPLEADO FROM EMP WHERE EMPLEADO >= 'E1' ORDER BY EMPLEADO";
    auto a = be_->query(sql);
    std::vector<Cell> ra, rb;
    ASSERT_TRUE(a->next(ra));
    auto b = be_->query("SELECT EMPLEADO FROM EMP WHERE EMPLEADO >= 'E2' ORDER BY EMPLEADO");
    ASSERT_TRUE(b->next(rb));
    EXPECT_EQ(ra[0].asText(), "E1");
    EXPECT_EQ(rb[0].asText(), "E2");
    ASSERT_TRUE(a->next(ra));
    EXPECT_EQ(ra[0].asText(), "E2");
    ASSERT_TRUE(b->next(rb));
    EXPECT_EQ(rb[0].asText(), "O'Brien");
    b.reset();
    // the kept statement is free again and starts from the first row
    auto c = be_->query(sql);
    ASSERT_TRUE(c->next(rb));
    EXPECT_EQ(rb[0].asText(), "E1");
    ASSERT_TRUE(a->next(ra));
    EXPECT_EQ(ra[0].asText(), "O'Brien");
    EXPECT_FALSE(a->next(ra));
}

}  // namespace
