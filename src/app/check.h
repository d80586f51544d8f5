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

// Every problem a run would meet: the schema problems; every value of the
// tables a run reads that breaks the data rules (validation/data_rules.h),
// keys held by several rows, dates held as text where statements compare
// them, texts that are not UTF-8, active employees without a salary row,
// run parameters; and for each process (`processes`, codes; empty: every
// row of PRT) its periods that are not rows of CPR, a PRT.NOMINA that is no
// payroll of CPR, its concepts' parameters and unknown calculation types.
// Each line says what the run does with it (row not read, or the run
// refused); a bad process-level row that no run of those processes reads
// (ProcessRowProblems) is a note. Throws UsageError when a process is not
// in PRT.
//
// `notes`, when given, receives what the run reads other than as written,
// in the user's language: parameters that are not plainly a number or that
// take their fallback (with what the run uses), calculation types the run
// pays by the rule for any other code. Notes are no problems: a run of such
// data completes.
std::vector<std::string> CheckDatabase(Backend& be, const std::vector<std::string>& processes,
                                       std::vector<std::string>* notes = nullptr);

}  // namespace frtgn
