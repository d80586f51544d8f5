// The session with a PostgreSQL server (see pg_session.h).
#include "backend/postgresql/pg_session.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "backend/postgresql/pg_messages.h"
#include "backend/postgresql/pg_values.h"
#include "backend/statement_shape.h"
#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn::pg {

// Runs batches of statements on one libpq connection and keeps a refused statement from costing
// the run its transaction. Callers build Steps, pipeline sends them together, and firstFailure
// finds the one refused. runProtected gives a batch its own savepoint; runGuarded leaves one
// savepoint standing over many batches and, after going back to it, sends the adds in replay_
// again. Adds queued by addLater wait in later_ until another add, a flush or a protected batch
// takes them along. tx_, guardSet_, replay_, open_ and pendingCloses_ mirror what the server
// holds, so they must change in step with it.
Step Exec(std::string sql, const std::vector<std::optional<std::string>>* values) {
    Step s;
    s.sql = std::move(sql);
    s.values = values;
    return s;
}

// A null counts as a failure: pipeline leaves a step's slot null when the server skipped it after
// an earlier refusal. The COPY states are not accepted here, so copyAdds tests its statuses
// itself.
bool Succeeded(const PGresult* r) {
    if (!r) return false;
    auto st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

Session::Session(Connection conn, Target target) : conn_(std::move(conn)), target_(std::move(target)) {
    const char* enc = PQparameterStatus(conn_.get(), "client_encoding");
    utf8_ = enc && (std::string_view(enc) == "UTF8" || std::string_view(enc) == "UNICODE");
}

// Does not return. The server's transaction goes with the connection, so the state mirroring it is
// dropped before the throw, and broken_ makes the next ensureUsable throw too.
void Session::throwLost(std::string_view what) {
    broken_ = true;
    tx_ = Tx::None;
    guardSet_ = false;
    replay_.clear();
    open_.clear();
    pendingCloses_.clear();
    std::string msg = "lost the connection to the PostgreSQL database " + target_.shown;
    // Without a closing full stop: the host goes on with what it did.
    while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.remove_suffix(1);
    if (!what.empty()) msg += ": " + std::string(what);
    throw ConnectionError(Scrub(msg, target_.secrets));
}

void Session::ensureUsable() {
    if (broken_ || PQstatus(conn()) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(conn())));
}

void Session::throwRefused(const PGresult* r) {
    // The connection is tested first, because a failed or absent result may only be a symptom of
    // its loss; callers then get a ConnectionError instead of a refusal.
    if (PQstatus(conn()) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(conn())));
    if (!r) throw DatabaseError(0, Scrub("the PostgreSQL server gave no answer", target_.secrets));
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* detailField = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
    std::string full = Trimmed(PQresultErrorMessage(r));
    std::string msg = primary ? OneLine(primary) : OneLine(full);
    if (msg.empty()) msg = "the statement was refused";
    // The engine's own text, as the table's "file error": one line, like
    // SQLite's, without libpq's "ERROR:" and the "LINE 1: ..." excerpt
    // with its caret (it would show this backend's cursor wrapping, not
    // the statement the run made, and span three lines on stderr).
    std::string detail = msg;
    if (detailField && *detailField) detail += "; " + OneLine(detailField);
    // Added after detail was copied from msg, so only msg carries the state: "x (SQLSTATE 42P01)"
    // against a detail of "x".
    if (state) msg += std::string(" (SQLSTATE ") + state + ")";
    // A duplicate key reads as on every engine, so trace logs read alike.
    if (state && std::string_view(state) == "23505")
        throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, Scrub(detail, target_.secrets));
    throw DatabaseError(state ? SqlStateCode(state) : 0, Scrub(msg, target_.secrets), Scrub(detail, target_.secrets));
}

