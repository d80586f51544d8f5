// What the host checks of a run before anything is written: the options of
// the request on their own, then the request against the database (its
// schema, the process, the employees asked for). Each refusal is a
// UsageError naming the bad input (exit status 2).
#pragma once

#include <memory>
#include <string>

#include "app/run_types.h"

namespace frtgn {

class Backend;
class DataLibrary;

// Normalises and checks the period options; throws UsageError.
void ValidatePeriod(RunRequest& request);

// Normalises and checks the options of the request (ValidatePeriod and what
// only explain needs).
void CheckRequest(RunRequest& request);

// Opens an existing database; refuses (UsageError) one that cannot be used
// as given (missing, a folder, not a database, cut short), as its engine
// judges it.
std::unique_ptr<Backend> OpenGivenDatabase(const std::string& target);

// Opens the database the request names, as OpenGivenDatabase does.
std::unique_ptr<Backend> OpenRunDatabase(const RunRequest& request);

// The schema, the process (left in the PRT buffer with its payroll in NOM),
// the employees asked for and the paying period.
std::vector<std::string> CheckRequestAgainstDatabase(DataLibrary& db, const RunRequest& request);

// Refuses a run whose period and origin already hold novelties, unless the
// request replaces them, appends to them or writes nothing.
void CheckRerun(DataLibrary& db, const RunRequest& request);

}  // namespace frtgn
