// The PostgreSQL backend: the payroll database on a PostgreSQL server,
// reached through libpq (14 or later: pipeline mode). Statements keep the
// "?" placeholders of the data library (numbered $1..$n); statements with
// values run prepared, prepared once per text; rows are read through
// server-side cursors (pg_cursor.h) in the session's transactions
// (pg_session.h). Values cross as pg_values.h describes.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/language.h"
#include "backend/backend.h"
#include "backend/postgresql/pg_cursor.h"
#include "backend/postgresql/pg_known_keys.h"
#include "backend/postgresql/pg_messages.h"
#include "backend/postgresql/pg_session.h"
#include "backend/postgresql/pg_statements.h"
#include "backend/postgresql/pg_target.h"
#include "backend/postgresql/pg_values.h"
#include "backend/read_ahead.h"
#include "backend/read_cache.h"
#include "backend/schema_ddl.h"
#include "backend/statement_shape.h"
#include "backend/stored_order.h"
#include "platform/values.h"

#ifndef LIBPQ_HAS_PIPELINING
#error "the PostgreSQL backend needs libpq 14 or later (pipeline mode)"
#endif

namespace frtgn::pg {
namespace {

// Rows added by one COPY in text form: tab-separated values, \N for NULL,
// sent a block at a time; the server says at the end whether it took them.
class CopySink final : public RowSink {
public:
    CopySink(std::shared_ptr<Session> s, const std::string& sql) : s_(std::move(s)) {
        s_->ensureUsable();
        Result r(PQexec(s_->conn(), sql.c_str()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) s_->throwRefused(r.get());
        open_ = true;
    }
    ~CopySink() override {
        if (!open_) return;
        PQputCopyEnd(s_->conn(), "the rows were not all given");
        while (Result r{PQgetResult(s_->conn())}) {}
    }
    CopySink(const CopySink&) = delete;
    CopySink& operator=(const CopySink&) = delete;

    void add(std::span<const Cell> values) override {
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) block_ += '\t';
            AppendCopyField(block_, ParamText(values[i], s_->utf8()));
        }
        block_ += '\n';
        if (block_.size() >= kBlock) send();
    }

    void finish() override {
        send();
        open_ = false;
        if (PQputCopyEnd(s_->conn(), nullptr) != 1) s_->throwLost(PQerrorMessage(s_->conn()));
        Result refused;
        while (Result r{PQgetResult(s_->conn())})
            if (!refused && PQresultStatus(r.get()) != PGRES_COMMAND_OK) refused = std::move(r);
        if (refused) s_->throwRefused(refused.get());
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    void send() {
        if (block_.empty()) return;
        if (PQputCopyData(s_->conn(), block_.data(), static_cast<int>(block_.size())) != 1)
            s_->throwLost(PQerrorMessage(s_->conn()));
        block_.clear();
    }
    std::shared_ptr<Session> s_;
    std::string block_;
    bool open_ = false;
};

class PostgresBackend final : public Backend {
public:
    explicit PostgresBackend(std::shared_ptr<Session> s) : s_(std::move(s)) {}

    std::string_view engine() const override { return "postgresql"; }

    // The rows of `sql` with ties in stored order and rows without a value
    // sorted below every value, as on SQLite; a text the server
    // refuses that way runs as it was written, so that what the server says
    // of the statement is said of the statement the caller made.
    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params) override {
        if (s_->laterTouches(sql)) s_->flushLater();
        ++s_->counts[params.empty() ? "query" : "prepared"];  // kept reads count as statements issued
        const bool active = inTransaction(), inputsOnly = cache_.readsInputsOnly(sql);
        if (active && inputsOnly && ahead_.active())
            ahead_.before(sql, params, cache_, [this](std::string_view text, std::span<const Cell> values) {
                ++s_->counts["ahead"];
                return strictlyOrdered(text, values);
            });
        return cache_.read(sql, params, active, inputsOnly, [&] { return orderedQuery(sql, params); });
    }

    // Every read of one employee's rows is a round trip to the server.
    bool readsAhead() const override { return true; }
    void upcomingEmployees(std::vector<std::string> codes) override { ahead_.setUpcoming(std::move(codes)); }