// Sends all steps before reading an answer, then one sync. The returned vector has one slot per
// step, in order. After a refusal the server skips the rest up to the sync and their slots stay
// null, so the first unsuccessful slot is the real refusal. Outside a transaction block the steps
// stand or fall together. Steps only point to their values, which must still exist here.
std::vector<Result> Session::pipeline(const std::vector<Step>& steps) {
    ensureUsable();
    PGconn* c = conn();
    if (!PQenterPipelineMode(c)) throwLost(OneLine(PQerrorMessage(c)));
    for (const Step& s : steps) {
        std::vector<const char*> values;
        if (s.values) {
            values.reserve(s.values->size());
            // A missing value goes as a null pointer, which libpq sends as SQL NULL; an empty
            // string stays an empty string.
            for (const auto& v : *s.values) values.push_back(v ? v->c_str() : nullptr);
        }
        int n = static_cast<int>(values.size());
        int ok = 0;
        switch (s.kind) {
            case Step::Kind::Exec:
                ok = PQsendQueryParams(c, s.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0);
                break;
            case Step::Kind::Prepare:
                ok = PQsendPrepare(c, s.name.c_str(), s.sql.c_str(), s.paramCount, nullptr);
                break;
            case Step::Kind::RunPrepared:
                ok = PQsendQueryPrepared(c, s.name.c_str(), n, values.data(), nullptr, nullptr, 0);
                break;
        }
        if (!ok) throwLost(OneLine(PQerrorMessage(c)));
    }
    if (!PQpipelineSync(c)) throwLost(OneLine(PQerrorMessage(c)));

    std::vector<Result> results(steps.size());
    size_t index = 0;
    bool gotResult = false;
    int idleNulls = 0;
    for (;;) {
        PGresult* raw = PQgetResult(c);
        if (!raw) {
            // The end of one step's results.
            if (PQstatus(c) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(c)));
            // A null ends the answers of one step, so two steps read as result, null, result,
            // null, sync. The index moves only when something was read before the null. Two idle
            // nulls in a row are let pass and the third throws, so the loop cannot spin for ever.
            if (gotResult) {
                ++index;
                gotResult = false;
                idleNulls = 0;
            } else if (++idleNulls > 2) {
                throwLost("the server's answers are out of step");
            }
            continue;
        }
        Result r(raw);
        if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC) break;
        // The placeholder of a skipped step is not stored, yet it sets gotResult below, which
        // keeps index in line with the steps.
        if (index < results.size() && !gotResult && PQresultStatus(raw) != PGRES_PIPELINE_ABORTED)
            results[index] = std::move(r);
        gotResult = true;
    }
    if (!PQexitPipelineMode(c)) throwLost(OneLine(PQerrorMessage(c)));
    return results;
}

size_t Session::firstFailure(const std::vector<Result>& results) {
    for (size_t i = 0; i < results.size(); ++i)
        if (!Succeeded(results[i].get())) return i;
    return results.size();
}

// Runs the steps under a savepoint of their own and returns only their results, without those of
// the bookkeeping around them. A refusal is undone back to that savepoint and then thrown, so the
// transaction stays usable. In the run's own transaction, waiting adds are sent ahead by
// runProtectedWithLater, which empties later_ before calling back here.
std::vector<Result> Session::runProtected(std::vector<Step> mains) {
    if (!later_.empty() && tx_ == Tx::Explicit) return runProtectedWithLater(mains);
    std::vector<Step> steps;
    // What follows keeps its own savepoint; the guard's adds are final.
    if (guardSet_) steps.push_back(Exec(std::string("RELEASE SAVEPOINT ") + kGuardSavepoint));
    // With the guard released there is nothing to go back to, so replay_ has no more use. This
    // also puts a cursor declared by this batch outside any later guard; PostgreSQL would close it
    // on a rollback to a savepoint set before it.
    guardSet_ = false;
    replay_.clear();
    steps.push_back(Exec(std::string("SAVEPOINT ") + kSavepoint));
    for (const auto& name : pendingCloses_) steps.push_back(Exec("CLOSE " + name));
    // With a guard set, two closes pending and one main step, the batch is RELEASE, SAVEPOINT,
    // CLOSE, CLOSE, main, RELEASE: first is 4, and only result 4 is returned.
    size_t first = steps.size();
    for (auto& s : mains) steps.push_back(std::move(s));
    steps.push_back(Exec(std::string("RELEASE SAVEPOINT ") + kSavepoint));
    pendingCloses_.clear();
    auto results = pipeline(steps);
    size_t failed = firstFailure(results);
    // Done before the failure is handled: a prepared statement outlives a rollback, so those
    // prepared before the refusal can still be used.
    notePrepared(steps, results);
    if (failed < results.size()) {
        Result failure = std::move(results[failed]);
        auto undo = pipeline({Exec(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint),
                              Exec(std::string("RELEASE SAVEPOINT ") + kSavepoint)});
        if (firstFailure(undo) < undo.size()) {
            // The transaction cannot be saved; the server has it aborted.
            pipeline({Exec("ROLLBACK")});
            tx_ = Tx::None;
            guardSet_ = false;
            replay_.clear();
            open_.clear();
        }
        throwRefused(failure.get());
    }
    std::vector<Result> out;
    for (size_t i = first; i + 1 < steps.size(); ++i) out.push_back(std::move(results[i]));
    return out;
}

