// A random company run on both engines: the company is stored in an SQLite
// database and in a PostgreSQL schema row for row in the same order, its
// runs are made on each one after the other, and after every run the
// outcome, the register row, the novelties (every column of NVN), the text
// file and the trace log must be the same, line for line. The SQLite runs
// are also checked for results that are wrong on any engine: a run that
// fails, a value that is not a number, a negative novelty, a division by
// zero or an invalid operation of the processor during the run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_types.h"
#include "random_company.h"

namespace frtgn::test {

struct ComparisonOutcome {
    int runs = 0;
    int64_t novelties = 0;                 // NVN rows on SQLite after the last run
    std::vector<std::string> differences;  // SQLite against PostgreSQL
    std::vector<std::string> faults;       // wrong on SQLite whatever the other engine does
};

// The request of one of a company's runs, writing its text file in `dir`.
RunRequest RequestFor(const CompanyRun& run, const std::filesystem::path& dir);

// Loads `company` into the empty databases (`pg` may be null: SQLite only)
// and makes its runs there, writing the text files in `dir`.
ComparisonOutcome CompareCompany(const RandomCompany& company, Backend& sqlite, Backend* pg,
                                 const std::filesystem::path& dir);

// The same on new databases: an SQLite one (in memory, or the new file
// `sqlitePath`, kept with the company and its runs for a closer look), and a
// schema of its own on the PostgreSQL server of `pgUri` (none when it is
// empty), dropped afterwards.
ComparisonOutcome CompareCompanyOnNewDatabases(const RandomCompany& company, const std::string& pgUri,
                                               const std::string& sqlitePath = ":memory:");

}  // namespace frtgn::test
