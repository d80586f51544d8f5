// explain laid out for people in their language: summary lines and a small
// table per concept, the reasons an employee got nothing.
#include "app/explain_people.h"

#include <cmath>

#include "platform/language.h"
#include "platform/values.h"
#include "state/calculation_type.h"
#include "state/novelty_operation.h"

namespace frtgn {

namespace {

// An amount for people: whole units without decimals, else two.
std::string Amount(double value) {
    // Rounding comes before the whole-number test, so the figure as shown decides on the decimals:
    // 99.999 becomes 100 and loses them, while 99.5 keeps two.
    const double rounded = RoundDecimal(value, 2);
    return DecimalForPeople(rounded, rounded == std::floor(rounded) ? 0 : 2, CurrentLanguage());
}

// Day number 0 stands for no date and becomes a dash before any date conversion is tried.
std::string Day(int32_t day) { return day == 0 ? "—" : DateForPeople(DateYmd(day), CurrentLanguage()); }

std::string Span(int32_t from, int32_t to) {
    return Say(N_("{from} to {to}"), fmt::arg("from", Day(from)), fmt::arg("to", Day(to)));
}

// "from 2024-01-01 to 2024-03-31", "del 01/01/2024 al 31/03/2024": a span in a sentence.
std::string FromTo(int32_t from, int32_t to) {
    return Say(N_("from {from} to {to}"), fmt::arg("from", Day(from)), fmt::arg("to", Day(to)));
}

// The reason a concept wrote no novelty, or "".
std::string NoNovelty(const ConceptExplanation& c) {
    // The wording separates two groups that addConcept relies on as well: "not calculated" for a
    // concept that stopped before its salaries and days counted, "no novelty" for one that was
    // worked out and still pays nothing. OutOfRange carries its own reason in the record. Written
    // leaves the switch and yields "", which the caller takes as having no reason to show.
    switch (c.outcome) {
        case ConceptOutcome::NotPaid: return _("not calculated: the concept is marked not to be paid");
        case ConceptOutcome::OutOfRange: return Say(N_("not calculated: {reason}"), fmt::arg("reason", c.reason));
        case ConceptOutcome::NoAverageGrouping:
            return _("not calculated: it pays on an average but names no grouping to average");
        case ConceptOutcome::NoPayment: return _("no novelty: it values what was paid, and nothing was paid");
        case ConceptOutcome::NoOldSalary: return _("no novelty: there is no salary before the raise");
        case ConceptOutcome::NoHoursPaid: return _("no novelty: no hours were paid");
        case ConceptOutcome::NothingOwed: return _("no novelty: nothing is owed (what is due does not exceed what was paid)");
        case ConceptOutcome::NoNoveltyConcept: return _("no novelty: the process names no concept to pay it under");
        case ConceptOutcome::Written: break;
    }
    return "";
}

// An operation code that matches none of the three constants reads as the concept's ordinary
// novelty. The accumulator case alone needs more of the record: the year, month and period it is
// written to.
std::string Operation(const NoveltyExplanation& n) {
    if (n.operacion == kAdditionalOperation) return _("additional novelty");
    if (n.operacion == kAccumulatorOperation)
        return Say(N_("to the accumulator concept of {period}"),
                   fmt::arg("period", PeriodForPeople(n.anoAcu, n.mesAcu, n.perAcu, CurrentLanguage())));
    if (n.operacion == kHourlyOperation) return _("valued at the hourly salary");
    return _("novelty of the concept");
}

}  // namespace

// An explainer serves one employee: the about lines and concepts are only ever appended, and
// paidNothing is never set back to true, so a second employee would be mixed with the first. The
// column heads are set before the early returns, which leaves them filled even for an employee who
// was not found.
void PeopleExplainer::addEmployee(const EmployeeExplanation& e) {
    out_.employee = e.employee;
    out_.name = e.name;
    out_.headers[0] = "";
    out_.headers[1] = _("before the change");
    out_.headers[2] = _("from the change");
    auto say = [this](std::string text) { out_.about.push_back(std::move(text)); };
    if (!e.found) return say(Say(N_("There is no employee {employee}."), fmt::arg("employee", e.employee)));
    // Not being processed has two meanings. Without noRaiseInRange the selection passed the
    // employee by, and the reasons follow; with it the employee was selected but had no raise to
    // pay, so control goes on to the raise and range lines below.
    if (!e.processed && !e.noRaiseInRange) {
        say(Say(N_("Process {process} did not select this employee:"), fmt::arg("process", process_)));
        if (e.retired) say(Say(N_("retired (state {state})"), fmt::arg("state", e.estado)));
        if (e.otherPayroll)
            say(Say(N_("of payroll {payroll}; the process pays payroll {own}"), fmt::arg("payroll", e.payroll),
                    fmt::arg("own", e.processPayroll)));
        if (e.notInGrouping)
            say(Say(N_("not in the occupation grouping {grouping} with the value {value}"),
                    fmt::arg("grouping", e.grouping), fmt::arg("value", e.groupingValue)));
        // The line above ends in a colon, so this fallback makes sure that at least one reason
        // follows when none of the three flags is set.
        if (!e.retired && !e.otherPayroll && !e.notInGrouping) say(_("left out by the selection"));
        return;
    }
    say(Say(N_("Last raise on {date}: hourly salary {before} before it, {after} from it."), fmt::arg("date", Day(e.lastRaise)),
            fmt::arg("before", Amount(e.slrHorAnt)), fmt::arg("after", Amount(e.slrHorAct))));
    say(Say(N_("Retroactive range {range}, paid in the period {paying}."), fmt::arg("range", FromTo(e.rangeFrom, e.rangeTo)),
            fmt::arg("paying", FromTo(e.payFrom, e.payTo))));
    // An unprocessed employee gets this far only with noRaiseInRange set, because the other case
    // has already returned.
    if (!e.processed) say(_("No raise in the retroactive range: no concept was calculated."));
}

void PeopleExplainer::addConcept(const ConceptExplanation& c) {
    PeopleConcept k;
    k.code = c.conceptCode;
    k.description = c.description;
    // A fresh ExplainText per concept keeps the detail to this concept's block; a shared one would
    // pile up the text of those before it. The line feeds that open the block are cut off, since
    // here it stands alone.
    ExplainText detail(process_);
    detail.addConcept(c);
    k.detail = detail.text().substr(detail.text().find_first_not_of('\n'));
    const std::string none = NoNovelty(c);
    // The summary counts what was really written under the concept's own code. With 300,000
    // written under it, 50,000 written under another concept and 20,000 refused, the novelty shown
    // is 300,000. The other two still appear among the facts further down.
    double novelty = 0;
    for (const NoveltyExplanation& n : c.novelties)
        if (n.outcome == NoveltyOutcome::Written && n.concepto == c.conceptCode) novelty += n.valor;
    if (c.finished)
        k.summary = Say(N_("owed {owed}, paid {paid}, novelty {novelty}"), fmt::arg("owed", Amount(c.vlrTtlCpt)),
                        fmt::arg("paid", Amount(c.vlrPgdCpt)), fmt::arg("novelty", Amount(novelty)));
    // The reason follows the figures after "; " when the concept was finished, and stands alone as
    // the summary when it was not.
    if (!none.empty()) k.summary += (k.summary.empty() ? "" : "; ") + none;
    // These are the three outcomes NoNovelty words as "not calculated". For them the table stays
    // empty and the facts on type and payment are left out, so that no figures suggest a
    // calculation that did not take place.
    const bool calculated = c.outcome != ConceptOutcome::NotPaid && c.outcome != ConceptOutcome::OutOfRange &&
                            c.outcome != ConceptOutcome::NoAverageGrouping;
    if (calculated) {
        // The type's description is itself the message id, translated here. data() passes on no
        // length, so the text has to end in a null character.
        k.facts.emplace_back(_("How"), _(DescripcionDeTipo(c.tipo).data()));
        k.table.push_back({_("hourly salary"), Amount(c.slrHorAnt), Amount(c.slrHorAct)});
        k.table.push_back({_("daily salary"), Amount(c.slrDiaAnt), Amount(c.slrDiaAct)});
        // The days row is left out when nothing was measured, and also for a concept that counts
        // vacation days when no vacation was found. The first span ends the day before the change,
        // so the two never share a day: a window from the 1st to the 10th with the change on the
        // 6th reads 1 to 5 and 6 to 10.
        if (c.measured && !(c.vacationDays && !c.vacationFound))
            k.table.push_back({_("days"),
                               Say(N_("{days} ({span})"), fmt::arg("days", Amount(c.w_DA)),
                                   fmt::arg("span", Span(c.windowFrom, c.change - 1))),
                               Say(N_("{days} ({span})"), fmt::arg("days", Amount(c.w_DD)),
                                   fmt::arg("span", Span(c.change, c.windowTo)))});
        // A concept without a payment grouping says so in words, which tells it apart from one
        // whose grouping was looked at and came to 0.
        k.facts.emplace_back(_("Paid before"),
                             c.agrPago.empty()
                                 ? std::string(_("nothing (the concept names no payment grouping)"))
                                 : Say(N_("{value} for {hours} hours, paid {span}"), fmt::arg("value", Amount(c.vlrPago)),
                                       fmt::arg("hours", Amount(c.hrsPago)), fmt::arg("span", FromTo(c.payFrom, c.payTo))));
    }
    if (c.valued) {
        // Amount is handed over as the formatter, so the figures inside the formula look like
        // those of the table. A formula such as "w_DA * SlrDiaAnt" with 10 days and 50,000 a day
        // would read "10 * 50,000", followed by the total taken from the record.
        const std::string values = PutValues(FormulaDeTipo(c.tipo), FormulaValues(c), Amount);
        k.facts.emplace_back(_("With the values"), values + " = " + Amount(c.total));
        k.facts.emplace_back(_("Factor"), Amount(c.factor));
    }
    if (c.finished) {
        k.facts.emplace_back(_("Owed (rounded)"), Amount(c.vlrTtlCpt));
        // The difference is read from the record and not subtracted again here; the same holds for
        // the product in the day factor below.
        k.facts.emplace_back(_("Difference"), Amount(c.vlrTtlCpt) + " − " + Amount(c.vlrPgdCpt) + " = " + Amount(c.difference));
        // The day factor is shown only when days were counted and something is owed. For 15 of 30
        // days, a factor of 0.5 and a difference of 300,000 it reads "300,000 × 0.50 = 150,000".
        // The factor is shown with two decimals at most, so 1/3 appears as 0.33 although the
        // result comes from the unrounded record.
        if (c.factDiasPag > 0 && c.outcome != ConceptOutcome::NothingOwed)
            k.facts.emplace_back(_("Day factor"),
                                 Say(N_("{days} of the {period_days} days of the period: {calculation}"),
                                     fmt::arg("days", Amount(c.factDiasPag)), fmt::arg("period_days", Amount(c.factDiasPer)),
                                     fmt::arg("calculation", Amount(c.difference) + " × " + Amount(c.factDias) + " = " +
                                                                 Amount(c.vlrRetCpt))));
    }
    // Novelties that were not written are listed too, with the reason after a dash. A single
    // written one, under whatever concept, clears paidNothing for the whole employee and so drops
    // the closing line of Text.
    for (const NoveltyExplanation& n : c.novelties) {
        std::string what = Say(N_("concept {concept}, {operation}: {value} for {hours} hours"), fmt::arg("concept", n.concepto),
                               fmt::arg("operation", Operation(n)), fmt::arg("value", Amount(n.valor)),
                               fmt::arg("hours", Amount(n.horas)));
        switch (n.outcome) {
            case NoveltyOutcome::Written: out_.paidNothing = false; break;
            case NoveltyOutcome::NoValue: what += " — " + std::string(_("not written: its value is not above 0")); break;
            case NoveltyOutcome::AlreadyPaid:
                what += " — " + std::string(_("not written: the employee already has one of this concept in the period"));
                break;
            case NoveltyOutcome::Refused: what += " — " + std::string(_("refused by the database")); break;
        }
        k.facts.emplace_back(_("Novelty"), what);
    }
    out_.concepts.push_back(std::move(k));
}

std::string PeopleExplanation::Text() const {
    std::string out = Say(N_("Employee {employee} {name}"), fmt::arg("employee", employee), fmt::arg("name", name)) + "\n";
    for (const auto& a : about) out += "  " + a + "\n";
    if (!concepts.empty()) out += "\n";
    for (const auto& k : concepts) out += "  " + k.code + " " + k.description + ": " + k.summary + "\n";
    for (const auto& k : concepts) {
        out += "\n" + k.code + " " + k.description + "\n";
        // Widths are worked out per concept and counted in characters, because padding by bytes
        // would shift the columns after an accented letter. The first head is skipped, being
        // blank.
        size_t width[3] = {0, 0, 0};
        for (const auto& row : k.table)
            for (size_t i = 0; i < 3 && i < row.size(); ++i) width[i] = std::max(width[i], CharCount(row[i]));
        for (size_t i = 1; i < 3; ++i) width[i] = std::max(width[i], CharCount(headers[i]));
        auto cell = [](const std::string& s, size_t w, bool right) {
            // The comparison comes before the subtraction because both sizes are unsigned and a
            // negative result would wrap to a huge pad. In a column 17 wide, "50,000" gets 11
            // blanks in front when aligned right.
            const std::string pad(w > CharCount(s) ? w - CharCount(s) : 0, ' ');
            return right ? pad + s : s + pad;
        };
        if (!k.table.empty())
            out += "  " + cell("", width[0], false) + "  " + cell(headers[1], width[1], true) + "  " +
                   cell(headers[2], width[2], true) + "\n";
        // The three cells are read without a check, so a row must always have three, as those
        // built by addConcept do.
        for (const auto& row : k.table)
            out += "  " + cell(row[0], width[0], false) + "  " + cell(row[1], width[1], true) + "  " +
                   cell(row[2], width[2], true) + "\n";
        for (const auto& [label, value] : k.facts) out += "  " + label + ": " + value + "\n";
    }
    // An employee without concepts does not get this line; the about lines have already said why
    // nothing was calculated.
    if (paidNothing && !concepts.empty()) out += "\n" + std::string(_("Nothing is owed to this employee.")) + "\n";
    return out;
}

nlohmann::json PeopleExplanation::Json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& k : concepts) {
        // Starting from an array makes a concept without facts come out as [] and not null. It
        // also makes each label and value a two-element array, which keeps their order and lets a
        // label such as "Novelty" occur more than once, as it could not as an object key.
        nlohmann::json facts = nlohmann::json::array();
        for (const auto& [label, value] : k.facts) facts.push_back({label, value});
        list.push_back({{"code", k.code},
                        {"description", k.description},
                        {"summary", k.summary},
                        {"table", k.table},
                        {"facts", facts},
                        {"detail", k.detail}});
    }
    return {{"employee", employee},
            {"name", name},
            {"about", about},
            {"paidNothing", paidNothing},
            {"headers", {headers[0], headers[1], headers[2]}},
            {"concepts", list}};
}

}  // namespace frtgn
