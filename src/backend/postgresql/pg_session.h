// The session with a PostgreSQL server: one connection, the pipelines its
// statements travel in, and the transaction states.
//
// A transaction is None (no transaction open: a statement alone is its own),
// Implicit (opened by the backend for its cursors, which live only in a
// transaction; committed when the last of them is done, and holding reads
// only: a write commits at once) or Explicit (the run's, from begin() to
// commit() or rollback(); an Implicit one simply becomes it). Inside a
// transaction every statement runs under a savepoint, so a statement the
// server refuses (a second add of the same novelty, a bad statement) is
// undone alone and the transaction goes on. The savepoint, the statement and
// its release travel in one libpq pipeline: one round trip per statement.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/backend.h"
#include "backend/postgresql/pg_target.h"

namespace frtgn::pg {

inline constexpr int kFetchRows = 500;
inline constexpr const char* kSavepoint = "frtgn_sp";
// The guard: set once before statements that run without a savepoint of
// their own in the run's transaction (reads, adds). A refused one goes back to
// it and sends again the adds accepted since, so the transaction goes on as if
// only the refused statement had not been made.
inline constexpr const char* kGuardSavepoint = "frtgn_g";

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnFree>;

// One command of a pipeline: a statement with values, the preparation of a
// named statement, or the run of one.
struct Step {
    enum class Kind { Exec, Prepare, RunPrepared };
    Kind kind = Kind::Exec;
    std::string sql;   // Exec, Prepare: the text; RunPrepared: unused
    std::string name;  // Prepare, RunPrepared: the statement's name
    const std::vector<std::optional<std::string>>* values = nullptr;
    int paramCount = 0;  // Prepare
};

// A statement step, with values bound to its $n placeholders.
Step Exec(std::string sql, const std::vector<std::optional<std::string>>* values = nullptr);
// True for a result that reports success.
bool Succeeded(const PGresult* r);

// A cursor open on the session, as the session sees it: when the
// transaction that holds its server side ends, the session has it read its
// remaining rows first (drain) and then tells it the server side is gone
// (orphan). PgCursor (pg_cursor.h) is the one kind.
class OpenCursor {
public:
    virtual void drain() = 0;
    virtual void orphan() = 0;

protected:
    ~OpenCursor() = default;
};

// An add whose refusal the caller need not know at once (Backend::insertLater).
struct LaterAdd {
    std::string table;
    std::string sql;
    std::vector<std::optional<std::string>> values;
    bool ignoreRefusal = false;
};

class Session {
public:
    Session(Connection conn, Target target);

    enum class Tx { None, Implicit, Explicit };

    PGconn* conn() const { return conn_.get(); }
    // Texts travel as UTF-8, which the server checks.
    bool utf8() const { return utf8_; }
    Tx tx() const { return tx_; }

    [[noreturn]] void throwLost(std::string_view what);

    void ensureUsable();

    [[noreturn]] void throwRefused(const PGresult* r);

    // Sends the steps as one pipeline and collects one result per step (null
    // for a step the server skipped after an earlier failure).
    std::vector<Result> pipeline(const std::vector<Step>& steps);

    static size_t firstFailure(const std::vector<Result>& results);

    // Runs `mains` inside the open transaction under a savepoint (in one
    // round trip); on a refusal the savepoint is rolled back, so the
    // transaction stays usable, and the refusal is thrown.
    std::vector<Result> runProtected(std::vector<Step> mains);
    // The same, with the adds not yet sent ahead of `mains`.
    std::vector<Result> runProtectedWithLater(std::vector<Step>& mains);
    // Back to the guard, the adds since sent again; a transaction that
    // cannot be kept is rolled back and an error thrown.
    void backToGuard();
    // `adds` one at a time; one refused that may not be ignored stops with
    // an error.
    void retryAlone(const std::vector<LaterAdd>& adds);

    // Runs `mains` with no transaction open: alone, they form the pipeline's
    // own transaction, which the server commits, or undoes on a refusal.
    std::vector<Result> runBare(std::vector<Step> mains);

    // A statement that may write: with the run's transaction open, under a
    // savepoint in it; with only the backend's own (for cursors) open, there
    // too, then committed at once, as a statement outside a transaction is.
    std::vector<Result> runWrite(std::vector<Step> mains);

