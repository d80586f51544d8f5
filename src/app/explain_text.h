// The readable form of explain: the records the run tells of one employee
// (state/explanation.h) laid out for a payroll analyst. Per concept: the
// calculation type in words, its formula as written and with the values put
// in, the adjustments after it and the novelties written, or why none was;
// for an employee the selection passed by, the reasons. Dates are dates,
// amounts plain decimals with thousands separated.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "state/explanation.h"

namespace frtgn {

class ExplainText {
public:
    explicit ExplainText(std::string process) : process_(std::move(process)) {}

    void addEmployee(const EmployeeExplanation& e);
    void addConcept(const ConceptExplanation& c);
    // Everything told so far; blank when the run told nothing.
    const std::string& text() const { return text_; }

private:
    void line(std::string_view indent, std::string_view text);
    void notSelected(const EmployeeExplanation& e);
    void days(const ConceptExplanation& c);
    void salaries(const ConceptExplanation& c);
    void paid(const ConceptExplanation& c);
    void formula(const ConceptExplanation& c);
    void adjustments(const ConceptExplanation& c);
    void novelties(const ConceptExplanation& c);

    std::string process_;
    std::string text_;
};

// Number and date forms of the readable explain.
std::string ExplainAmount(double value);  // 1,234.57; whole numbers without decimals
std::string ExplainDate(int32_t day);     // dd.mm.yyyy; "(none)" for 0

// The values a formula's names stand for in a concept's record.
std::map<std::string, double, std::less<>> FormulaValues(const ConceptExplanation& c);
// `formula` with each name replaced by `show(value)`.
std::string PutValues(std::string_view formula, const std::map<std::string, double, std::less<>>& values,
                      std::string (*show)(double));

}  // namespace frtgn
