// The rows of one statement on a PostgreSQL server (see pg_cursor.h).
#include "backend/postgresql/pg_cursor.h"

#include <utility>

#include "backend/postgresql/pg_values.h"
#include "platform/values.h"

namespace frtgn::pg {

PgCursor::PgCursor(const std::shared_ptr<Session>& session, const std::string& sql,
                   const std::vector<std::optional<std::string>>& values)
    : session_(session) {
    Session& s = *session;
    name_ = s.newCursorName(this, id_);
    serverOpen_ = true;
    std::vector<Step> mains{Exec("DECLARE " + name_ + " NO SCROLL CURSOR FOR " + sql, &values),
                            Exec("FETCH " + std::to_string(kFetchRows) + " FROM " + name_)};
    std::vector<Result> results;
    try {
        if (s.tx() == Session::Tx::None) {
            // The backend's own transaction, for this cursor and any
            // opened while it is read.
            mains.insert(mains.begin(), Exec("BEGIN"));
            auto raw = s.pipeline(mains);
            size_t failed = Session::firstFailure(raw);
            if (failed < raw.size()) {
                Result failure = std::move(raw[failed]);
                if (failed > 0) s.pipeline({Exec("ROLLBACK")});
                s.failedImplicit();
                s.throwRefused(failure.get());
            }
            s.startImplicit();
            results.push_back(std::move(raw[1]));
            results.push_back(std::move(raw[2]));
        } else {
            results = s.runProtected(std::move(mains));
        }
    } catch (...) {
        serverOpen_ = false;
        s.forget(id_);
        throw;
    }
    describe(results[1].get(), s);
    take(std::move(results[1]));
}

PgCursor::PgCursor(const std::shared_ptr<Session>& session, Result whole) : session_(session) {
    describe(whole.get(), *session);
    batches_.push_back(std::move(whole));
}

PgCursor::~PgCursor() {
    try {
        closeServerSide();
    } catch (...) {
        // Nothing to report from a destructor; a lost connection shows
        // at the next statement.
    }
}

bool PgCursor::next(std::vector<Cell>& row) {
    for (;;) {
        if (!batches_.empty()) {
            const PGresult* r = batches_.front().get();
            if (row_ < PQntuples(r)) {
                row.resize(columns_.size());
                for (size_t c = 0; c < columns_.size(); ++c) row[c] = CellOf(r, row_, fields_[c], types_[c], kinds_[c]);
                ++row_;
                return true;
            }
            batches_.pop_front();
            row_ = 0;
            continue;
        }
        if (pendingError_) {
            auto e = std::exchange(pendingError_, nullptr);
            std::rethrow_exception(e);
        }
        if (!serverOpen_) return false;
        fetch("FETCH " + std::to_string(kFetchRows));
    }
}

void PgCursor::drain() {
    if (!serverOpen_) return;
    try {
        fetch("FETCH ALL");
    } catch (const ConnectionError&) {
        throw;
    } catch (...) {
        pendingError_ = std::current_exception();
    }
    serverOpen_ = false;
}

void PgCursor::describe(const PGresult* r, Session& s) {
    int n = PQnfields(r);
    for (int i = 0; i < n; ++i) {
        // The stored-order column of a table is the backend's own, as the
        // rowid is SQLite's: a "SELECT *" does not show it.
        Oid table = PQftable(r, i);
        if (table != InvalidOid && std::string_view(PQfname(r, i)) == "frtgn_row") continue;
        fields_.push_back(i);
        columns_.push_back(Upper(PQfname(r, i)));
        types_.push_back(PQftype(r, i));
        kinds_.push_back(KindOf(types_.back()));
        // Times of day are INTEGER columns: the table list tells them
        // from other integers.
        if (types_.back() == kInt4 && table != InvalidOid && s.isTimeColumn(table, PQftablecol(r, i)))
            kinds_.back() = ColumnKind::Time;
    }
}

std::shared_ptr<Session> PgCursor::lock() const {
    auto s = session_.lock();
    if (!s) throw ConnectionError("the PostgreSQL connection of this statement was closed");
    return s;
}

void PgCursor::fetch(const std::string& command) {
    auto s = lock();
    std::vector<Result> results;
    try {
        results = s->runProtected({Exec(command + " FROM " + name_)});
    } catch (const ConnectionError&) {
        serverOpen_ = false;
        throw;
    } catch (...) {
        // A cursor whose statement failed while running cannot go on.
        closeServerSide(false);
        throw;
    }
    take(std::move(results[0]));
}

void PgCursor::take(Result r) {
    bool exhausted = PQntuples(r.get()) < kFetchRows;
    batches_.push_back(std::move(r));
    if (exhausted) closeServerSide();
}

void PgCursor::closeServerSide(bool close) {
    if (!serverOpen_) return;
    serverOpen_ = false;
    if (auto s = session_.lock()) s->release(id_, name_, close);
}

}  // namespace frtgn::pg
