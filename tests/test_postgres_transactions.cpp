// Tests of the PostgreSQL backend against a live server: transactions that
// survive refused statements, adds that travel with later statements or go
// by COPY, rollback, counts, and a lost connection. Without FRTGN_PG_URI
// they are skipped (postgres_backend_fixture.h); each works in a schema of
// its own.
#include "postgres_backend_fixture.h"

namespace frtgn {
namespace {

// ---- transactions ----

TEST_F(PostgresBackend, RefusedStatementsLeaveTheTransactionUsable) {
    AddTraceLines(*db_, 600);
    std::vector<std::string> cols{"CLAVE", "VALOR"};
    db_->begin();
    std::vector<Cell> first{Cell::text("A"), Cell::text("1")};
    db_->insert("CFG", cols, first);
    auto open_cursor = db_->query("SELECT ID FROM RRU ORDER BY ID");
    std::vector<Cell> row;
    ASSERT_TRUE(open_cursor->next(row));

    struct Case {
        std::string sql;
        std::string state;
    };
    const Case refused[] = {
        {"INSERT INTO NO_SUCH_TABLE VALUES (1)", "42P01"},
        {"SELEC 1", "42601"},
        {"UPDATE CFG SET NO_SUCH_COLUMN = 1", "42703"},
        {"INSERT INTO CFG (CLAVE) VALUES ('" + std::string(41, 'x') + "')", "22001"},
        {"INSERT INTO CFG (CLAVE) VALUES (NULL)", "23502"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.sql);
        try {
            db_->execute(c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.state), std::string::npos) << e.what();
            EXPECT_NE(e.code(), 0);
            EXPECT_FALSE(e.detail().empty());
        }
        EXPECT_TRUE(db_->inTransaction());
    }
    EXPECT_THROW(db_->query("SELECT NO_SUCH_COLUMN FROM CFG"), DatabaseError);

    // A statement failing while its rows are read (the 700th divides by 0).
    auto failing = db_->query("SELECT 10 / (700 - N) AS Q FROM generate_series(1, 1000) AS N");
    int read = 0;
    EXPECT_THROW(
        {
            while (failing->next(row)) ++read;
        },
        DatabaseError);
    EXPECT_EQ(read, 500);  // the first batch came before the failure
    EXPECT_FALSE(failing->next(row));

    std::vector<Cell> second{Cell::text("B"), Cell::text("2")};
    db_->insert("CFG", cols, second);
    int n = 1;
    while (open_cursor->next(row)) ++n;
    EXPECT_EQ(n, 600);
    db_->commit();

    auto other = open();
    Rows kept = Select(*other, "SELECT CLAVE FROM CFG ORDER BY CLAVE");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][0].s, "A");
    EXPECT_EQ(kept[1][0].s, "B");
}

TEST_F(PostgresBackend, DuplicateNoveltyIsRefusedAndTheOthersCommit) {
    const auto cols = NvnColumns();
    for (bool inRun : {true, false}) {
        SCOPED_TRACE(inRun ? "in the run's transaction" : "outside a transaction");
        db_->execute("DELETE FROM NVN");
        if (inRun) db_->begin();
        db_->insert("NVN", cols, Novelty(1, "E1"));
        db_->insert("NVN", cols, Novelty(2, "E1"));
        try {
            db_->insert("NVN", cols, Novelty(1, "E2"));
            ADD_FAILURE() << "the second add of novelty 1 was accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), kDuplicateKeyCode);
            EXPECT_STREQ(e.what(), kDuplicateKeyText);
            EXPECT_NE(e.detail().find("nvn_novedad"), std::string::npos) << e.detail();
        }
        db_->insert("NVN", cols, Novelty(3, "E2"));
        if (inRun) db_->commit();

        auto other = open();
        Rows r = Select(*other, "SELECT CONSECUTIVO, EMPLEADO, F_FINAL FROM NVN ORDER BY CONSECUTIVO");
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0][1].s, "E1");
        EXPECT_EQ(r[2][0].d, 3.0);
        EXPECT_EQ(r[2][2].i, DayNumber(2024, 3, 15));
    }
}