// Tries the waiting adds and the statement as one batch, and falls back to one batch each if that
// is refused. In the fallback every add is tried; the first refusal not marked ignoreRefusal is
// reported, and the statement itself is then not run.
std::vector<Result> Session::runProtectedWithLater(std::vector<Step>& mains) {
    std::vector<LaterAdd> adds = std::move(later_);
    later_.clear();
    std::vector<Step> batch;
    for (const LaterAdd& a : adds)
        for (Step& st : preparedSteps(a.sql, a.values)) batch.push_back(std::move(st));
    // Counts steps, not adds, since an add may bring a Prepare step with it. The mains are copied
    // below because the fallback needs them again.
    const size_t count = batch.size();
    for (const Step& st : mains) batch.push_back(st);
    try {
        auto results = runProtected(std::move(batch));
        results.erase(results.begin(), results.begin() + static_cast<long>(count));
        return results;
    } catch (const DatabaseError&) {
        // Which statement was refused is not known: each add alone, then
        // the statement.
    }
    std::string refused;
    for (const LaterAdd& a : adds) {
        try {
            runProtected(preparedSteps(a.sql, a.values));
        } catch (const DatabaseError& e) {
            if (!a.ignoreRefusal && refused.empty())
                refused = "the add of a row to " + a.table + " was refused: " + e.what();
        }
    }
    if (!refused.empty()) throw std::runtime_error(refused);
    return runProtected(std::move(mains));
}

void Session::addLater(LaterAdd add) {
    // The places that empty later_ leave laterTables_ as it is, so the list starts afresh with the
    // first add of a new queue.
    if (later_.empty()) laterTables_.clear();
    if (std::find(laterTables_.begin(), laterTables_.end(), add.table) == laterTables_.end())
        laterTables_.push_back(add.table);
    later_.push_back(std::move(add));
    if (later_.size() >= kMaxLaterAdds) flushLater();
}

void Session::flushLater() {
    if (later_.empty()) return;
    if (tx_ == Tx::Explicit)
        runGuarded({});
    else
        runProtected({});
}

// A search of the text, not a parse: a table's name anywhere in the SQL counts.
bool Session::laterTouches(std::string_view sql) const {
    if (later_.empty()) return false;
    for (const std::string& table : laterTables_)
        if (ContainsNoCase(sql, table)) return true;
    return false;
}

std::vector<Result> Session::runBare(std::vector<Step> mains) {
    auto results = pipeline(mains);
    notePrepared(mains, results);
    size_t failed = firstFailure(results);
    if (failed < results.size()) throwRefused(results[failed].get());
    return results;
}

// With no transaction open the server commits the write itself. In one opened for cursors, the
// write is followed at once by endImplicit instead of waiting for the cursors to finish.
std::vector<Result> Session::runWrite(std::vector<Step> mains) {
    if (tx_ == Tx::None) return runBare(std::move(mains));
    auto out = runProtected(std::move(mains));
    if (tx_ == Tx::Implicit) endImplicit();
    return out;
}

