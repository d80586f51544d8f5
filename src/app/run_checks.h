// What the host checks before a run writes anything: the paying period is
// a period of the paying payroll, the paying payroll is the process's own,
// the process's origin has not paid this payroll in another period, and the
// run parameters are in range. Each refusal names what it found (exit 2).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/run_types.h"
#include "validation/data_scan.h"

namespace frtgn {

class Backend;
class DataLibrary;
class PayrollLibrary;

// Throws UsageError; `db` holds the process record in its PRT buffer. The
// last check is the data rules of the process-level data (ProcessDataRefusals).
void CheckPayingPeriod(DataLibrary& db, const RunRequest& request);

// Whether the procedure cancels the run at its start (no concept, a
// retroactive concept that is not defined, a payroll type that is not a
// row of TNM): then it does so with its own trace line and exit 3 before
// any refusal of the host. A payroll type typed without its leading zeros
// gets a note naming the row of TNM meant.
bool CancelsAtStart(DataLibrary& db, const RunRequest& request, std::vector<std::string>& notes);

// The process-level data a run refuses to start with, one line each: the
// rows of ProcessRowProblems that break the data rules; keys held by more
// than one row of EMP or VSV; dates held as text where the
// statements compare them; the process's first or last period not a row of
// CPR; run and concept parameters that break the parameter rules.
std::vector<std::string> ProcessDataRefusals(DataLibrary& db, const RunRequest& request);
// The rows of the process-level tables a run of `process` paying payroll
// type `type` class `klass` reads, that break the data rules (values and
// duplicated keys): its PRT row; its payroll's CPR rows, its NOM row, the
// TNM rows of the paying payroll type and of the employees it selects; its
// concepts' CPT rows and their
// VCP keys, its grouping's CAD rows; the HCP schedules every run loads; the
// TAG rows of the seniority tables its concepts of types T and TN name and
// VLD when one of them counts earlier employments. A bad row of these
// tables that no run reads refuses nothing (check names it as a note).
std::vector<DataProblem> ProcessRowProblems(Backend& be, const std::string& process, const std::string& type,
                                            const std::string& klass);
// The first and last period of `process` that are not rows of CPR for the
// payroll type and class they are read in.
std::vector<std::string> ProcessPeriodProblems(Backend& be, const std::string& process, const std::string& type,
                                               const std::string& klass);
// The concepts a process evaluates (clipped): its grouping's members, or
// its retroactive concept alone.
std::set<std::string> ConceptsOfProcess(Backend& be, const std::string& process);
// The parameters of those concepts that no reading covers (a stored NaN or
// infinity, a number beyond 1e15, a factor beyond 1000, a day count or date
// beyond the calendar).
std::vector<std::string> ConceptParameterRefusals(Backend& be, const std::string& process);
// The run parameters no reading covers; `lib` holds the parameters loaded.
std::vector<std::string> RunParameterRefusals(Backend& be, PayrollLibrary& lib);

// The novelties an --append run adds to: the highest consecutive number of
// the period and origin, and each employee and concept (clipped) that has
// a novelty there.
struct NoveltiesThere {
    int32_t highest = 0;
    std::set<std::pair<std::string, std::string>> paid;
};
NoveltiesThere ReadNoveltiesThere(Backend& be, const RunRequest& request, const std::string& origin);

}  // namespace frtgn