// In the run's transaction an add whose key no row holds travels with a
// later statement. Keys are compared as the server compares them, within the
// stretch of the key's leading values, so every add the key refuses is still
// refused at once, whichever rows came before the run or in it; a refusal
// for another reason, found only later, stops the statement it travelled
// with rather than pass for a refused read.
TEST_F(PostgresBackend, NoveltyAddsTheKeyRefusesAreRefusedAtOnce) {
    const auto cols = NvnColumns();
    db_->insert("NVN", cols, Novelty(5, "BEFORE"));
    auto otherType = Novelty(5, "E1");
    otherType[1] = Cell::text("02");
    struct Case {
        const char* what;
        std::vector<Cell> row;
        bool refused;
    };
    const Case cases[] = {
        {"a new key", Novelty(1, "E1"), false},
        {"the key of a row added before the run", Novelty(5, "E1"), true},
        {"the same number in another payroll type", otherType, false},
        {"zero", Novelty(0, "E1"), false},
        {"minus zero, which the server holds equal to zero", Novelty(-0.0, "E1"), true},
        {"the key of an add of this run not yet sent", Novelty(1, "E2"), true},
        {"a number between two", Novelty(1.5, "E2"), false},
    };
    db_->begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db_->insert("NVN", cols, c.row);
            EXPECT_FALSE(c.refused) << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.code(), kDuplicateKeyCode);
            EXPECT_STREQ(e.what(), kDuplicateKeyText);
        }
    }
    db_->commit();
    std::string kept;
    for (const auto& r : Select(*open(), "SELECT EMPLEADO FROM NVN ORDER BY TIPO_NOM, CONSECUTIVO")) kept += r[0].s + " ";
    EXPECT_EQ(kept, "E1 E1 E2 BEFORE E1 ");

    db_->execute("ALTER TABLE NVN ADD CONSTRAINT NVN_SMALL CHECK (CONSECUTIVO < 100)");
    db_->begin();
    db_->insert("NVN", cols, Novelty(200, "E3"));
    db_->insert("NVN", cols, Novelty(7, "E3"));
    try {
        Count(*db_, "SELECT COUNT(*) FROM VLD");
        ADD_FAILURE() << "the refused add went unnoticed";
    } catch (const DatabaseError& e) {
        ADD_FAILURE() << "the add's refusal passed for the read's: " << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the add of a row to NVN was refused"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nvn_small"), std::string::npos) << e.what();
    }
    db_->rollback();
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM NVN WHERE EMPLEADO = 'E3'"), 0);
}

// Many adds waiting go by COPY, a COPY a table; a batch the server refuses
// is sent again a row at a time: an ignorable refusal (a trace line) drops
// that row alone, every other row is kept in its order, and one that may not
// be ignored stops the statement it travelled with (here the commit).
TEST_F(PostgresBackend, WaitingAddsGoByCopyAndARefusedBatchLosesOnlyTheRefusedRow) {
    const auto cols = NvnColumns();
    const std::vector<std::string> trace{"RUN_ID", "TEXTO"};
    const std::vector<std::string> cfg{"CLAVE", "VALOR"};
    for (bool refusedMayBeIgnored : {true, false}) {
        SCOPED_TRACE(refusedMayBeIgnored ? "a trace line refused" : "an add that may not be refused");
        db_->execute("DELETE FROM RRU");
        db_->execute("DELETE FROM NVN");
        db_->begin();
        for (int i = 1; i <= 150; ++i) {
            db_->insertLater("RRU", trace, std::vector<Cell>{Cell::integer(3), Cell::text("line " + std::to_string(i))},
                             true);
            db_->insert("NVN", cols, Novelty(i, "E" + std::to_string(i)));
            if (i != 70) continue;
            if (refusedMayBeIgnored)
                db_->insertLater("RRU", trace, std::vector<Cell>{Cell::integer(3), Cell::text(std::string(1600, 'x'))},
                                 true);
            else
                db_->insertLater("CFG", cfg, std::vector<Cell>{Cell::text(std::string(41, 'k')), Cell::text("v")});
        }
        if (!refusedMayBeIgnored) {
            try {
                db_->commit();
                ADD_FAILURE() << "the refused add went unnoticed";
            } catch (const DatabaseError& e) {
                ADD_FAILURE() << "reported as the commit's refusal: " << e.what();
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("the add of a row to CFG was refused"), std::string::npos)
                    << e.what();
            }
            db_->rollback();
            EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM RRU"), 0);
            continue;
        }
        const auto copies = [&] {
            for (const auto& [kind, n] : db_->statementCounts())
                if (kind == "copy") return n;
            return uint64_t{0};
        };
        const uint64_t before = copies();
        db_->commit();
        EXPECT_EQ(copies() - before, 1u);  // RRU's, refused: then every row alone
        Rows lines = Select(*open(), "SELECT TEXTO FROM RRU ORDER BY ID");
        ASSERT_EQ(lines.size(), 150u);
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i][0].s, "line " + std::to_string(i + 1));
        EXPECT_EQ(Count(*open(), "SELECT COUNT(*) FROM NVN"), 150);
    }
}

