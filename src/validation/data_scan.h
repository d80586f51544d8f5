// The data rules applied to whole tables: every stored value of a table
// that breaks them, the keys of a table read by key that more than one row
// holds, and dates held as text where the procedure's statements compare
// them. `frtgn check` scans every table a run reads; a run scans the
// process-level tables before it starts and refuses what it finds (one
// employee's rows it checks as it reads them).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "validation/data_rules.h"

namespace frtgn {

struct DataProblem {
    std::string table, column;
    std::string text;  // "employee E1: HSL.SALARIO 'abc' is not a number"
    OnBadValue action;
};
// The problem and what a run does with it: "...: row not read" or "...:
// the run is refused (nothing written)".
std::string DescribeProblem(const DataProblem& p);

// The tables a run reads for its employees and concepts (not its outputs,
// the register or the parameters, which are checked on their own).
std::span<const char* const> TablesTheRunReads();

// Every value of `table` (of the rows `where` selects, "" for all, with
// `params` for its "?") that breaks the data rules, one problem per value.
std::vector<DataProblem> ValueProblemsOf(Backend& be, std::string_view table, const std::string& where = "",
                                         std::span<const Cell> params = {});
// The keys of `table` held by more than one row (the table is read by key,
// so all but one of them would never be read, or be read twice); the
// parameter tables compare their keys ignoring case. Of the rows `where`
// selects ("" for all, with `params` for its "?"): a condition on the key's
// columns gives the same lines as the whole table gives for those keys.
std::vector<DataProblem> DuplicatedKeysOf(Backend& be, std::string_view table, const std::string& where = "",
                                          std::span<const Cell> params = {});
// The periods of CPR (of one payroll, or of every payroll when `type` is
// empty) whose first day lies inside another period of the same payroll:
// a day would be paid by two periods.
std::vector<DataProblem> OverlappingPeriodsOf(Backend& be, std::string_view type = "", std::string_view klass = "");
// SQLite: the date columns of `table` that the procedure's statements
// compare and that hold dates as text, with how many rows hold one.
std::vector<DataProblem> DatesAsTextOf(Backend& be, std::string_view table);

}  // namespace frtgn
