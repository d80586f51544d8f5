// The block of one concept in the readable explain.
#include <string>

#include "app/explain_text.h"
#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

namespace {
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
}  // namespace

// Writes the block from the top down and stops where the calculation stopped. The first switch
// ends concepts that were never calculated, before any figures; the second ends those that had
// salaries, payments and days but nothing to value. Every other outcome goes on to the formula,
// the adjustments and the novelties, which test their own flags and outcomes.
void ExplainText::addConcept(const ConceptExplanation& c) {
    text_ += '\n';
    line("", "Concept " + c.conceptCode + " " + c.description);
    switch (c.outcome) {
        case ConceptOutcome::NotPaid: return line("  ", "not calculated: \"Frt:Npag\" is S");
        case ConceptOutcome::OutOfRange: return line("  ", "not calculated: " + c.reason);
        case ConceptOutcome::NoAverageGrouping:
            return line("  ", "not calculated: \"Frt:promedio\" is S but \"Frt:Agrpromedio\" names no grouping");
        default: break;
    }
    // A type outside the known ones is quoted as it was stored, so that a blank or padded code can
    // still be seen in the text.
    const std::string code = c.tipo == TipoRtr::Otro ? Quoted(c.tpRtr) : c.tpRtr;
    line("  ", "type " + code + ": " + std::string(DescripcionDeTipo(c.tipo)));
    salaries(c);
    paid(c);
    days(c);
    switch (c.outcome) {
        case ConceptOutcome::NoPayment: return line("  ", "no novelty: the type values what was paid, and nothing was");
        case ConceptOutcome::NoOldSalary:
            return line("  ", "no novelty: there is no salary before the raise (the salary history has none)");
        case ConceptOutcome::NoHoursPaid: return line("  ", "no novelty: no hours were paid (HrsPago is 0)");
        default: break;
    }
    formula(c);
    adjustments(c);
    novelties(c);
}

// Shows the hourly and daily salaries before and from the change. The results are taken from the
// explanation, not recomputed here, so the wording of the formula must stay in step with the
// calculation. With 10 an hour, 8 hours a day and an average of 5, the line reads 10 × 8 + 5 = 85.
void ExplainText::salaries(const ConceptExplanation& c) {
    const std::string hd = ExplainAmount(c.hrsDia);
    line("  ", "hourly salary " + ExplainAmount(c.slrHorAnt) + " before the change, " + ExplainAmount(c.slrHorAct) +
                   " from it" + (c.salarySource.empty() ? "" : " (" + c.salarySource + ")") + "; Hrs_Dia " + hd +
                   " hours a day");
    std::string average;
    // Without an average this term stays empty, and both daily formulas end after the hours.
    if (c.promedio != 0) {
        line("  ", "average per day Promedio " + ExplainAmount(c.promedio) + ", added to both daily salaries");
        average = " + " + ExplainAmount(c.promedio);
    }
    line("  ", "daily salary SlrDiaAnt = " + ExplainAmount(c.slrHorAnt) + " × " + hd + average + " = " +
                   ExplainAmount(c.slrDiaAnt) + ", SlrDiaAct = " + ExplainAmount(c.slrHorAct) + " × " + hd + average +
                   " = " + ExplainAmount(c.slrDiaAct));
}

void ExplainText::paid(const ConceptExplanation& c) {
    if (c.agrPago.empty()) return line("  ", "paid before: nothing (no payment grouping \"Frt:AgrPago\")");
    // The hours grouping is named only when it is set and differs from the payment grouping.
    const std::string groups = c.agrHrsPago == c.agrPago || c.agrHrsPago.empty()
                                   ? "grouping " + c.agrPago
                                   : "grouping " + c.agrPago + " (hours: " + c.agrHrsPago + ")";
    line("  ", "paid before: VlrPago " + ExplainAmount(c.vlrPago) + " for HrsPago " + ExplainAmount(c.hrsPago) +
                   " hours, " + groups + ", paid from " + ExplainDate(c.payFrom) + " to " + ExplainDate(c.payTo));
}

// Shows the window and its split around the change: w_DA counts the days before it, w_DD those
// from it. Nothing is written when no days were measured, and a type that counts vacation days
// stops early if no vacation was found.
void ExplainText::days(const ConceptExplanation& c) {
    if (!c.measured) return;
    if (c.vacationDays && !c.vacationFound)
        return line("  ", "days: none, the employee has no vacation in the window " + ExplainDate(c.windowFrom) +
                              " to " + ExplainDate(c.windowTo));
    const std::string what = c.vacationDays ? "the employee's vacation " : "the window ";
    line("  ", "days of " + what + ExplainDate(c.windowFrom) + " to " + ExplainDate(c.windowTo) + ", change on " +
                   ExplainDate(c.change) + (c.commercial ? " (in 30-day months)" : " (calendar days)"));
    line("    ", "w_DA = " + ExplainAmount(c.w_DA) + " days before the change, w_DD = " + ExplainAmount(c.w_DD) +
                     " days from it");
    if (c.februaryDays != 0)
        line("    ", "February counted short of 30 days: " + std::to_string(c.februaryDays) +
                         " days added on its side of the change");
}