    // The rows of `sql` with ties in stored order, or a refusal (never the
    // text as it stands): rows read ahead must come in the order of the
    // reads they answer.
    std::unique_ptr<Cursor> strictlyOrdered(std::string_view sql, std::span<const Cell> params) {
        auto column = [this](std::string_view table, std::string_view q) { return s_->storedOrderOf(table, q); };
        auto ordered = WithStoredOrder(sql, column, true);
        if (!ordered) throw DatabaseError(0, "no stored order", std::string(sql));
        return cursorOf(*ordered, params);
    }

    std::unique_ptr<Cursor> orderedQuery(std::string_view sql, std::span<const Cell> params) {
        auto column = [this](std::string_view table, std::string_view q) { return s_->storedOrderOf(table, q); };
        if (auto ordered = WithStoredOrder(sql, column, true)) {
            try {
                return cursorOf(*ordered, params);
            } catch (const DatabaseError&) {}
        }
        return cursorOf(sql, params);
    }

    // A read runs as a prepared statement of its shape (a text's literals
    // bound as values) and comes back whole, without a cursor or a
    // savepoint, once its shape is known to give few rows and to be
    // accepted; until then, and for any shape that once gave many rows,
    // through a cursor under a savepoint.
    std::unique_ptr<Cursor> cursorOf(std::string_view sql, std::span<const Cell> params) {
        const bool utf8 = s_->utf8();
        std::string text;
        std::vector<std::optional<std::string>> values;
        if (params.empty() && ShapeOf(sql, shape_, literals_)) {
            size_t count = 0;
            text = NumberPlaceholders(shape_, count);
            if (utf8 && HasHighBytes(text)) text = WithoutCutCharacters(std::move(text));
            for (auto& l : literals_) values.emplace_back(utf8 && HasHighBytes(l) ? WithoutCutCharacters(l) : l);
        } else {
            text = Converted(sql, params, utf8);
            values = ParamTexts(params, utf8);
        }
        if (!IsCursorStatement(text)) {
            auto results = s_->runWrite({Exec(text, &values)});
            return std::make_unique<PgCursor>(s_, std::move(results.back()));
        }
        ReadShape& shape = shapes_[text];
        if (shape.small) {
            try {
                auto results = s_->runGuarded(s_->preparedSteps(text, values));
                if (PQntuples(results.back().get()) >= kFetchRows) shape.small = false;
                return std::make_unique<PgCursor>(s_, std::move(results.back()));
            } catch (const DatabaseError&) {
                shape.small = false;  // known again by a cursor first
                s_->forgetPrepared(text);
                throw;
            }
        }
        auto cursor = std::make_unique<PgCursor>(s_, text, values);
        shape.small = cursor->complete() && shapes_.size() <= kMaxShapes;
        return cursor;
    }

    void execute(std::string_view sql, std::span<const Cell> params) override {
        ++s_->counts["execute"];
        cache_.clear();
        keys_.clear();
        std::string text = Converted(sql, params, s_->utf8());
        auto values = ParamTexts(params, s_->utf8());
        s_->runWrite(statementSteps(text, values));
    }

    void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) override {
        ++s_->counts["insert"];
        cache_.written(table);
        if (s_->tx() == Session::Tx::Explicit) {
            LaterAdd add{Upper(table), InsertSql(table, columns, values.size()), ParamTexts(values, s_->utf8())};
            // An add its table's unique key cannot refuse travels with a
            // later statement (a refusal for another reason then stops the
            // run); any other is answered at once.
            if (keys_.freeKey(*s_, add.table, columns, add.values)) {
                s_->addLater(std::move(add));
                return;
            }
            s_->runGuarded(s_->preparedSteps(add.sql, add.values), &add);
            return;
        }
        auto texts = ParamTexts(values, s_->utf8());
        s_->runWrite(statementSteps(InsertSql(table, columns, values.size()), texts));
    }

    void insertLater(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values,
                     bool ignoreRefusal) override {
        if (s_->tx() != Session::Tx::Explicit) return Backend::insertLater(table, columns, values, ignoreRefusal);
        ++s_->counts["insert"];
        cache_.written(table);
        s_->addLater(
            {Upper(table), InsertSql(table, columns, values.size()), ParamTexts(values, s_->utf8()), ignoreRefusal});
    }

