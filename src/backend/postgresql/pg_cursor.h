// The rows of one statement on a PostgreSQL server, streamed through a
// server-side cursor, so several statements may be read at once on the one
// connection (the employee statement stays open while the statements of
// each employee run). Rows come kFetchRows at a time; a cursor whose
// transaction ends reads its remaining rows first, so it reads on to its end.
#pragma once

#include <libpq-fe.h>

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/postgresql/pg_session.h"

namespace frtgn::pg {

class PgCursor final : public Cursor, public OpenCursor {
public:
    // Declares the cursor and fetches its first rows, in the run's
    // transaction or, with none open, in one of the backend's own.
    PgCursor(const std::shared_ptr<Session>& session, const std::string& sql,
             const std::vector<std::optional<std::string>>& values);

    // The rows of a statement that cannot be a cursor's (an INSERT with
    // RETURNING, SHOW), run already.
    PgCursor(const std::shared_ptr<Session>& session, Result whole);

    ~PgCursor() override;

    const std::vector<std::string>& columns() const override { return columns_; }
    const std::vector<ColumnKind>& kinds() const override { return kinds_; }

    bool next(std::vector<Cell>& row) override;

    // Reads every remaining row now (before the transaction ends); a
    // refusal is kept for `next` to report after the rows read before it.
    void drain() override;

    // True when every row is in hand (the server side is closed).
    bool complete() const { return !serverOpen_; }

    // The transaction that held the server side has ended.
    void orphan() override { serverOpen_ = false; }

private:
    void describe(const PGresult* r, Session& s);

    std::shared_ptr<Session> lock() const;

    void fetch(const std::string& command);

    void take(Result r);

    void closeServerSide(bool close = true);

    std::weak_ptr<Session> session_;
    int id_ = 0;
    std::string name_;
    bool serverOpen_ = false;
    std::vector<std::string> columns_;
    std::vector<ColumnKind> kinds_;
    std::vector<Oid> types_;
    std::vector<int> fields_;  // the result field of each column shown
    std::deque<Result> batches_;
    int row_ = 0;
    std::exception_ptr pendingError_;
};

}  // namespace frtgn::pg
