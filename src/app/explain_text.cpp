// Laying out explain's records for people.
#include "app/explain_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

// The digits are grouped without their sign, which is put back at the end. For -1234567.5 the text
// is "1234567.50"; commas go in at 4 and then at 1, the trailing zero is dropped, and the result
// is "-1,234,567.5". Spanish swaps both signs in one pass, because replacing one after the other
// would turn them all into the same character.
std::string ExplainAmount(double value) {
    const double rounded = RoundDecimal(value, 2);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(rounded));
    std::string digits = buf;
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point), fraction = digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Working from the right keeps the earlier positions valid after an insertion, and stopping at
    // 0 avoids a comma in front of "123".
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), ",");
    // The sign is taken from the rounded value, so -0.001 shows as "0" and not "-0".
    std::string shown = (rounded < 0 ? "-" : "") + whole;
    if (!fraction.empty()) shown += "." + fraction;
    // in Spanish as a Spanish reader writes figures: 7.760.000, 0,5
    if (CurrentLanguage() == Language::Spanish)
        for (char& ch : shown) ch = ch == ',' ? '.' : ch == '.' ? ',' : ch;
    return shown;
}

std::string ExplainDate(int32_t day) {
    if (day == 0) return _("(none)");
    // in Spanish dd/mm/yyyy, as the rest of what people read
    return CurrentLanguage() == Language::Spanish ? DateForPeople(DateYmd(day), Language::Spanish) : DateDots(day);
}

// The keys are the names as the formulas spell them, and the match is exact, case included. A name
// added to a formula needs an entry here, or PutValues leaves it as a word. VALORFLEX is always
// given as 0. The transparent std::less<> lets a string_view be looked up without building a
// string.
std::map<std::string, double, std::less<>> FormulaValues(const ConceptExplanation& c) {
    return {
        {"w_DA", c.w_DA},
        {"w_DD", c.w_DD},
        {"Hrs_Dia", c.hrsDia},
        {"SlrDiaAnt", c.slrDiaAnt},
        {"SlrDiaAct", c.slrDiaAct},
        {"SlrAnt", c.slrAnt},
        {"SlrAct", c.slrAct},
        {"Factor", c.factor},
        {"FactorPgd", c.factorPgd},
        {"VlrPgdCpt", c.vlrPgdCpt},
        {"HorPgdCpt", c.horPgdCpt},
        {"VlrPago", c.vlrPago},
        {"HrsPago", c.hrsPago},
        {"FctInt", c.fctInt},
        {"Porcentaje", c.porcentaje},
        {"ValorObase", c.valorObase},
        {"VALORLIQ", c.valorLiq},
        {"VALORFLEX", 0},
    };
}

// Names are taken as the longest run of letters, digits and underscores, so "FactorPgd" is looked
// up whole and never replaced as "Factor" plus a rest. With Factor at 1.5 and ExplainAmount as
// `show`, "Factor * 30" becomes "1.5 * 30": the 30 is a run too, but has no entry and is copied.
std::string PutValues(std::string_view formula, const std::map<std::string, double, std::less<>>& values,
                      std::string (*show)(double)) {
    std::string out;
    size_t i = 0;
    // The cast is needed because isalnum is undefined for a negative char, which a byte of a UTF-8
    // letter can be.
    auto isName = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < formula.size()) {
        if (!isName(formula[i])) {
            out += formula[i++];
            continue;
        }
        size_t j = i;
        while (j < formula.size() && isName(formula[j])) ++j;
        const std::string_view name = formula.substr(i, j - i);
        const auto found = values.find(name);
        out += found != values.end() ? show(found->second) : std::string(name);
        i = j;
    }
    return out;
}

void ExplainText::line(std::string_view indent, std::string_view text) {
    text_ += indent;
    text_ += text;
    text_ += '\n';
}

void ExplainText::addEmployee(const EmployeeExplanation& e) {
    if (!e.found) {
        line("", "Employee " + e.employee + ": there is no such employee; process " + process_ + " did not select it");
        return;
    }
    line("", "Employee " + e.employee + " " + e.name);
    if (!e.processed && !e.noRaiseInRange) return notSelected(e);
    line("  ", "last raise " + ExplainDate(e.lastRaise) + "; hourly salary " + ExplainAmount(e.slrHorAnt) +
                   " before it, " + ExplainAmount(e.slrHorAct) + " from it");
    line("  ", "retroactive range " + ExplainDate(e.rangeFrom) + " to " + ExplainDate(e.rangeTo) +
                   ", paid in the period " + ExplainDate(e.payFrom) + " to " + ExplainDate(e.payTo));
    // From here on the employee was selected but had no raise in range. The order of the tests
    // matters: rule E compares salaries and wins even when a date is set, the date explains the
    // rules blank, N and S, and whatever is left is put down to the range.
    if (e.processed) return;
    std::string why;
    const std::string rule = ClipUpper(e.sinFAum);
    if (rule == "E")
        why = "its salary did not change (\"Frt:SinFAum\" E compares the old and the new salary)";
    else if ((rule.empty() || rule == "N" || rule == "S") && e.fecha > 0)
        why = "its last raise is not on " + ExplainDate(e.fecha) + ", the date of \"Frt:Fecha\"";
    else
        why = "its last raise is outside the retroactive range";
    line("  ", "no raise in range, no concept calculated: " + why);
}

// The reasons are independent and may appear together; the last line covers the case where none is
// flagged.
void ExplainText::notSelected(const EmployeeExplanation& e) {
    line("  ", "process " + process_ + " did not select this employee:");
    if (e.retired)
        line("    ", "retired (state " + e.estado + "); retired employees are left out unless \"Frt:IncRet\" is S");
    if (e.otherPayroll) line("    ", "of payroll " + e.payroll + ", the process pays payroll " + e.processPayroll);
    if (e.notInGrouping)
        line("    ", "not in the occupation grouping " + e.grouping + " with the value " + e.groupingValue);
    if (!e.retired && !e.otherPayroll && !e.notInGrouping) line("    ", "left out by the selection");
}

}  // namespace frtgn