    int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                              std::span<const Cell> values) override {
        ++s_->counts["insert"];
        auto texts = ParamTexts(values, s_->utf8());
        auto results = s_->runWrite(statementSteps(InsertSql(table, columns, values.size()) + " RETURNING ID", texts));
        const PGresult* r = results.back().get();
        if (PQntuples(r) < 1 || PQnfields(r) < 1 || PQgetisnull(r, 0, 0))
            throw DatabaseError(0, "the database assigned no ID to the row added to " + std::string(table));
        int64_t id = 0;
        std::string_view v = PQgetvalue(r, 0, 0);
        std::from_chars(v.data(), v.data() + v.size(), id);
        return id;
    }

    // One COPY inside the run's transaction; without one, an add a row.
    std::unique_ptr<RowSink> addRows(std::string_view table, std::vector<std::string> columns) override {
        if (s_->tx() != Session::Tx::Explicit) return Backend::addRows(table, std::move(columns));
        s_->flushLater();
        cache_.written(table);
        ++s_->counts["copy"];
        std::string sql = "COPY " + std::string(table) + " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
        return std::make_unique<CopySink>(s_, sql + ") FROM STDIN");
    }

    void begin() override {
        cache_.clear();
        keys_.clear();
        s_->begin();
    }
    void commit() override {
        cache_.clear();
        keys_.clear();
        s_->commit();
    }
    void rollback() override {
        cache_.clear();
        keys_.clear();
        s_->rollback();
    }
    bool inTransaction() const override { return s_->tx() == Session::Tx::Explicit; }
    // SQLSTATE classes 53 (insufficient resources: disk full, out of memory)
    // and 58 (system error: input/output)
    bool isStorageError(const DatabaseError& e) const override {
        return (e.code() >= 53000 && e.code() < 54000) || (e.code() >= 58000 && e.code() < 59000);
    }

    // A run holds a session lock keyed by its schema and id for as long as
    // its connection lives; nobody holding it means the run is gone.
    void holdRun(int64_t id) override {
        One("SELECT 1 FROM (SELECT pg_advisory_lock(hashtext(current_schema()), CAST(? AS integer))) AS held", id);
    }
    void releaseRun(int64_t id) override {
        One("SELECT 1 FROM (SELECT pg_advisory_unlock(hashtext(current_schema()), CAST(? AS integer))) AS released",
            id);
    }
    std::optional<bool> runHeld(int64_t id) override {
        const std::vector<Cell> row =
            One("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND granted "
                "AND database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()) "
                "AND classid = CAST(hashtext(current_schema()) AS oid) AND objid = CAST(CAST(? AS integer) AS oid) "
                "AND objsubid = 2",
                id);
        return row.empty() || row[0].asInteger() != 0;
    }
    void lockUntilEnd(std::string_view key) override {
        Cell p[] = {Cell::text(std::string(key))};
        std::vector<Cell> row;
        query("SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(current_schema()), hashtext(?))) AS l", p)
            ->next(row);
    }

    bool hasTable(std::string_view table) override {
        std::vector<std::optional<std::string>> values{std::string(table)};
        PgCursor c(
            s_,
            "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.relname::text IN (CAST($1 AS TEXT), lower(CAST($1 AS TEXT))) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
            " AND n.nspname = ANY (current_schemas(false))",
            values);
        std::vector<Cell> row;
        return c.next(row);
    }

    void createSchema() override {
        cache_.clear();
        keys_.clear();
        s_->forgetTables();
        std::vector<Step> steps;
        for (auto& sql : SchemaStatements(Engine::Postgres)) steps.push_back(Exec(std::move(sql)));
        s_->runWrite(std::move(steps));
    }

    void createHostSchema() override {
        cache_.clear();
        s_->forgetTables();
        std::vector<Step> steps;
        for (auto& sql : HostSchemaStatements(Engine::Postgres)) steps.push_back(Exec(std::move(sql)));
        s_->runWrite(std::move(steps));
    }

    std::vector<std::pair<std::string, uint64_t>> statementCounts() const override {
        return {s_->counts.begin(), s_->counts.end()};
    }

