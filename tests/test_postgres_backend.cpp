// Tests of the PostgreSQL backend against a live server: connection
// failures that never show a password, the schema, values in and out, and
// several cursors on the one connection (transactions and a lost connection
// are in test_postgres_transactions.cpp). They need a server: FRTGN_PG_URI
// names it (see scripts/pg_test_server.sh); without it they are skipped,
// except the checks of a refused connection, which need none. Each test
// works in a schema of its own, so runs may share the server.
#include "postgres_backend_fixture.h"

namespace frtgn {
namespace {

// ---- connecting ----

TEST(PostgresConnect, RefusedConnectionNeverShowsThePassword) {
    // Port 1 on the loopback refuses at once: no server is needed.
    struct Case {
        std::string target;
        std::vector<std::string> secrets;
    };
    const Case cases[] = {
        {"postgresql://frtgn:Zq9secretPW@127.0.0.1:1/frtgn", {"Zq9secretPW"}},
        {"postgres://frtgn@127.0.0.1:1/frtgn?password=Zq9secretPW&sslmode=disable", {"Zq9secretPW"}},
        {"postgresql://frtgn:p%40ss%3AZq9word@127.0.0.1:1/frtgn", {"p%40ss%3AZq9word", "p@ss:Zq9word"}},
        {"host=127.0.0.1 port=1 dbname=frtgn user=frtgn password='Zq9 secret'", {"Zq9 secret"}},
        {"postgresql://frtgn:Zq9secretPW@127.0.0.1:notaport/frtgn", {"Zq9secretPW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            openPostgres(c.target);
            ADD_FAILURE() << "connected";
        } catch (const ConnectionError& e) {
            std::string what = e.what();
            for (const auto& s : c.secrets) EXPECT_EQ(what.find(s), std::string::npos) << what;
            EXPECT_NE(what.find("cannot connect to the PostgreSQL database"), std::string::npos) << what;
            EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
        }
    }
}

TEST_F(PostgresBackend, WrongPasswordIsAConnectionErrorWithoutThePassword) {
    const std::string wrong = "Wr0ngPassw0rd-xyzzy";
    std::string target = WithSettings(*uri_, {{"password", wrong}});
    try {
        openPostgres(target);
        GTEST_SKIP() << "the server does not check passwords";
    } catch (const ConnectionError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.find(wrong), std::string::npos) << what;
        EXPECT_NE(what.find("password"), std::string::npos) << what;  // libpq's reason survives
    }
}

TEST_F(PostgresBackend, RefusesAServerWithoutStandardConformingStrings) {
    std::string target = WithSettings(*uri_, {{"options", "-c standard_conforming_strings=off"}});
    try {
        openPostgres(target);
        FAIL() << "connected";
    } catch (const ConnectionError& e) {
        EXPECT_NE(std::string(e.what()).find("standard_conforming_strings"), std::string::npos) << e.what();
    }
}

// ---- schema ----

TEST_F(PostgresBackend, SchemaFollowsTheTableList) {
    const std::map<ColumnKind, std::string> types{{ColumnKind::Text, "character varying"},
                                                  {ColumnKind::Real, "double precision"},
                                                  {ColumnKind::Integer, "bigint"},
                                                  {ColumnKind::Date, "date"},
                                                  {ColumnKind::Time, "integer"}};
    for (const TableDef& t : schemaTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(db_->hasTable(t.name));
        Rows cols = Select(*db_,
                           "SELECT upper(column_name), data_type, character_maximum_length, is_nullable,"
                           " column_default FROM information_schema.columns"
                           " WHERE table_schema = current_schema() AND table_name = lower(?)"
                           " AND column_name <> 'frtgn_row' ORDER BY ordinal_position",
                           {Cell::text(t.name)});
        ASSERT_EQ(cols.size(), t.columns.size());
        // the backend's own column of stored order, numbered by the server
        EXPECT_EQ(Count(*db_,
                        "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema()"
                        " AND table_name = lower('" +
                            t.name +
                            "') AND column_name = 'frtgn_row'"
                            " AND data_type = 'bigint' AND is_identity = 'YES'"),
                  t.storedOrder ? 1 : 0);
        for (size_t i = 0; i < cols.size(); ++i) {
            const ColumnDef& c = t.columns[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(cols[i][0].s, c.name);
            if (t.autoId && c.name == "ID") continue;
            EXPECT_EQ(cols[i][1].s, types.at(c.kind));
            if (c.kind == ColumnKind::Text) {
                EXPECT_EQ(cols[i][2].i, c.width);
                EXPECT_EQ(cols[i][3].s, "NO");
                EXPECT_EQ(cols[i][4].s.rfind("''", 0), 0u) << cols[i][4].s;
            }
        }
        for (const IndexDef& ix : t.indexes) {
            SCOPED_TRACE(ix.name);
            Rows found = Select(*db_,
                                "SELECT i.indisunique FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
                                " WHERE c.relname = lower(?) AND c.relnamespace = current_schema()::regnamespace",
                                {Cell::text(ix.name)});
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0][0].i, ix.unique ? 1 : 0);
        }
        int64_t keys =
            Count(*db_,
                  "SELECT COUNT(*) FROM information_schema.table_constraints WHERE constraint_type = 'PRIMARY KEY'"
                  " AND table_schema = current_schema() AND table_name = lower(?)",
                  {Cell::text(t.name)});
        EXPECT_EQ(keys, t.primaryKey.empty() && !t.autoId ? 0 : 1);
    }
    EXPECT_TRUE(db_->hasTable("emp"));
    EXPECT_FALSE(db_->hasTable("NO_SUCH_TABLE"));
}

TEST_F(PostgresBackend, CreateSchemaAddsOnlyWhatIsMissing) {
    std::vector<std::string> cols{"EMPLEADO", "APELLIDO"};
    std::vector<Cell> v{Cell::text("E1"), Cell::text("Ruiz")};
    db_->insert("EMP", cols, v);
    db_->execute("DROP INDEX EMP_APELLIDO");
    db_->execute("DROP TABLE VLD");
    EXPECT_FALSE(db_->hasTable("VLD"));

    db_->createSchema();
    db_->createSchema();
    EXPECT_TRUE(db_->hasTable("VLD"));
    EXPECT_EQ(Count(*db_,
                    "SELECT COUNT(*) FROM pg_class WHERE relname = 'emp_apellido'"
                    " AND relnamespace = current_schema()::regnamespace"),
              1);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM EMP WHERE EMPLEADO = 'E1' AND APELLIDO = 'Ruiz'"), 1);

    // Inside the run's transaction too.
    db_->begin();
    db_->createSchema();
    db_->commit();
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM EMP"), 1);
}

// ---- values ----

TEST_F(PostgresBackend, EveryKindRoundTrips) {
    const int32_t day = DayNumber(2023, 1, 31);
    const int32_t late = DayNumber(2999, 12, 31);
    std::vector<std::string> ptud{"EMPLEADO", "ESTADO",   "HORA_ENTRADA", "FCH_PRG",
                                  "F_INICIO", "H_INICIO", "F_FIN",        "H_FIN"};
    std::vector<Cell> v1{Cell::text("E1"), Cell::text("A"), Cell::null(),
                         Cell::date(day),  Cell::date(1),   Cell::time(8 * 360000 + 30 * 6000 + 25),
                         Cell::date(0),    Cell::time(0)};
    db_->insert("PTUD", ptud, v1);
    std::vector<Cell> v2{Cell::text("E2"), Cell::text(""), Cell::time(100),  Cell::date(late),
                         Cell::null(),     Cell::null(),   Cell::date(late), Cell::time(8639999)};
    db_->insert("PTUD", ptud, v2);

    auto c = db_->query("SELECT * FROM PTUD ORDER BY EMPLEADO");
    const std::vector<std::string> names{"EMPLEADO", "ESTADO", "HORA_ENTRADA", "FCH_PRG", "F_INICIO",
                                         "H_INICIO", "F_FIN",  "H_FIN",        "MANUAL"};
    EXPECT_EQ(c->columns(), names);
    const std::vector<ColumnKind> kinds{ColumnKind::Text, ColumnKind::Text, ColumnKind::Time,
                                        ColumnKind::Date, ColumnKind::Date, ColumnKind::Time,
                                        ColumnKind::Date, ColumnKind::Time, ColumnKind::Text};
    EXPECT_EQ(c->kinds(), kinds);
    Rows rows = All(*c);
    ASSERT_EQ(rows.size(), 2u);
    const auto& r1 = rows[0];
    EXPECT_EQ(r1[0].s, "E1");
    EXPECT_TRUE(r1[2].isNull());
    EXPECT_EQ(r1[3].type, Cell::Type::Integer);
    EXPECT_EQ(r1[3].kind, ColumnKind::Date);
    EXPECT_EQ(r1[3].i, day);
    EXPECT_EQ(r1[4].i, 1);  // 28 December 1800, day 1
    EXPECT_EQ(r1[5].i, 8 * 360000 + 30 * 6000 + 25);
    EXPECT_EQ(r1[5].kind, ColumnKind::Time);
    EXPECT_TRUE(r1[6].isNull()) << "a day number 0 is no date";
    EXPECT_EQ(r1[7].i, 0);
    EXPECT_FALSE(r1[7].isNull());
    EXPECT_EQ(r1[8].type, Cell::Type::Text);
    EXPECT_EQ(r1[8].s, "");  // default of a text left out
    const auto& r2 = rows[1];
    EXPECT_EQ(r2[1].s, "");
    EXPECT_EQ(r2[3].i, late);
    EXPECT_TRUE(r2[4].isNull());
    EXPECT_EQ(r2[7].i, 8639999);

    // Dates compare with bound day numbers and with yyyymmdd texts.
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM PTUD WHERE FCH_PRG = ?", {Cell::date(day)}), 1);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM PTUD WHERE FCH_PRG = '20230131'"), 1);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM PTUD WHERE F_FIN IS NULL"), 1);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM PTUD WHERE F_FIN = ?", {Cell::date(0)}), 0);

    // Reals exactly, integers beyond 2^53, negative values.
    std::vector<std::string> hcp{"HORARIO", "HORAS", "DCTO_ALIM", "PRIORIDAD", "CNS", "H_INI"};
    std::vector<Cell> v3{
        Cell::text("H1"),  Cell::real(0.1), Cell::real(-1234567.8912345678), Cell::integer(9007199254740993LL),
        Cell::integer(-5), Cell::time(4500)};
    db_->insert("HCP", hcp, v3);
    Rows h =
        Select(*db_, "SELECT HORAS, DCTO_ALIM, PRIORIDAD, CNS, H_INI FROM HCP WHERE HORARIO = ?", {Cell::text("H1")});
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0][0].type, Cell::Type::Real);
    EXPECT_EQ(h[0][0].d, 0.1);
    EXPECT_EQ(h[0][1].d, -1234567.8912345678);
    EXPECT_EQ(h[0][2].i, 9007199254740993LL);
    EXPECT_EQ(h[0][3].i, -5);
    EXPECT_EQ(h[0][4].kind, ColumnKind::Time);

    // What expressions give.
    auto e = db_->query(
        "SELECT COUNT(*) AS n, SUM(HORAS) AS total, SUM(CNS) AS cns, CAST('ab' AS CHAR(5)) AS pad,"
        " H_INI + 1 AS later FROM HCP GROUP BY H_INI");
    const std::vector<std::string> enames{"N", "TOTAL", "CNS", "PAD", "LATER"};
    EXPECT_EQ(e->columns(), enames);
    const std::vector<ColumnKind> ekinds{ColumnKind::Integer, ColumnKind::Real, ColumnKind::Real, ColumnKind::Text,
                                         ColumnKind::Integer};
    EXPECT_EQ(e->kinds(), ekinds);
    Rows er = All(*e);
    ASSERT_EQ(er.size(), 1u);
    EXPECT_EQ(er[0][0].i, 1);
    EXPECT_EQ(er[0][1].d, 0.1);
    EXPECT_EQ(er[0][2].d, -5.0);
    EXPECT_EQ(er[0][3].s, "ab");
    EXPECT_EQ(er[0][4].i, 4501);
}