    // A read or an add: with no transaction open, as it is; in the run's,
    // after the guard (with the adds not yet sent ahead of it); in the
    // backend's own, under a savepoint of its own. `add`: the statement is
    // that add, to send again if the guard is gone back to.
    std::vector<Result> runGuarded(std::vector<Step> mains, const LaterAdd* add = nullptr);
    static constexpr size_t kMaxReplay = 512;  // adds kept for going back; beyond, the guard moves on

    // The steps that run `sql` prepared with `values` (which must outlive
    // the steps): its preparation first when this is its first use.
    std::vector<Step> preparedSteps(const std::string& sql, const std::vector<std::optional<std::string>>& values);
    void forgetPrepared(const std::string& sql) { prepared_.erase(sql); }

    // The prepared statement for `sql` (with `count` placeholders): its
    // name, and a step preparing it when this is its first use.
    std::string preparedName(const std::string& sql, int count, std::vector<Step>& steps);

    void notePrepared(const std::vector<Step>& steps, const std::vector<Result>& results);

    // ---- transactions ----

    void begin();

    void commit();

    void rollback();

    void endImplicit() { finishTransaction("COMMIT"); }

    // Cursors die with their transaction: the rows they have not yet given
    // are fetched first, so they read on to their end.
    void finishTransaction(const char* command);

    // ---- cursors ----

    std::string newCursorName(OpenCursor* cursor, int& id);

    void forget(int id) { open_.erase(id); }

    // A cursor whose server side is no longer needed: closed with the next
    // statement, or with the backend's own transaction when it was the last.
    // A cursor that failed while running is left to its transaction's end
    // (closing it might fail in turn).
    void release(int id, const std::string& name, bool close);

    void startImplicit() { tx_ = Tx::Implicit; }

    // True when column `attnum` of the table with oid `table` is a time of
    // day of the table list. Looked up once per table.
    bool isTimeColumn(Oid table, int attnum);
    void failedImplicit();

    // Adds sent with the next write or add, a read that names their table
    // or the commit (or sooner: at most kMaxLaterAdds wait; reads leave them
    // waiting). kCopyFrom of them or more go by COPY, a COPY a table. In a
    // batch the server refuses, each is tried again alone, so the refused
    // ones are known; one that may not be ignored stops the statement with
    // an error.
    void addLater(LaterAdd add);
    void flushLater();
    // True when `sql` names the table of an add not yet sent.
    bool laterTouches(std::string_view sql) const;
    static constexpr size_t kMaxLaterAdds = 1000;
    static constexpr size_t kCopyFrom = 64;

    // The expression of `table`'s stored order as `qualifier` names it:
    // column FRTGN_ROW when the table has it, ID for the tables the database
    // numbers, else the row's place (ctid, which an UPDATE or VACUUM FULL
    // changes). Looked up once per table.
    std::string storedOrderOf(std::string_view table, std::string_view qualifier);
    // Forgets what was looked up of the tables (their columns may change).
    void forgetTables() { storedOrder_.clear(); }

    std::map<std::string, uint64_t> counts;

private:
    // `adds` (with the guard set) by one COPY a table, in their order
    // within each; false when the server refused one of them (the
    // transaction then waits to go back to the guard). Copyable: the adds
    // of each table are of one statement.
    static bool Copyable(const std::vector<LaterAdd>& adds);
    bool copyAdds(const std::vector<LaterAdd>& adds);

    Connection conn_;
    Target target_;
    Tx tx_ = Tx::None;
    bool broken_ = false;
    bool utf8_ = false;
    std::vector<LaterAdd> later_;
    std::vector<std::string> laterTables_;  // the tables of later_, each once
    bool guardSet_ = false;         // kGuardSavepoint is set
    std::vector<LaterAdd> replay_;  // the adds accepted since the guard
    bool finishing_ = false;        // the transaction is ending: its cursors are being drained
    std::map<int, OpenCursor*> open_;
    std::vector<std::string> pendingCloses_;
    std::unordered_map<std::string, std::string> prepared_;
    std::map<Oid, std::vector<bool>> timeColumns_;
    std::map<std::string, std::string, std::less<>> storedOrder_;  // by upper-cased table name
    int cursorSerial_ = 0;
    int statementSerial_ = 0;
};

}  // namespace frtgn::pg