// Leaves the guard savepoint standing after success, so the next call need not set one. After a
// refusal, backToGuard undoes everything since the guard and sends replay_ again. Only adds get
// into replay_, so a statement that changes rows must come with `add`, or a later return to the
// guard would lose its work.
std::vector<Result> Session::runGuarded(std::vector<Step> mains, const LaterAdd* add) {
    if (tx_ == Tx::Implicit) return runProtected(std::move(mains));
    if (tx_ == Tx::None) return runBare(std::move(mains));
    // A read leaves the adds waiting: what it reads is not theirs.
    std::vector<LaterAdd> adds;
    if (add || mains.empty()) adds = std::exchange(later_, {});
    std::vector<Step> steps;
    // Limits how much one refusal can make the session send again: the old guard's adds become
    // final, and a new guard is set in the same pipeline.
    if (replay_.size() >= kMaxReplay && guardSet_) {
        steps.push_back(Exec(std::string("RELEASE SAVEPOINT ") + kGuardSavepoint));
        guardSet_ = false;
        replay_.clear();
    }
    const bool setting = !guardSet_;
    if (setting) steps.push_back(Exec(std::string("SAVEPOINT ") + kGuardSavepoint));
    // libpq does not allow COPY in pipeline mode, so the guard has to be set in a pipeline of its
    // own before the copying starts.
    if (adds.size() >= kCopyFrom && Copyable(adds)) {
        // The guard first, then the adds by COPY, then the statement.
        if (!steps.empty()) {
            auto results = pipeline(steps);
            const size_t failed = firstFailure(results);
            if (failed < results.size()) throwRefused(results[failed].get());
            guardSet_ = true;
        }
        // One bad row refuses a whole COPY and leaves the transaction aborted. Going back to the
        // guard also removes the tables copied before it; then each add runs alone, so that only
        // the bad ones are left out.
        if (copyAdds(adds)) {
            for (LaterAdd& a : adds) replay_.push_back(std::move(a));
        } else {
            backToGuard();
            retryAlone(adds);
        }
        if (mains.empty()) return {};
        return runGuarded(std::move(mains), add);
    }
    // With no guard yet, one close pending and two adds already prepared, guardAt is 1 and first
    // is 4. A failure at 0 means the guard was never set, one at 2 or 3 is an add's, and one at 4
    // is the statement's.
    const size_t guardAt = steps.size();
    for (const auto& name : pendingCloses_) steps.push_back(Exec("CLOSE " + name));
    pendingCloses_.clear();
    for (const LaterAdd& a : adds)
        for (Step& st : preparedSteps(a.sql, a.values)) steps.push_back(std::move(st));
    const size_t first = steps.size();
    // Copied, not moved, as the mains are run again when one of the adds sent along is refused.
    for (const Step& st : mains) steps.push_back(st);
    auto results = pipeline(steps);
    notePrepared(steps, results);
    const size_t failed = firstFailure(results);
    if (setting && failed >= guardAt) guardSet_ = true;
    if (failed == results.size()) {
        for (LaterAdd& a : adds) replay_.push_back(std::move(a));
        if (add) replay_.push_back(*add);
        results.erase(results.begin(), results.begin() + static_cast<long>(first));
        return results;
    }
    Result failure = std::move(results[failed]);
    if (failed >= first)  // the adds sent along were accepted: they go back with the others
        for (LaterAdd& a : adds) replay_.push_back(std::move(a));
    backToGuard();
    if (failed < first && !adds.empty()) {
        // One of the adds sent along: each alone, then the statement.
        retryAlone(adds);
        return runGuarded(std::move(mains), add);
    }
    throwRefused(failure.get());
}

