// Random companies for comparing the two database engines and for smoking
// out faults of the procedure: a seed gives a whole payroll database (its
// rows in the order they are stored) and the runs to make on it. The same
// seed gives the same company on every platform and compiler: the numbers
// come from std::mt19937_64, whose output the language fixes, mapped to
// ranges by the generator's own arithmetic, and every draw is a statement of
// its own (never two draws in the arguments of one call, whose order of
// evaluation is the compiler's choice).
//
// A company holds every calculation type, both selection modes (the
// employees of a payroll, or an occupation grouping), every way of choosing
// the concepts (a grouping, a retroactive concept, both), plain, flexible
// and subject salaries (types "M" and "D"), vacations of both tables,
// payments already made, subject salaries, attendance and liquidation
// novelties, earlier employments with the seniority table, averages and
// split bases, several payrolls and paying periods, retired employees, and
// data at the edges (no old salary, a payroll type of no hours, codes with
// quotes, zero hours authorised, hostile values: NULL or huge salaries and
// payments, parameters no reading covers) beside the values the procedure
// reads in its own way (parameters typed as texts, leading numbers,
// negatives, zeros and blanks, which take their fallbacks).
//
// Ties in the orders the procedure reads rows in (two employees of one
// surname, two rows of an occupation grouping with one occupation, two
// vacations of one year, two salary rows of one date...) and rows without a
// date in a column the procedure sorts by (a salary row, an earlier
// employment or a liquidation novelty of no date) can be left out: without
// them every such order is total and has a value in every key, which is
// what the engines agreed on before they broke ties in stored order and
// sorted missing values alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace frtgn::test {

struct CompanyRow {
    std::string table;
    std::vector<std::string> columns;
    std::vector<Cell> values;
};

// One run to make on the company: a process paid in one paying period.
struct CompanyRun {
    std::string process, payrollType, payrollClass, year, month, period;
    std::string origin;                       // the process's PRT.ORIGEN
    int32_t periodFirst = 0, periodLast = 0;  // the paying period's days
    bool debug = true;                        // the run's debug switch (--debug)
    // a second run of a process: appended (after the novelties already
    // there, leaving out those of an employee and concept already paid),
    // replacing its novelties, or dry (rolled back)
    bool append = false, replace = false, dryRun = false;
};

struct RandomCompanyOptions {
    bool ties = true;       // rows that tie in the orders the procedure reads
    bool nullDates = true;  // rows without a date in a column the procedure sorts by
    int maxEmployees = 24;
};

struct RandomCompany {
    uint64_t seed = 0;
    std::vector<CompanyRow> rows;  // in the order they are stored
    std::vector<CompanyRun> runs;  // in the order they are made
    int employees = 0;
    // Employees with a salary row of a hostile value (NULL, or beyond what
    // a salary can be) dated before their change date, which every run
    // reads: a completed run pays them nothing.
    std::vector<std::string> hostileSalaries;
    // Parameter values the procedure reads (texts, leading numbers,
    // negatives, zeros, blanks: "concept C parameter K = 'V'"), which no run
    // may refuse; and values no reading covers, which refuse the runs of
    // their concept's processes.
    std::vector<std::string> readParameters, hostileParameters;
    // What the company holds, for a message: employees, concepts, processes.
    std::string Describe() const;
};

RandomCompany MakeRandomCompany(uint64_t seed, const RandomCompanyOptions& options = {});

// Stores the company's rows in an initialised, empty database, in one
// transaction; `withoutTraceSwitches` leaves out the concepts' "Frt:Debug"
// parameters.
void LoadCompany(Backend& backend, const RandomCompany& company, bool withoutTraceSwitches = false);

}  // namespace frtgn::test