TEST_F(PostgresBackend, TextsAreStoredClippedAndCompareWithQuotesDoubled) {
    struct Case {
        std::string value;    // bound
        std::string stored;   // read back
        std::string literal;  // the value as the program quotes it in a statement
    };
    const Case cases[] = {
        {"O'Brien", "O'Brien", "'O''Brien'"},         {"what? yes", "what? yes", "'what? yes'"},
        {"C:\\dir\\n", "C:\\dir\\n", "'C:\\dir\\n'"}, {"''", "''", "''''''"},
        {"padded    ", "padded", "'padded'"},         {"   ", "", "''"},
        {"ñandú €", "ñandú €", "'ñandú €'"},
    };
    std::vector<std::string> cols{"CLAVE", "VALOR"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<Cell> v{Cell::text("K" + std::to_string(i)), Cell::text(cases[i].value)};
        db_->insert("VSV", cols, v);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.value);
        std::string key = "K" + std::to_string(i);
        Rows r = Select(*db_, "SELECT VALOR FROM VSV WHERE CLAVE = ?", {Cell::text(key)});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][0].s, c.stored);
        EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM VSV WHERE CLAVE = '" + key + "' AND VALOR = " + c.literal), 1);
        // A value padded to its buffer width still finds the row.
        EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM VSV WHERE CLAVE = ? AND VALOR = ?",
                        {Cell::text(Pad(key, 40)), Cell::text(Pad(c.value, 255))}),
                  1);
    }
}