// A COPY has one column list for all its rows, so each table may appear with one statement text
// only. The " VALUES (" is where copyAdds cuts that text.
bool Session::Copyable(const std::vector<LaterAdd>& adds) {
    std::unordered_map<std::string_view, std::string_view> statementOf;  // by table
    for (const LaterAdd& a : adds) {
        if (a.sql.find(" VALUES (") == std::string::npos) return false;
        auto [it, added] = statementOf.emplace(a.table, a.sql);
        if (!added && it->second != a.sql) return false;
    }
    return true;
}

// Sends one COPY per table, keeping the order of the rows within a table but not between tables.
// False means a refusal: the transaction is then aborted, and the caller must go back to the guard
// before sending anything else.
bool Session::copyAdds(const std::vector<LaterAdd>& adds) {
    std::vector<std::string_view> tables;  // in the order first added to
    for (const LaterAdd& a : adds)
        if (std::find(tables.begin(), tables.end(), a.table) == tables.end()) tables.push_back(a.table);
    PGconn* c = conn();
    for (std::string_view table : tables) {
        const LaterAdd* first = nullptr;
        std::string block;
        for (const LaterAdd& a : adds) {
            if (a.table != table) continue;
            if (!first) first = &a;
            for (size_t i = 0; i < a.values.size(); ++i) {
                if (i > 0) block += '\t';
                AppendCopyField(block, a.values[i]);
            }
            block += '\n';
        }
        // INSERT INTO T (columns) VALUES (...) as COPY T (columns) FROM STDIN
        const std::string& insert = first->sql;
        constexpr std::string_view kInsert = "INSERT INTO ";
        // For "INSERT INTO T (A, B) VALUES ($1, $2)" the cut is at 20 and the prefix is 12 long,
        // so the 8 characters "T (A, B)" remain.
        const size_t values = insert.rfind(" VALUES (");
        const std::string copy = "COPY " + insert.substr(kInsert.size(), values - kInsert.size()) + " FROM STDIN";
        ensureUsable();
        ++counts["copy"];
        Result start(PQexec(c, copy.c_str()));
        if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
            if (PQstatus(c) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(c)));
            return false;
        }
        if (PQputCopyData(c, block.data(), static_cast<int>(block.size())) != 1 || PQputCopyEnd(c, nullptr) != 1)
            throwLost(OneLine(PQerrorMessage(c)));
        bool accepted = true;
        // Reads on to the null even after a refusal, since libpq takes no new command while
        // results are outstanding.
        while (Result r{PQgetResult(c)})
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) accepted = false;
        if (PQstatus(c) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(c)));
        if (!accepted) return false;
    }
    return true;
}

// Restores the state after the last accepted add. ROLLBACK TO leaves the savepoint itself in
// place, so guardSet_ stays true and the guard can serve again. If the replay is refused, the
// second call finds no guard, rolls the whole transaction back and throws.
void Session::backToGuard() {
    if (!guardSet_) {
        // No way back: the server holds the transaction aborted.
        pipeline({Exec("ROLLBACK")});
        tx_ = Tx::None;
        guardSet_ = false;
        replay_.clear();
        open_.clear();
        throw std::runtime_error("the PostgreSQL transaction of the run could not be kept after a refused statement");
    }
    std::vector<Step> steps{Exec(std::string("ROLLBACK TO SAVEPOINT ") + kGuardSavepoint)};
    for (const LaterAdd& a : replay_)
        for (Step& st : preparedSteps(a.sql, a.values)) steps.push_back(std::move(st));
    auto results = pipeline(steps);
    if (firstFailure(results) < results.size()) {
        guardSet_ = false;
        backToGuard();  // ends the transaction
    }
}

// Each accepted add enters replay_ through the `add` argument, so the refusal of a later one does
// not lose it. All are tried before the first refusal that matters is thrown.
void Session::retryAlone(const std::vector<LaterAdd>& adds) {
    std::string refused;
    for (const LaterAdd& a : adds) {
        try {
            runGuarded(preparedSteps(a.sql, a.values), &a);
        } catch (const DatabaseError& e) {
            if (!a.ignoreRefusal && refused.empty())
                refused = "the add of a row to " + a.table + " was refused: " + e.what();
        }
    }
    if (!refused.empty()) throw std::runtime_error(refused);
}

