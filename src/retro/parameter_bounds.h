// The concept and run parameters as the run reads them. A value is read as
// the number of its text and, not above 0, takes its fallback (the data
// rules of the parameters, validation/data_rules.h): such a value never
// refuses a run, and `frtgn check` names it as a note with what the run
// uses. A value no reading covers (a number beyond 1e15, a factor beyond
// 1000, a day count or date beyond the calendar) refuses the run before it
// starts; the run itself does not calculate a concept that holds one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

class PayrollLibrary;

struct ParameterProblem {
    std::string key;    // "Frt:DiasPago"
    std::string value;  // as stored
    std::string rule;   // what is wrong with it: "is beyond 1e15"
};

// The parameters of `conceptCode` whose values no reading covers, in the
// order the concept reads them.
std::vector<ParameterProblem> ConceptParameterProblems(PayrollLibrary& lib, std::string_view conceptCode);
// The run parameters no reading covers ("Frt:Fecha").
std::vector<ParameterProblem> RunParameterProblems(PayrollLibrary& lib);

// "concept 0012 parameter Frt:DiasPago = '2147483647' is beyond the
// calendar (...)"; a blank concept for a run parameter.
std::string DescribeParameterProblem(std::string_view conceptCode, const ParameterProblem& p);

// The values of the concept's parameters that are not plainly a number or
// that take their fallback, each as a note in the user's language with what
// the run uses: "concept 0012 parameter Frt:Factor = 'ABC' reads as 0: the
// concept's basic factor 1.25 is used". `basicFactor` is the concept's
// CPT.FCTBSC.
std::vector<std::string> ConceptParameterNotes(PayrollLibrary& lib, std::string_view conceptCode,
                                               double basicFactor);
// The same for the run parameters ("Frt:Fecha", "Frt:Debug").
std::vector<std::string> RunParameterNotes(PayrollLibrary& lib);

}  // namespace frtgn