// Shows how the total came about, with extra lines for the types that use seniority, a split base
// or valued salary periods. The same value table fills both the paid formula and the total's
// formula, so a name used in either must be known to FormulaValues.
void ExplainText::formula(const ConceptExplanation& c) {
    if (!c.valued) return;
    const auto values = FormulaValues(c);
    const std::string_view paidFormula = FormulaDelPagado(c.tipo);
    line("  ", "factors: Factor " + ExplainAmount(c.factor) +
                   (c.tipo == TipoRtr::P ? ", FactorPgd " + ExplainAmount(c.factorPgd) : std::string()));
    if (c.tipo == TipoRtr::T || c.tipo == TipoRtr::TN)
        line("  ", "seniority " + std::to_string(c.years) + " years: Porcentaje " + ExplainAmount(c.porcentaje) +
                       " from the seniority table, FctInt " + ExplainAmount(c.fctInt));
    // The split base does not go below 0: with 100 after, 120 before, 10 days and factor 1 the
    // product is -200, and the line ends in 0.
    if (c.tipo == TipoRtr::VU)
        line("  ", c.agrOBase.empty() ? std::string("no split base (\"Frt:AgrOBase\" blank): ValorObase 0")
                                      : "split base " + c.agrOBase + ": ValorObase = (ValorDespues - ValorAntes) × " +
                                            "w_DD × Factor = (" + ExplainAmount(c.valorDespues) + " - " +
                                            ExplainAmount(c.valorAntes) + ") × " + ExplainAmount(c.w_DD) + " × " +
                                            ExplainAmount(c.factor) + ", not below 0: " + ExplainAmount(c.valorObase));
    if (c.tipo == TipoRtr::PTUD)
        line("  ", "VALORLIQ " + ExplainAmount(c.valorLiq) +
                       ": the hours of the salary periods valued at the "
                       "salary in force; " +
                       ExplainAmount(c.totHrsRet) + " hours from the change");
    // Types without a formula for the paid value get no line here.
    if (!paidFormula.empty())
        line("  ", "paid value: VlrPgdCpt = " + std::string(paidFormula) + " = " +
                       PutValues(paidFormula, values, ExplainAmount) + " = " + ExplainAmount(c.vlrPgdCpt));
    const std::string_view formula = FormulaDeTipo(c.tipo);
    const std::string valuesPut = PutValues(formula, values, ExplainAmount);
    // When the formula is a single value, the substituted text already equals the total and is
    // shown once, as in "= 1500". Otherwise the substitution gets its own line, as in "= 10 × 150
    // = 1500".
    if (valuesPut == ExplainAmount(c.total)) {
        line("  ", "total = " + std::string(formula) + " = " + valuesPut);
    } else {
        line("  ", "total = " + std::string(formula));
        line("        ", "= " + valuesPut + " = " + ExplainAmount(c.total));
    }
    line("  ", "hours: HorAntCpt " + ExplainAmount(c.horAntCpt) + " before, HorActCpt " + ExplainAmount(c.horActCpt) +
                   " from the change, HorPgdCpt " + ExplainAmount(c.horPgdCpt) + " paid");
}

// Goes from the rounded total to the amount owed: a total of 5000 less 2000 paid leaves 3000. When
// nothing is owed it says so and stops, before the day factor.
void ExplainText::adjustments(const ConceptExplanation& c) {
    if (!c.finished) return;
    line("  ", "total rounded to units: VlrTtlCpt " + ExplainAmount(c.vlrTtlCpt));
    line("  ", "difference: VlrTtlCpt - VlrPgdCpt = " + ExplainAmount(c.vlrTtlCpt) + " - " +
                   ExplainAmount(c.vlrPgdCpt) + " = " + ExplainAmount(c.difference));
    if (c.outcome == ConceptOutcome::NothingOwed)
        return line("  ", "no novelty: nothing is owed (the difference is not above 0)");
    // The day factor applies only when it is above 0. With 15 over 30 days the factor is 0.5, and
    // a difference of 3000 becomes 1500.
    if (c.factDiasPag > 0)
        line("  ", "day factor \"Frt:FactDiasPag\" " + ExplainAmount(c.factDiasPag) + " over " +
                       ExplainAmount(c.factDiasPer) + " days of the period: " + ExplainAmount(c.difference) + " × " +
                       ExplainAmount(c.factDias) + ", rounded: " + ExplainAmount(c.vlrRetCpt));
}

void ExplainText::novelties(const ConceptExplanation& c) {
    // The adjustments have already given the reason in this case, so nothing is added.
    if (c.outcome == ConceptOutcome::NothingOwed) return;
    if (c.outcome == ConceptOutcome::NoNoveltyConcept)
        return line("  ", "no novelty: the process names no concept to pay it under");
    // One line is written for each novelty, whatever became of it; the text in what is shared so
    // that written and rejected ones show the same concept, operation, hours and value.
    for (const NoveltyExplanation& n : c.novelties) {
        std::string operation = "operation \"" + n.operacion + "\"";
        if (n.operacion == kAdditionalOperation) operation += " (additional: \"Frt:NvAdicional\" S)";
        if (n.operacion == kAccumulatorOperation)
            operation +=
                " (to the accumulator of " + n.anoAcu + "-" + n.mesAcu + " period " + n.perAcu + ": \"Frt:AfecACU\" S)";
        const std::string what = "concept " + n.concepto + ", " + operation + ", hours " + ExplainAmount(n.horas) +
                                 ", value " + ExplainAmount(n.valor);
        // There is no default: an outcome added to the enum needs its own case, or its novelty
        // goes unmentioned.
        switch (n.outcome) {
            case NoveltyOutcome::Written: line("  ", "novelty: " + what); break;
            case NoveltyOutcome::NoValue: line("  ", "no novelty: its value is not above 0 (" + what + ")"); break;
            case NoveltyOutcome::AlreadyPaid:
                line("  ", "no novelty: the employee already has one of this concept in the period (" + what + ")");
                break;
            case NoveltyOutcome::Refused:
                line("  ", "novelty refused by the database (" + what + "; see the trace)");
                break;
        }
    }
}

}  // namespace frtgn