// Gives one step, or two when the SQL has yet to be prepared. The run step keeps a pointer to
// `values`, so the caller's vector must outlive the pipeline call.
std::vector<Step> Session::preparedSteps(const std::string& sql,
                                         const std::vector<std::optional<std::string>>& values) {
    std::vector<Step> steps;
    Step run;
    run.kind = Step::Kind::RunPrepared;
    run.name = preparedName(sql, static_cast<int>(values.size()), steps);
    run.values = &values;
    steps.push_back(std::move(run));
    return steps;
}

// The name is not recorded here, as the Prepare may yet be refused or skipped; notePrepared does
// that on success. Until then the same SQL gets a new serial each time, for example frtgn_s5 and
// frtgn_s6 in one batch, so the names do not clash.
std::string Session::preparedName(const std::string& sql, int count, std::vector<Step>& steps) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    Step s;
    s.kind = Step::Kind::Prepare;
    s.name = "frtgn_s" + std::to_string(++statementSerial_);
    s.sql = sql;
    s.paramCount = count;
    steps.push_back(s);
    return s.name;
}

void Session::notePrepared(const std::vector<Step>& steps, const std::vector<Result>& results) {
    for (size_t i = 0; i < steps.size() && i < results.size(); ++i)
        if (steps[i].kind == Step::Kind::Prepare && Succeeded(results[i].get()))
            prepared_[steps[i].sql] = steps[i].name;
}

void Session::begin() {
    if (tx_ == Tx::Explicit) throw DatabaseError(0, "a transaction is already open");
    ensureUsable();
    if (tx_ == Tx::None) runBare({Exec("BEGIN")});
    // A transaction the backend opened for its cursors holds reads only
    // (writes commit at once): it simply becomes the run's.
    tx_ = Tx::Explicit;
    guardSet_ = false;
    replay_.clear();
}

void Session::commit() {
    if (tx_ != Tx::Explicit) throw DatabaseError(0, "there is no open transaction to commit");
    finishTransaction("COMMIT");
}

// Does nothing when the run has no transaction open, whereas commit throws in that case.
void Session::rollback() {
    if (tx_ != Tx::Explicit) return;
    if (broken_ || PQstatus(conn()) != CONNECTION_OK) {
        // The server has dropped the transaction with the connection.
        tx_ = Tx::None;
        guardSet_ = false;
        replay_.clear();
        return;
    }
    finishTransaction("ROLLBACK");
}

// open_ holds a plain pointer, which finishTransaction calls through. The cursor must therefore be
// taken out, by release or forget, before it is destroyed.
std::string Session::newCursorName(OpenCursor* cursor, int& id) {
    id = ++cursorSerial_;
    open_[id] = cursor;
    return "frtgn_c" + std::to_string(id);
}

// A CLOSE is queued, not sent, and travels with the next batch. None is needed when the
// transaction is over or about to end, nor after a failed fetch, where the cursor passes close as
// false. When the last cursor of an implicit transaction goes, the transaction ends with it.
void Session::release(int id, const std::string& name, bool close) {
    open_.erase(id);
    if (tx_ == Tx::None || finishing_) return;
    if (tx_ == Tx::Implicit && open_.empty()) {
        endImplicit();
        return;
    }
    if (close) pendingCloses_.push_back(name);
}