private:
    // The first row of `sql` with one id bound (empty when none).
    std::vector<Cell> One(const char* sql, int64_t id) {
        Cell p[] = {Cell::integer(id)};
        std::vector<Cell> row;
        if (!query(sql, p)->next(row)) row.clear();
        return row;
    }

    // A statement with values runs as a prepared statement, prepared once.
    std::vector<Step> statementSteps(const std::string& sql, const std::vector<std::optional<std::string>>& values) {
        std::vector<Step> steps;
        if (values.empty()) {
            steps.push_back(Exec(sql));
            return steps;
        }
        // The values must outlive the pipeline: keep them with the backend
        // until the steps have run.
        scratch_ = values;
        Step run;
        run.kind = Step::Kind::RunPrepared;
        run.name = s_->preparedName(sql, static_cast<int>(values.size()), steps);
        run.values = &scratch_;
        steps.push_back(std::move(run));
        return steps;
    }

    // What is known of a read's shape.
    struct ReadShape {
        bool small = false;  // it gave fewer rows than a cursor's batch, and was accepted
    };
    static constexpr size_t kMaxShapes = 1024;  // beyond that, new shapes keep reading through cursors

    std::shared_ptr<Session> s_;
    std::vector<std::optional<std::string>> scratch_;
    std::unordered_map<std::string, ReadShape> shapes_;
    ReadCache cache_;
    ReadAhead ahead_;
    KnownKeys keys_;
    std::string shape_;  // work buffers of ShapeOf
    std::vector<std::string> literals_;
};

void IgnoreNotice(void*, const char*) {}

}  // namespace
}  // namespace frtgn::pg

namespace frtgn {

std::unique_ptr<Backend> openPostgres(const std::string& uri) {
    pg::Target target = pg::DescribeTarget(uri);
    auto fail = [&](std::string_view why) -> ConnectionError {
        return ConnectionError(pg::Scrub(
            Say(N_("cannot connect to the PostgreSQL database {db}: {why}"), fmt::arg("db", target.shown),
                fmt::arg("why", why)),
            target.secrets));
    };

    // libpq ends a URI's user information at its first '@': a password
    // holding an '@' not written %40 would be cut there and its rest taken
    // for the host, which libpq's messages then show
    if (uri.starts_with("postgresql://") || uri.starts_with("postgres://")) {
        const size_t start = uri.find("://") + 3;
        const std::string_view head = std::string_view(uri).substr(start, uri.find('?', start) - start);
        if (std::count(head.begin(), head.end(), '@') > 1)
            throw fail(_("the password in it holds an '@' that is not written as %40 (or give the password in "
                         "PGPASSWORD or ~/.pgpass)"));
    }

    // The connection string decides; a bound on the wait for an unreachable
    // host applies unless it (or PGCONNECT_TIMEOUT) sets its own.
    std::vector<const char*> keys{"fallback_application_name"};
    std::vector<const char*> values{"frtgn"};
    if (!std::getenv("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("15");
    }
    keys.push_back("dbname");
    values.push_back(uri.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    pg::Connection conn(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn) throw fail("out of memory");
    if (PQstatus(conn.get()) != CONNECTION_OK) throw fail(pg::OneLine(PQerrorMessage(conn.get())));
    PQsetNoticeProcessor(conn.get(), pg::IgnoreNotice, nullptr);

    // Settings the value conversions rely on, whatever the server's defaults.
    pg::Result set(PQexec(conn.get(), "SET DateStyle = ISO, YMD; SET extra_float_digits = 3"));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) throw fail(pg::OneLine(PQerrorMessage(conn.get())));
    pg::Result scs(PQexec(conn.get(), "SHOW standard_conforming_strings"));
    if (PQresultStatus(scs.get()) != PGRES_TUPLES_OK || PQntuples(scs.get()) != 1)
        throw fail(pg::OneLine(PQerrorMessage(conn.get())));
    if (std::string_view(PQgetvalue(scs.get(), 0, 0)) != "on")
        throw fail(
            "the server has standard_conforming_strings off; frtgn quotes texts by doubling ' only and "
            "needs it on (ALTER DATABASE ... SET standard_conforming_strings = on)");

    auto session = std::make_shared<pg::Session>(std::move(conn), std::move(target));
    return std::make_unique<pg::PostgresBackend>(std::move(session));
}

}  // namespace frtgn