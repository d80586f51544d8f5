// Codes that one table names of another's rows, followed as a run follows
// them: an employee's payroll type and class (TNM, NOM), the concepts of
// payments, groupings and concept parameters (CPT), the employees of salary,
// payment and vacation rows (EMP), and what cancels a process's run at its
// start. Each line names the code, the tables and, where one row differs
// only by blanks, case or leading zeros, the row likely meant ('1' -> '01').
#pragma once

#include <string>
#include <vector>

namespace frtgn {

class Backend;

// Codes of the tables a run reads that name no row where the run looks for
// it, one line per code and table (at most kShownCodes per column, then how
// many more). Problems: an employee's payroll type or class that no run
// selects ("EMP.TIPO_NOM '1' of 3 employee(s), such as E1, is not a payroll
// type of TNM, which holds '01' ..."). Notes: rows the run never reads, of a
// concept that is not in CPT or an employee that is not in EMP.
void CrossReferences(Backend& be, std::vector<std::string>& problems, std::vector<std::string>& notes);
inline constexpr size_t kShownCodes = 20;

// Why the procedure would cancel a run of `process` for `payrollType`
// (blank: not known) at its start, in the order it meets them: a
// PRT.CPT_RET that is not a row of CPT, a payroll type that is not a row of
// TNM (or TNM empty), no concept to pay (neither PRT.CPT_RET nor
// PRT.AGRUP_CPT, a grouping that CAD does not hold, CAD empty, or no concept
// of the grouping in CPT). Each line ends saying the run is cancelled.
struct StartCancellation {
    enum class Cause { ConceptNotDefined, PayrollTypeNotDefined, NoConcepts } cause;
    std::string text;
};
std::vector<StartCancellation> StartUpCancellations(Backend& be, const std::string& process,
                                                    const std::string& payrollType);

}  // namespace frtgn
