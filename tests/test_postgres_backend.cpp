// Tests of the PostgreSQL backend against a live server: the schema, values
// in and out, several cursors on the one connection, transactions that
// survive refused statements, and connection failures that never show a
// password. They need a server: FRTGN_PG_URI names it (see
// scripts/pg_test_server.sh); without it they are skipped, except the checks
// of a refused connection, which need none. Each test works in a schema of
// its own, so runs may share the server.
#include <gtest/gtest.h>
#include <unistd.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {
namespace {

using Rows = std::vector<std::vector<Cell>>;

Rows All(Cursor& c) {
    Rows rows;
    std::vector<Cell> row;
    while (c.next(row)) rows.push_back(row);
    return rows;
}

Rows Select(Backend& db, std::string_view sql, std::vector<Cell> params = {}) {
    auto c = db.query(sql, params);
    return All(*c);
}

int64_t Count(Backend& db, std::string_view sql, std::vector<Cell> params = {}) {
    Rows rows = Select(db, sql, std::move(params));
    return rows.empty() ? -1 : rows[0][0].i;
}

void Execute(Backend& db, std::string_view sql, std::vector<Cell> params) { db.execute(sql, params); }

std::string QuoteValue(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The connection string of the server with some settings replaced, as
// key/value pairs (libpq reads both forms).
std::string WithSettings(const std::string& uri, const std::map<std::string, std::string>& changes) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (!opts) {
        std::string msg = err ? err : "?";
        PQfreemem(err);
        throw std::runtime_error("FRTGN_PG_URI is not a connection string: " + msg);
    }
    std::map<std::string, std::string> all;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && *o->val) all[o->keyword] = o->val;
    PQconninfoFree(opts);
    for (const auto& [k, v] : changes) all[k] = v;
    std::string out;
    for (const auto& [k, v] : all) out += (out.empty() ? "" : " ") + k + "=" + QuoteValue(v);
    return out;
}

std::optional<std::string> ServerUri() {
    const char* u = std::getenv("FRTGN_PG_URI");
    if (!u || !*u) return std::nullopt;
    return std::string(u);
}

std::vector<std::string> NvnColumns() {
    return {"CONSECUTIVO", "TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "ORIGEN", "EMPLEADO", "F_FINAL"};
}
std::vector<Cell> Novelty(double consecutive, const std::string& employee) {
    return {Cell::real(consecutive), Cell::text("01"),     Cell::text("01"),
            Cell::text("2024"),      Cell::text("03"),     Cell::text("01"),
            Cell::text("PR"),        Cell::text(employee), Cell::date(DayNumber(2024, 3, 15))};
}

class PostgresBackend : public ::testing::Test {
protected:
    void SetUp() override {
        uri_ = ServerUri();
        if (!uri_) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
        std::random_device rd;
        schema_ = "frtgn_test_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000);
        admin_ = openPostgres(*uri_);
        admin_->execute("CREATE SCHEMA " + schema_);
        db_ = open();
        db_->createSchema();
    }

    void TearDown() override {
        db_.reset();
        if (admin_) admin_->execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

    // A further connection working in this test's schema.
    std::unique_ptr<Backend> open() {
        return openPostgres(WithSettings(*uri_, {{"options", "-c search_path=" + schema_}}));
    }

    void AddTraceLines(Backend& db, int n) {
        std::vector<std::string> cols{"RUN_ID", "TEXTO"};
        db.begin();
        for (int i = 1; i <= n; ++i) {
            std::vector<Cell> v{Cell::integer(i % 3), Cell::text("line " + std::to_string(i))};
            db.insert("RRU", cols, v);
        }
        db.commit();
    }

    std::optional<std::string> uri_;
    std::string schema_;
    std::unique_ptr<Backend> admin_;
    std::unique_ptr<Backend> db_;
};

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