// Asks the catalogue once per table and keeps flags indexed by attribute number. A refused query
// is remembered as an empty list, so it is not repeated and the columns stay integers.
bool Session::isTimeColumn(Oid table, int attnum) {
    auto it = timeColumns_.find(table);
    if (it == timeColumns_.end()) {
        std::vector<bool> flags;
        std::vector<std::optional<std::string>> values{std::to_string(table)};
        try {
            std::vector<Step> steps{
                Exec("SELECT c.relname, a.attnum, a.attname FROM pg_catalog.pg_attribute a"
                     " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                     " WHERE a.attrelid = $1 AND a.attnum > 0",
                     &values)};
            auto results = tx_ == Tx::None ? runBare(std::move(steps)) : runProtected(std::move(steps));
            const PGresult* r = results[0].get();
            for (int row = 0; row < PQntuples(r); ++row) {
                const TableDef* def = findTable(Upper(PQgetvalue(r, row, 0)));
                if (!def) continue;
                int num = std::atoi(PQgetvalue(r, row, 1));
                std::string name = Upper(PQgetvalue(r, row, 2));
                for (const ColumnDef& c : def->columns) {
                    if (c.name != name || c.kind != ColumnKind::Time) continue;
                    // Attribute numbers start at 1, so slot 0 is unused: a time column numbered 3
                    // gives four flags, and a later question about number 5 falls outside and is
                    // false.
                    if (flags.size() <= static_cast<size_t>(num)) flags.resize(static_cast<size_t>(num) + 1);
                    flags[static_cast<size_t>(num)] = true;
                }
            }
        } catch (const DatabaseError&) {
            // Without the catalogue the column reads as a plain integer.
        }
        it = timeColumns_.emplace(table, std::move(flags)).first;
    }
    return attnum > 0 && static_cast<size_t>(attnum) < it->second.size() && it->second[static_cast<size_t>(attnum)];
}

// Picks the column once per table: "ID" when the layout has autoId, else the stored-order column
// if the server's table has one, else ctid. With qualifier "E" the first case gives "E.ID".
// to_regclass yields NULL for an unknown table, so that case finds no row instead of raising an
// error.
std::string Session::storedOrderOf(std::string_view table, std::string_view qualifier) {
    std::string name = Upper(table);
    auto it = storedOrder_.find(name);
    if (it == storedOrder_.end()) {
        std::string column = "ctid";
        const TableDef* def = findTable(name);
        if (def && def->autoId) column = "ID";
        std::vector<std::optional<std::string>> values{name, "frtgn_row"};  // kStoredOrderColumn as the server folds it
        try {
            std::vector<Step> steps{
                Exec("SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass($1)"
                     " AND attname = $2 AND NOT attisdropped",
                     &values)};
            auto results = tx_ == Tx::None ? runBare(std::move(steps)) : runProtected(std::move(steps));
            if (column == "ctid" && PQntuples(results[0].get()) > 0) column = kStoredOrderColumn;
        } catch (const DatabaseError&) {
            // Without the catalogue the row's place serves.
        }
        it = storedOrder_.emplace(name, column).first;
    }
    return std::string(qualifier) + "." + it->second;
}

// Changes only the session's own record; PgCursor has already sent the ROLLBACK if its BEGIN was
// accepted.
void Session::failedImplicit() {
    tx_ = Tx::None;
    guardSet_ = false;
    replay_.clear();
    pendingCloses_.clear();
}

// Waiting adds go first, so a refusal among them stops the commit while the transaction is still
// open; on a rollback they are simply dropped. Cursors are then read to their end, because the
// server closes them with the transaction.
void Session::finishTransaction(const char* command) {
    if (std::string_view(command) == "COMMIT") flushLater();
    later_.clear();
    // The cursors first: drain() may run statements and change `open_`.
    std::vector<OpenCursor*> cursors;
    for (auto& [id, c] : open_) cursors.push_back(c);
    // Tells release, which draining cursors call, not to queue a CLOSE for a transaction about to
    // end. It is reset on a throw as well, or later closes would be skipped.
    finishing_ = true;
    try {
        for (OpenCursor* c : cursors) c->drain();
    } catch (...) {
        finishing_ = false;
        throw;
    }
    finishing_ = false;
    for (OpenCursor* c : cursors) c->orphan();
    open_.clear();
    pendingCloses_.clear();
    // Reset before the command is sent, so that a refused COMMIT does not leave the session
    // believing a transaction is open.
    tx_ = Tx::None;
    guardSet_ = false;
    replay_.clear();
    auto results = pipeline({Exec(command)});
    if (!Succeeded(results[0].get())) throwRefused(results[0].get());
}

}  // namespace frtgn::pg
