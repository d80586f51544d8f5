// frtgn check: the schema problems and the data problems a run would meet,
// found without writing anything, one line each. The same words as the
// run's own diagnostics, so that a line of check and a line of a run's
// trace log about one value read alike.
#pragma once

#include <string>
#include <vector>

namespace frtgn {

class Backend;

// Tables and columns of the table layout that the database lacks: "table
// PTUD is missing", "table EMP has no column F_ULT_SALAR"; and, with
// `unreadable`, the tables whose columns cannot be read (a view of a table
// that is gone), which a run meets as the refused statement they are.
std::vector<std::string> SchemaProblems(Backend& be, bool unreadable = true);

// Refuses (UsageError) a database that lacks a table or a column a run
// reads or writes, naming the first and counting the others.
void CheckTablesAndColumns(Backend& be, const std::string& target);

// Every problem a run would meet: the schema problems, and in the data texts
// that are not UTF-8, codes longer than their width, date columns holding
// values that are no date (or dates held as text), salaries that are not
// numbers or out of range, active employees without a salary row, concepts
// of an unknown calculation type, and parameters out of range. `processes`
// (codes; empty: all) limits the concepts to those the processes evaluate.
// Throws UsageError when a process is not in PRT.
std::vector<std::string> CheckDatabase(Backend& be, const std::vector<std::string>& processes);

}  // namespace frtgn
