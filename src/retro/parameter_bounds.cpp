// Range checks of the parameters that feed the date arithmetic and the
// values of a concept, by the data rules of the parameters.
#include "retro/parameter_bounds.h"

#include "external/payroll_library.h"
#include "platform/values.h"
#include "retro/retro.h"
#include "validation/data_rules.h"

namespace frtgn {

std::vector<ParameterProblem> ConceptParameterProblems(PayrollLibrary& lib, std::string_view conceptCode) {
    std::vector<ParameterProblem> problems;
    for (const ComputedParameter& c : ComputedParameters()) {
        if (c.run) continue;
        std::string value = lib.VARCPTGEN(conceptCode, "No", "No", c.key);
        if (std::string why = ParameterValueProblem(c.kind, value); !why.empty())
            problems.push_back({c.key, Clip(value), why});
    }
    return problems;
}

std::vector<ParameterProblem> RunParameterProblems(PayrollLibrary& lib) {
    std::vector<ParameterProblem> problems;
    std::string value = lib.LEERVSV("Frt:Fecha", "Fecha de Ultimo Salario para Retroactivo", "Fecha", "0");
    if (std::string why = ParameterValueProblem(KindOfParameter("Frt:Fecha"), value); !why.empty())
        problems.push_back({"Frt:Fecha", Clip(value), why});
    return problems;
}

std::string DescribeParameterProblem(std::string_view conceptCode, const ParameterProblem& p) {
    std::string shown = CharCount(p.value) > 40
                            ? CutChars(p.value, 40) + "... (" + std::to_string(CharCount(p.value)) + " characters)"
                            : p.value;
    std::string head = IsBlank(conceptCode) ? "run parameter " : "concept " + Clip(conceptCode) + " parameter ";
    return head + p.key + " = '" + shown + "' " + p.rule;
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
