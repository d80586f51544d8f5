// Range checks of the parameters that feed the date arithmetic and the
// values of a concept.
#include "retro/parameter_bounds.h"

#include <cmath>

#include "external/payroll_library.h"
#include "platform/values.h"
#include "retro/retro.h"

namespace frtgn {

namespace {

enum class Kind { DayCount, Date, Number };

struct Checked {
    const char* key;
    Kind kind;
};

// Every parameter of a concept that a count of days, a date or a factor is
// taken from.
constexpr Checked kConceptParameters[] = {
    {"Frt:Diaspromedio", Kind::DayCount}, {"Frt:FFinPromedio", Kind::Date},    {"Frt:DiasPago", Kind::DayCount},
    {"Frt:FFinPago", Kind::Date},         {"Frt:FIniRtr", Kind::Date},         {"Frt:FFinRtr", Kind::Date},
    {"Frt:FCorteAntes", Kind::Date},      {"Frt:DiasAntes", Kind::DayCount},   {"Frt:DivAntes", Kind::Number},
    {"Frt:FCorteDespues", Kind::Date},    {"Frt:DiasDespues", Kind::DayCount}, {"Frt:DivDespues", Kind::Number},
    {"Frt:FactorPgd", Kind::Number},      {"Frt:Factor", Kind::Number},        {"Frt:FactDiasPag", Kind::Number},
    {"Frt:FactDiasPer", Kind::Number},    {"FRT:FctInt", Kind::Number},        {"FRT:DiasAno", Kind::Number},
};

// Factors and divisors keep 15 significant digits of a real; beyond that a
// product with a salary is no longer a sum of money.
constexpr double kLargestNumber = 1e15;

bool InRange(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::DayCount: return DayCountInRange(value);
        case Kind::Date: return DateParameterInRange(value);
        case Kind::Number: return std::fabs(NumberOf(value)) <= kLargestNumber;
    }
    return true;
}

std::string RuleOf(Kind kind) {
    switch (kind) {
        case Kind::DayCount:
            return "a count of days from -" + std::to_string(kLastDayNumber) + " to " + std::to_string(kLastDayNumber);
        case Kind::Date: return "a date yyyymmdd from 18010101 to 99991231, or a day number, or 0";
        case Kind::Number: return "a number of at most 15 digits";
    }
    return "";
}

}  // namespace

std::vector<ParameterProblem> ConceptParameterProblems(PayrollLibrary& lib, std::string_view conceptCode) {
    std::vector<ParameterProblem> problems;
    for (const Checked& c : kConceptParameters) {
        std::string value = lib.VARCPTGEN(conceptCode, "No", "No", c.key);
        if (!InRange(c.kind, value)) problems.push_back({c.key, Clip(value), RuleOf(c.kind)});
    }
    return problems;
}

std::vector<ParameterProblem> RunParameterProblems(PayrollLibrary& lib) {
    std::vector<ParameterProblem> problems;
    std::string value = lib.LEERVSV("Frt:Fecha", "Fecha de Ultimo Salario para Retroactivo", "Fecha", "0");
    if (!InRange(Kind::Date, value)) problems.push_back({"Frt:Fecha", Clip(value), RuleOf(Kind::Date)});
    return problems;
}

std::string DescribeParameterProblem(std::string_view conceptCode, const ParameterProblem& p) {
    std::string shown = CharCount(p.value) > 40
                            ? CutChars(p.value, 40) + "... (" + std::to_string(CharCount(p.value)) + " characters)"
                            : p.value;
    std::string head = IsBlank(conceptCode) ? "run parameter " : "concept " + Clip(conceptCode) + " parameter ";
    return head + p.key + " = '" + shown + "' is out of range (" + p.rule + ")";
}

// A concept whose parameters are out of range is not calculated, for any
// employee; the trace log says why the first time the concept is met.
bool Retro::ConceptParametersInRange() {
    auto known = conceptInRange.find(rtr.CONCEPTO);
    if (known == conceptInRange.end()) {
        const auto problems = ConceptParameterProblems(lib, rtr.CONCEPTO);
        for (const auto& p : problems)
            Write(" ", DescribeParameterProblem(rtr.CONCEPTO, p), ": concept not calculated");
        known = conceptInRange.emplace(rtr.CONCEPTO, problems.empty()).first;
    }
    if (!known->second && explaining_) {
        ex_.outcome = ConceptOutcome::OutOfRange;
        for (const auto& p : ConceptParameterProblems(lib, rtr.CONCEPTO))
            ex_.reason += (ex_.reason.empty() ? "" : "; ") + DescribeParameterProblem(rtr.CONCEPTO, p);
    }
    return known->second;
}

}  // namespace frtgn