TEST_F(PostgresBackend, PlaceholdersAreCountedOutsideQuotesAndComments) {
    struct Case {
        std::string sql;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"SELECT CAST(? AS VARCHAR) AS A, 'is it?' AS B", {"x", "is it?"}},
        {"SELECT 'it''s ?' AS B, CAST(? AS VARCHAR) AS A", {"it's ?", "x"}},
        {"SELECT CAST(? AS VARCHAR) AS \"Q?\"", {"x"}},
        {"SELECT /* ? */ CAST(? AS VARCHAR) AS A -- why?\n", {"x"}},
        {"SELECT E'\\'?' AS B, CAST(? AS VARCHAR) AS A", {"'?", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Rows r = Select(*db_, c.sql, {Cell::text("x")});
        ASSERT_EQ(r.size(), 1u);
        ASSERT_EQ(r[0].size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(r[0][i].s, c.expected[i]);
    }
    EXPECT_THROW(Select(*db_, "SELECT CAST(? AS VARCHAR), CAST(? AS VARCHAR)", {Cell::text("x")}), DatabaseError);
    EXPECT_THROW(db_->execute("DELETE FROM VSV WHERE CLAVE = ?", {}), DatabaseError);
}

// ---- cursors ----

TEST_F(PostgresBackend, SeveralCursorsReadAtOnce) {
    AddTraceLines(*db_, 1200);
    for (bool inRun : {false, true}) {
        SCOPED_TRACE(inRun ? "in the run's transaction" : "outside a transaction");
        if (inRun) db_->begin();
        // Each row of a long statement starts another, read to its end.
        auto outer = db_->query("SELECT ID, TEXTO FROM RRU ORDER BY ID");
        std::vector<Cell> row;
        int64_t seen = 0, lastId = 0;
        while (outer->next(row)) {
            ++seen;
            EXPECT_GT(row[0].i, lastId);
            lastId = row[0].i;
            EXPECT_EQ(row[1].s, "line " + std::to_string(seen));
            if (seen % 97 == 0 || seen > 1190) {
                EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM RRU WHERE ID <= ?", {Cell::integer(row[0].i)}), seen);
            }
        }
        EXPECT_EQ(seen, 1200);

        // Two long statements read in turns.
        auto up = db_->query("SELECT TEXTO FROM RRU ORDER BY ID");
        auto down = db_->query("SELECT TEXTO FROM RRU ORDER BY ID DESC");
        std::vector<Cell> a, b;
        for (int i = 1; i <= 1200; ++i) {
            ASSERT_TRUE(up->next(a));
            ASSERT_TRUE(down->next(b));
            ASSERT_EQ(a[0].s, "line " + std::to_string(i));
            ASSERT_EQ(b[0].s, "line " + std::to_string(1201 - i));
        }
        EXPECT_FALSE(up->next(a));
        EXPECT_FALSE(down->next(b));
        EXPECT_EQ(db_->inTransaction(), inRun);
        if (inRun) db_->commit();
    }
}

TEST_F(PostgresBackend, ReadsOutsideATransactionLeaveNoneOpen) {
    AddTraceLines(*db_, 700);
    int64_t pid = Count(*db_, "SELECT pg_backend_pid()");
    auto state = [&] {
        Rows r = Select(*admin_, "SELECT state FROM pg_stat_activity WHERE pid = ?", {Cell::integer(pid)});
        return r.empty() ? std::string("gone") : r[0][0].s;
    };
    EXPECT_EQ(state(), "idle");
    {
        auto c = db_->query("SELECT ID FROM RRU ORDER BY ID");
        std::vector<Cell> row;
        ASSERT_TRUE(c->next(row));
        EXPECT_EQ(state(), "idle in transaction");  // the cursor's own

        // A write while it is open is committed at once, and the cursor reads on.
        std::vector<std::string> cols{"CLAVE", "VALOR"};
        std::vector<Cell> v{Cell::text("K"), Cell::text("V")};
        db_->insert("CFG", cols, v);
        auto other = open();
        EXPECT_EQ(Count(*other, "SELECT COUNT(*) FROM CFG"), 1);
        int n = 1;
        while (c->next(row)) ++n;
        EXPECT_EQ(n, 700);
    }
    EXPECT_EQ(state(), "idle");
    {
        // A cursor dropped half-read ends its transaction as well.
        auto c = db_->query("SELECT ID FROM RRU");
        std::vector<Cell> row;
        ASSERT_TRUE(c->next(row));
    }
    EXPECT_EQ(state(), "idle");
    EXPECT_FALSE(db_->inTransaction());
}

TEST_F(PostgresBackend, CursorOutlivesTheCommitOfItsTransaction) {
    AddTraceLines(*db_, 1300);
    db_->begin();
    auto c = db_->query("SELECT TEXTO FROM RRU ORDER BY ID");
    std::vector<Cell> row;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(c->next(row));
    std::vector<std::string> cols{"CLAVE", "VALOR"};
    std::vector<Cell> v{Cell::text("K"), Cell::text("V")};
    db_->insert("CFG", cols, v);
    db_->commit();
    int n = 10;
    while (c->next(row)) ++n;
    EXPECT_EQ(n, 1300);
    EXPECT_EQ(row[0].s, "line 1300");
    auto other = open();
    EXPECT_EQ(Count(*other, "SELECT COUNT(*) FROM CFG"), 1);
}

}  // namespace
}  // namespace frtgn
