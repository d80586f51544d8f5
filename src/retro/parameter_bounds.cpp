// The parameters of a concept and of the run as the run reads them: what no
// reading covers, and notes on what is read other than as written.
#include "retro/parameter_bounds.h"

#include "external/payroll_library.h"
#include "platform/language.h"
#include "platform/values.h"
#include "retro/retro.h"
#include "validation/data_rules.h"

namespace frtgn {

namespace {

// Only "Frt:Fecha" is told apart; every other key is read as "Frt:Debug". A further run parameter
// therefore needs its own branch here, or its notes and problems would be about the value of the
// trace switch.
std::string RunParameterValue(PayrollLibrary& lib, std::string_view key) {
    if (EqualsNoCase(key, "Frt:Fecha"))
        return lib.LEERVSV("Frt:Fecha", "Fecha de Ultimo Salario para Retroactivo", "Fecha", "0");
    return lib.LEERVSV("Frt:Debug", "Ver Generacion Global de Rectroactivo", "Numerica", "0");
}

// What the run uses for a value read as `r`, in words.
std::string WhatTheRunUses(PayrollLibrary& lib, std::string_view conceptCode, const ComputedParameter& p,
                           std::string_view value, const ParameterReading& r, double basicFactor) {
    // Switches are settled before the fallback is looked at, because SwitchOf gives an on or off
    // for the text and no number needs to be shown.
    if (p.kind == ParameterKind::Switch)
        return SwitchOf(value) != 0 ? _("the trace switch is on") : _("the trace switch is off");
    if (!r.fallback) {
        // Dates and day counts are converted again from the text, so the note shows them as a date
        // or a whole number; the other kinds show the number already in the reading.
        const std::string used = p.kind == ParameterKind::Date   ? DateYmd(DateOf(value))
                                 : p.kind == ParameterKind::DayCount ? std::to_string(WholeNumberOf(value))
                                                                     : TraceNumber(r.number);
        return Say(N_("{value} is used"), fmt::arg("value", used));
    }
    // These sentences repeat in words what the calculation does elsewhere, so a changed default
    // must be changed in both places. FactoresDelConcepto, for one, takes the basic factor when
    // "Frt:Factor" is not above 0, and 1 when the basic factor is not above 0 either.
    switch (p.fallback) {
        case Fallback::BasicFactor:
            return basicFactor > 0 ? Say(N_("the concept's basic factor {factor} is used"),
                                         fmt::arg("factor", TraceNumber(basicFactor)))
                                   : std::string(_("the concept's basic factor is not above 0 either: 1 is used"));
        case Fallback::One: return _("1 is used");
        case Fallback::Thirty: return _("30 is used");
        case Fallback::Hundred: return _("100 is used");
        case Fallback::DaysPerYear: return _("365 days a year are used");
        // This fallback depends on a second parameter of the same concept, which is why the
        // library and the concept code are passed down to here.
        case Fallback::AverageDays:
            return Clip(Pad(lib.VARCPTGEN(conceptCode, "No", "No", "Frt:TipCld"), 1)) == "J"
                       ? _("360 days are used (Frt:TipCld is J)")
                       : _("365 days are used");
        // ValoresFinales applies this one and the next: a "Frt:FactDiasPer" not above 0 gives way
        // to DIAS_P, and without a "Frt:FactDiasPag" above 0 the factor stays 1. With 15 days paid
        // over a period of 30 it would be 0.5.
        case Fallback::DaysOfPeriod: return _("the payroll type's days of period (TNM.DIAS_P) are used");
        case Fallback::NoDayFactor: return _("no day factor is applied (a day factor of 1)");
        case Fallback::ReportStart: return _("the window starts on the first day of the report period");
        case Fallback::ReportEnd: return _("the window ends on the last day of the report period");
        case Fallback::ChangeDate: return _("the employee's change date is used");
        case Fallback::DayBeforeChange: return _("the day before the employee's change date is used");
        case Fallback::DayAfterChange: return _("the day after the employee's change date is used");
        case Fallback::ReportPeriod:
            return _("the employees whose last raise falls in the report period are selected");
        case Fallback::None: break;
    }
    return "";
}

// A note on the value when it is not plainly a number or takes a fallback.
void NoteOf(PayrollLibrary& lib, std::string_view conceptCode, const ComputedParameter& p, std::string_view value,
            double basicFactor, std::vector<std::string>& notes) {
    const ParameterReading r = ReadParameter(p, value);
    // A refused value gets no note, since its reading carries a refusal instead of a usable value.
    // A plain number that is used as it stands needs none either.
    if (!r.refusal.empty() || (r.plain && !r.fallback)) return;
    const std::string use = WhatTheRunUses(lib, conceptCode, p, value, r, basicFactor);
    // Exactly 40 characters are shown whole; from 41 on the text is cut and three dots mark the
    // cut.
    const std::string shown = CharCount(value) > 40 ? CutChars(value, 40) + "..." : ValidUtf8(value);
    const std::string number = TraceNumber(NumberOf(value));
    if (IsBlank(conceptCode))
        notes.push_back(Say(N_("run parameter {key} = '{value}' reads as {number}: {use}"), fmt::arg("key", p.key),
                            fmt::arg("value", shown), fmt::arg("number", number), fmt::arg("use", use)));
    else
        notes.push_back(Say(N_("concept {concept} parameter {key} = '{value}' reads as {number}: {use}"),
                            fmt::arg("concept", Clip(conceptCode)), fmt::arg("key", p.key),
                            fmt::arg("value", shown), fmt::arg("number", number), fmt::arg("use", use)));
}

}  // namespace

// An empty result means that the concept can be calculated; ConceptParametersInRange turns exactly
// that into its verdict.
std::vector<ParameterProblem> ConceptParameterProblems(PayrollLibrary& lib, std::string_view conceptCode) {
    std::vector<ParameterProblem> problems;
    for (const ComputedParameter& c : ComputedParameters()) {
        // a switch is read whatever it holds (and its read counts the concepts evaluated)
        if (c.run || c.kind == ParameterKind::Switch) continue;
        std::string value = lib.VARCPTGEN(conceptCode, "No", "No", c.key);
        if (std::string why = ParameterValueProblem(c.key, value); !why.empty())
            problems.push_back({c.key, Clip(value), why});
    }
    return problems;
}

// Unlike the check of a concept's parameters, this one does not skip switches.
std::vector<ParameterProblem> RunParameterProblems(PayrollLibrary& lib) {
    std::vector<ParameterProblem> problems;
    for (const ComputedParameter& c : ComputedParameters()) {
        if (!c.run) continue;
        const std::string value = RunParameterValue(lib, c.key);
        if (std::string why = ParameterValueProblem(c.key, value); !why.empty())
            problems.push_back({c.key, Clip(value), why});
    }
    return problems;
}

std::vector<std::string> ConceptParameterNotes(PayrollLibrary& lib, std::string_view conceptCode,
                                               double basicFactor) {
    std::vector<std::string> notes;
    for (const ComputedParameter& c : ComputedParameters()) {
        // Only parameters the concept really has are noted, so a default returned for an absent
        // one is not reported as if someone had written it.
        if (c.run || !lib.HasConceptParameter(conceptCode, c.key)) continue;
        NoteOf(lib, conceptCode, c, lib.VARCPTGEN(conceptCode, "No", "No", c.key), basicFactor, notes);
    }
    return notes;
}

std::vector<std::string> RunParameterNotes(PayrollLibrary& lib) {
    std::vector<std::string> notes;
    // The blank concept code selects the run wording in NoteOf; the 0 says that there is no basic
    // factor.
    for (const ComputedParameter& c : ComputedParameters())
        if (c.run && lib.HasRunParameter(c.key)) NoteOf(lib, "", c, RunParameterValue(lib, c.key), 0, notes);
    return notes;
}

std::string DescribeParameterProblem(std::string_view conceptCode, const ParameterProblem& p) {
    // A value of 55 characters is shown as its first 40 followed by "... (55 characters)".
    std::string shown = CharCount(p.value) > 40
                            ? CutChars(p.value, 40) + "... (" + std::to_string(CharCount(p.value)) + " characters)"
                            : p.value;
    std::string head = IsBlank(conceptCode) ? "run parameter " : "concept " + Clip(conceptCode) + " parameter ";
    // The rule follows the quoted value directly, so its text must read as the rest of the
    // sentence.
    return head + p.key + " = '" + shown + "' " + p.rule;
}

// A concept whose parameters no reading covers is not calculated, for any
// employee; the trace log says why the first time the concept is met (the
// run refuses such a concept of its grouping before it starts).
bool Retro::ConceptParametersInRange() {
    // The verdict is kept by concept code, so the parameters are checked and the problems logged
    // once, however many employees have the concept.
    auto known = conceptInRange.find(rtr.CONCEPTO);
    if (known == conceptInRange.end()) {
        const auto problems = ConceptParameterProblems(lib, rtr.CONCEPTO);
        for (const auto& p : problems)
            Write(" ", DescribeParameterProblem(rtr.CONCEPTO, p), ": concept not calculated");
        known = conceptInRange.emplace(rtr.CONCEPTO, problems.empty()).first;
    }
    // Only the verdict is kept, not its reasons. They are worked out again here because the
    // explained employee may not be the first to meet the concept.
    if (!known->second && explaining_) {
        ex_.outcome = ConceptOutcome::OutOfRange;
        for (const auto& p : ConceptParameterProblems(lib, rtr.CONCEPTO))
            ex_.reason += (ex_.reason.empty() ? "" : "; ") + DescribeParameterProblem(rtr.CONCEPTO, p);
    }
    // On false, CalcularConcepto returns before the daily salaries, payments and days are looked
    // up.
    return known->second;
}

}  // namespace frtgn
