// Parameters out of range. A concept's day counts, dates and factors are
// typed by administrators; a value beyond what the calendar or a real can
// hold (2147483647 days, a date of 400 digits, a factor of 1e400) would make
// the date arithmetic or a value meaningless. Such a concept is not
// calculated: the run names the parameter and its value in the trace log,
// and `frtgn check` lists it before a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

class PayrollLibrary;

struct ParameterProblem {
    std::string key;    // "Frt:DiasPago"
    std::string value;  // as stored
    std::string rule;   // what is wrong with it: "is out of range (...)"
};

// The parameters of `conceptCode` whose values are out of range, in the
// order the concept reads them.
std::vector<ParameterProblem> ConceptParameterProblems(PayrollLibrary& lib, std::string_view conceptCode);
// The run parameters out of range ("Frt:Fecha").
std::vector<ParameterProblem> RunParameterProblems(PayrollLibrary& lib);

// "concept 0012 parameter Frt:DiasPago = '2147483647' is out of range (...)";
// a blank concept for a run parameter.
std::string DescribeParameterProblem(std::string_view conceptCode, const ParameterProblem& p);

}  // namespace frtgn