// In the run's transaction reads and adds run without a savepoint each,
// trace lines and other late adds travel with the next statement: a refused
// add or read in between still leaves every accepted row, in its order, and
// the transaction usable; an employee cursor opened before reads on.
TEST_F(PostgresBackend, RefusalsAmongUnprotectedStatementsLoseNothing) {
    const auto cols = NvnColumns();
    const std::vector<std::string> trace{"RUN_ID", "TEXTO"};
    const std::vector<std::string> emp{"EMPLEADO", "APELLIDO"};
    for (int e = 1; e <= 3; ++e)
        db_->insert("EMP", emp, std::vector<Cell>{Cell::text("E" + std::to_string(e)), Cell::text("Same")});
    db_->begin();
    auto employees = db_->query(" SELECT * FROM EMP  WHERE  EMP.APELLIDO = 'Same' ORDER BY EMP.APELLIDO");
    std::vector<Cell> row;
    ASSERT_TRUE(employees->next(row));
    int consecutive = 0;
    for (int round = 0; round < 3; ++round) {
        db_->insertLater("RRU", trace, std::vector<Cell>{Cell::integer(7), Cell::text("line " + std::to_string(round))},
                         true);
        db_->insert("NVN", cols, Novelty(++consecutive, "E1"));
        db_->insertLater("RRU", trace,
                         std::vector<Cell>{Cell::integer(7), Cell::text("after " + std::to_string(round))}, true);
        EXPECT_THROW(db_->insert("NVN", cols, Novelty(1, "E2")), DatabaseError);
        EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM VLD"), 0);  // a read after the refusal
        EXPECT_THROW(db_->query("SELECT NOPE FROM VLD"), DatabaseError);
        db_->insert("NVN", cols, Novelty(++consecutive, "E2"));
    }
    int more = 0;
    while (employees->next(row)) ++more;
    EXPECT_EQ(more, 2);
    db_->commit();
    auto other = open();
    Rows n = Select(*other, "SELECT CONSECUTIVO, EMPLEADO FROM NVN ORDER BY CONSECUTIVO");
    ASSERT_EQ(n.size(), 6u);
    for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(n[i][1].s, i % 2 ? "E2" : "E1") << i;
    Rows t = Select(*other, "SELECT TEXTO FROM RRU WHERE RUN_ID = 7 ORDER BY ID");
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0][0].s, "line 0");
    EXPECT_EQ(t[1][0].s, "after 0");
    EXPECT_EQ(t[5][0].s, "after 2");
}

TEST_F(PostgresBackend, RollbackRemovesTheRunsRows) {
    const auto cols = NvnColumns();
    db_->insert("NVN", cols, Novelty(1, "KEPT"));
    db_->begin();
    EXPECT_TRUE(db_->inTransaction());
    EXPECT_THROW(db_->begin(), DatabaseError);
    db_->insert("NVN", cols, Novelty(2, "E1"));
    Execute(*db_, "DELETE FROM NVN WHERE EMPLEADO = ?", {Cell::text("KEPT")});
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM NVN"), 1);
    db_->rollback();
    EXPECT_FALSE(db_->inTransaction());

    Rows r = Select(*db_, "SELECT EMPLEADO FROM NVN");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].s, "KEPT");
    EXPECT_THROW(db_->commit(), DatabaseError);
    EXPECT_NO_THROW(db_->rollback());
}

