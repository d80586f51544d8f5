// The web host's own tables: the users (USR), their sessions (SES) and the
// audit log (AUD), kept where every frtgn process on a payroll database
// finds them. On PostgreSQL they are tables of the database. On SQLite they
// live in a companion file beside the payroll database, its path with
// "-web" added: a run holds SQLite's write lock on the payroll database for
// its whole transaction, and a sign-in, a session or an audit row must never
// wait for it. The audit log is kept as written: triggers refuse to change
// or delete its rows on both engines.
#pragma once

#include <memory>
#include <string>

#include "backend/backend.h"

namespace frtgn::web {

// Creates the tables, indexes and triggers that are missing (init, demo);
// `payroll` is the payroll database, open: on SQLite the users an older
// database kept in its own USR are copied to the companion when it has none.
void CreateHostStore(const std::string& db, Backend& payroll);

// The web host's tables of `db`; UsageError naming `frtgn init` when they
// are not there.
std::unique_ptr<Backend> OpenHostStore(const std::string& db);

}  // namespace frtgn::web
