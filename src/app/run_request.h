// What the host checks of a run before anything is written: the options of
// the request on their own, then the request against the database (its
// schema, the process, the employees asked for). Each refusal is a
// UsageError naming the bad input (exit status 2).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "app/run_types.h"

namespace frtgn {

class Backend;
class DataLibrary;

// Normalises and checks the period options; throws UsageError.
void ValidatePeriod(RunRequest& request);

// Where the run's text file goes: <app-path>FRTGN<user>.txt for a headless
// run, --file for the destination Archivo; "" for none.
std::string TextFileOf(const RunRequest& r);

// Normalises and checks the options of the request (ValidatePeriod and what
// only explain needs).
void CheckRequest(RunRequest& request);

// Read: the command only reads; Write: it writes; Create: it may make the
// SQLite file (init, demo), not under a name that reads like a connection
// string.
enum class DatabaseUse { Read, Write, Create };

// Opens the database `target` names for a command: every command opens its
// database here, so one that cannot be used as given is refused the same
// way everywhere (UsageError, exit status 2, naming it through
// shownTarget): a missing SQLite file (saying how to make one), a folder, a
// file that is not an SQLite database or is cut short (as SQLite judges
// it: UnusableDatabase), a read-only one
// for a command that writes, a PostgreSQL server that is not running,
// cannot be reached or refuses the login, and a database without one of
// `tables`. A failure once the work has begun is the work's own (exit 1).
std::unique_ptr<Backend> OpenDatabase(const std::string& target, DatabaseUse use,
                                      std::initializer_list<const char*> tables = {});

// Opens the database the request names (OpenDatabase).
std::unique_ptr<Backend> OpenRunDatabase(const RunRequest& request);

// The schema, the process (left in the PRT buffer with its payroll in NOM),
// the employees asked for and the paying period.
std::vector<std::string> CheckRequestAgainstDatabase(DataLibrary& db, const RunRequest& request);

// Refuses a run whose period and origin already hold novelties, unless the
// request replaces them, appends to them or writes nothing.
void CheckRerun(DataLibrary& db, const RunRequest& request);

}  // namespace frtgn