TEST_F(PostgresBackend, InsertReturningIdAndStatementCounts) {
    std::vector<std::string> cols{"PROCESO", "ESTADO"};
    std::vector<Cell> v{Cell::text("P1"), Cell::text("completed")};
    int64_t a = db_->insertReturningId("RUN", cols, v);
    int64_t b = db_->insertReturningId("RUN", cols, v);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM RUN WHERE ID = ?", {Cell::integer(b)}), 1);

    auto counts = [&] {
        std::map<std::string, uint64_t> m;
        for (const auto& [k, n] : db_->statementCounts()) m[k] = n;
        return m;
    };
    auto before = counts();
    std::vector<std::string> cfg{"CLAVE", "VALOR"};
    for (int i = 0; i < 3; ++i) {
        std::vector<Cell> row{Cell::text("K" + std::to_string(i)), Cell::text("V")};
        db_->insert("CFG", cfg, row);
    }
    Execute(*db_, "UPDATE CFG SET VALOR = ? WHERE CLAVE = ?", {Cell::text("W"), Cell::text("K1")});
    Select(*db_, "SELECT COUNT(*) FROM CFG");
    Select(*db_, "SELECT COUNT(*) FROM CFG WHERE VALOR = ?", {Cell::text("W")});
    auto after = counts();
    EXPECT_EQ(after["insert"] - before["insert"], 3u);
    EXPECT_EQ(after["execute"] - before["execute"], 1u);
    EXPECT_EQ(after["query"] - before["query"], 1u);
    EXPECT_EQ(after["prepared"] - before["prepared"], 1u);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM CFG WHERE VALOR = 'W'"), 1);
}

TEST_F(PostgresBackend, QueryRunsStatementsThatCannotBeCursors) {
    Rows added = Select(*db_, "INSERT INTO CFG (CLAVE, VALOR) VALUES (?, ?) RETURNING CLAVE, VALOR",
                        {Cell::text("EMPRESA"), Cell::text("Acme")});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0][1].s, "Acme");
    auto other = open();
    EXPECT_EQ(Count(*other, "SELECT COUNT(*) FROM CFG"), 1);
    Rows style = Select(*db_, "  SHOW DateStyle");
    ASSERT_EQ(style.size(), 1u);
    EXPECT_EQ(style[0][0].s, "ISO, YMD");
}

// ---- a lost connection ----

TEST_F(PostgresBackend, LostConnectionIsAnErrorNotACrash) {
    AddTraceLines(*db_, 1200);
    int64_t pid = Count(*db_, "SELECT pg_backend_pid()");
    db_->begin();
    auto c = db_->query("SELECT TEXTO FROM RRU ORDER BY ID");
    std::vector<Cell> row;
    ASSERT_TRUE(c->next(row));

    // The server ends the session, as it does when it is stopped.
    EXPECT_EQ(Count(*admin_, "SELECT COUNT(*) FROM pg_terminate_backend(CAST(? AS INTEGER), 10000) AS t WHERE t",
                    {Cell::integer(pid)}),
              1);

    const std::vector<std::string> cols{"CLAVE", "VALOR"};
    const std::vector<Cell> v{Cell::text("K"), Cell::text("V")};
    try {
        db_->insert("CFG", cols, v);
        FAIL() << "an add on a lost connection succeeded";
    } catch (const ConnectionError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("lost the connection"), std::string::npos) << what;
        char* err = nullptr;
        PQconninfoOption* opts = PQconninfoParse(uri_->c_str(), &err);
        for (PQconninfoOption* o = opts; o && o->keyword; ++o) {
            if (o->val && *o->val && std::string(o->keyword) == "password") {
                EXPECT_EQ(what.find(o->val), std::string::npos);
            }
        }
        if (opts) PQconninfoFree(opts);
    }
    EXPECT_THROW(db_->query("SELECT 1"), ConnectionError);
    EXPECT_THROW(db_->execute("DELETE FROM CFG"), ConnectionError);
    EXPECT_THROW(
        {
            while (c->next(row)) {}
        },
        ConnectionError);
    EXPECT_NO_THROW(db_->rollback());
    EXPECT_FALSE(db_->inTransaction());
    c.reset();
    db_.reset();  // and the backend closes without trouble
}


}  // namespace
}  // namespace frtgn
