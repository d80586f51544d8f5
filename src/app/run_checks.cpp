// The paying period, the paying payroll, a second paying period of the
// same origin, and the run parameters, checked before a run.
#include "app/run_checks.h"

#include <array>

#include "app/row_reader.h"
#include "app/run_status.h"

#include "backend/backend.h"
#include "external/data_library.h"
#include "external/payroll_library.h"
#include "platform/values.h"
#include "retro/parameter_bounds.h"
#include "state/calculation_type.h"
#include "validation/data_scan.h"

namespace frtgn {

namespace {

// Decides before a run whether it may go ahead. CheckPayingPeriod makes the checks in turn: the
// paying period exists, the payroll is the process's own, the range was not paid in another
// period, and the data scans find nothing. Each refusal is a thrown UsageError, so the first one
// hides those after it. The scans instead collect texts in a list, which ProcessDataRefusals joins
// and RefuseProblems turns into one refusal. CheckPayingPeriod and CancelsAtStart read the process
// from db.PRT.rec, so its row must be loaded before they are called.
std::string PayrollOf(const RunRequest& r) { return r.payrollType + "/" + r.payrollClass; }

// The parts go in as they are given, with no padding: "2024", "03" and "1" read "2024-03 period 1"
// in the English text.
std::string PeriodOf(const std::string& year, const std::string& month, const std::string& period) {
    return Say(N_("{year}-{month} period {period}"), fmt::arg("year", year), fmt::arg("month", month),
               fmt::arg("period", period));
}

// The paying period must be a row of CPR: without it the novelties would
// have no dates and no period type.
void CheckPeriodRow(Backend& be, const RunRequest& r) {
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year), Cell::text(r.month),
                Cell::text(r.period)};
    std::vector<Cell> row;
    // Only the existence of the row counts, so the statement selects a constant and the row read
    // is not looked at.
    if (be.query("SELECT 1 FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?", p)
            ->next(row))
        return;
    // The refusal carries two wordings over one set of arguments: the first uses the period as
    // PeriodOf writes it, the second uses period_for_people. A placeholder added to either text
    // needs its argument in this list, except those in the style of {year}, which name a control.
    throw UsageError(Refusal{N_("the paying period {paying_period} of payroll {payroll} is not a row of table CPR: "
                                "nothing was written"),
                             Control::Period,
                             {{"paying_period", PeriodOf(r.year, r.month, r.period)},
                              {"period_for_people", PeriodForPeople(r.year, r.month, r.period, CurrentLanguage())},
                              {"payroll", PayrollOf(r)}},
                             N_("payroll {payroll} has no paying period {period_for_people}: check {year}, "
                                "{month} and {period}; nothing was written")});
}

// Employees are selected by the process's payroll; paying them in another
// payroll is an operator's slip unless it is asked for.
void CheckPayroll(const PrtRecord& prt, const RunRequest& r) {
    // PRT.NOMINA holds type and class joined without a separator, so the request's two parts are
    // joined the same way before comparing: type "01" and class "A" must meet "01A". Both sides
    // pass through Clip, so they are compared in the same form.
    const std::string joined = Clip(r.payrollType) + Clip(r.payrollClass);
    if (r.otherPayroll || joined == Clip(prt.NOMINA)) return;
    throw UsageError(Refusal{N_("process {process_code} selects the employees of payroll '{own}' (PRT.NOMINA), while "
                                "payroll type and class {payroll} join to '{joined}': use {otherPayroll} to pay its "
                                "employees in payroll {payroll}"),
                             Control::OtherPayroll,
                             {{"process_code", r.process},
                              {"own", Clip(prt.NOMINA)},
                              {"payroll", PayrollOf(r)},
                              {"joined", joined}},
                             N_("process {process_code} selects the employees of payroll '{own}', while payroll "
                                "{payroll} joins to '{joined}': choose {otherPayroll} to pay its employees in payroll "
                                "{payroll}")});
}

// A process pays its retroactive range once: novelties of its origin in
// another paying period of this payroll mean the range was paid already.
void CheckPaidElsewhere(Backend& be, const PrtRecord& prt, const RunRequest& r) {
    // Asking to pay again accepts the second payment, and an explaining request skips the check
    // too.
    if (r.again || r.explain) return;
    const std::string origin = Clip(prt.ORIGEN);
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(origin),
                Cell::text(r.year),        Cell::text(r.month),        Cell::text(r.period)};
    // Gives one row per other paying period holding novelties of this origin, latest first. The
    // requested period is left out by the NOT, so novelties already in it do not cause this
    // refusal.
    auto c = be.query(
        "SELECT ANO, MES, PERIODO, COUNT(*) AS NOVEDADES FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ORIGEN = ? "
        "AND NOT (ANO = ? AND MES = ? AND PERIODO = ?) GROUP BY ANO, MES, PERIODO "
        "ORDER BY ANO DESC, MES DESC, PERIODO DESC",
        p);
    NamedRows paidIn(*c);
    // Only the first row is read, so the refusal names the latest period and its own count, not a
    // total: 40 novelties in 2024-02 and 10 in 2024-01 are reported as 40 in 2024-02.
    if (!paidIn.next()) return;
    const std::string year = Clip(paidIn["ANO"].asText()), month = Clip(paidIn["MES"].asText()),
                      period = Clip(paidIn["PERIODO"].asText());
    const int64_t count = paidIn["NOVEDADES"].asInteger();
    // The values needed were copied into strings and a number above. From here on paidIn refers to
    // a cursor that is gone and must not be used.
    c.reset();
    // The origin comes last here, while it is third in the list above: the order must follow the
    // placeholders of the statement below.
    Cell q[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(year),
                Cell::text(month),         Cell::text(period),         Cell::text(origin)};
    // the runs that wrote novelties there (an appending run that added none
    // wrote nothing)
    auto runs = be.query(
        "SELECT ID FROM RUN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
        "AND PERIODO = ? AND ESTADO = " +
            StatusLiteral(RunStatus::Completed) +
            " AND NOVEDADES > 0 AND PROCESO IN (SELECT PROCESO FROM PRT WHERE ORIGEN = ?) ORDER BY ID",
        q);
    std::string writer;
    // Joins the ids of the runs as "12, 15". Runs are matched through the origin, so a run of
    // another process with the same origin is named too.
    for (NamedRows run(*runs); run.next();) writer += (writer.empty() ? "" : ", ") + run["ID"].asText();
    // With no completed run to name, both wordings switch to the variant that has no {writer}.
    const bool known = !writer.empty();
    const Language l = CurrentLanguage();
    throw UsageError(Refusal{
        known ? N_("origin '{origin}' of process {process_code} already has {count} novelties of payroll {payroll} in "
                   "the paying period {paid_in}, written by run {writer} (see frtgn runs): the retroactive range "
                   "would be paid twice; use {again} to pay it in {paying_period} as well")
              : N_("origin '{origin}' of process {process_code} already has {count} novelties of payroll {payroll} in "
                   "the paying period {paid_in}, no run of the register wrote them: the retroactive range would be "
                   "paid twice; use {again} to pay it in {paying_period} as well"),
        Control::Again,
        {{"origin", origin},
         {"process_code", r.process},
         {"count", std::to_string(count)},
         {"count_for_people", WholeForPeople(count, l)},
         {"payroll", PayrollOf(r)},
         {"paid_in", PeriodOf(year, month, period)},
         {"paid_in_for_people", PeriodForPeople(year, month, period, l)},
         {"writer", writer},
         {"paying_period", PeriodOf(r.year, r.month, r.period)},
         {"paying_period_for_people", PeriodForPeople(r.year, r.month, r.period, l)}},
        known ? N_("the retroactive range of process {process_code} was already paid: {count_for_people} novelties of "
                   "payroll {payroll} in the {paid_in_for_people}, written by run {writer}; choose {again} to pay it "
                   "in the {paying_period_for_people} as well")
              : N_("the retroactive range of process {process_code} was already paid: {count_for_people} novelties of "
                   "payroll {payroll} in the {paid_in_for_people}; choose {again} to pay it in the "
                   "{paying_period_for_people} as well")});
}

// One refusal for all the process-level problems: the first named, the
// others counted.
void RefuseProblems(const std::vector<std::string>& problems, const RunRequest& r) {
    if (problems.empty()) return;
    // With three problems the text is the first one followed by "(and 2 more; ...)" and the
    // command that lists them all. A single problem gets no such addition.
    const std::string more = problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) +
                                                       " more; frtgn check --db " + shownTarget(r.db) +
                                                       " --process " + r.process + " lists them)"
                                                 : "";
    throw UsageError(problems[0] + more + ": nothing was written");
}

std::string Described(const ParameterProblem& p, std::string_view conceptCode) {
    return DescribeParameterProblem(conceptCode, p);
}

// The parameters stored as a floating-point NaN or infinity (a VALOR column
// of another type than text): the run would read their text, which is no
// number the database meant. `concepts` empty: the run parameters (VSV).
std::vector<std::string> StoredNonFinite(Backend& be, const std::set<std::string>* concepts) {
    // A null pointer selects the run parameters. A set that is given but has no members still
    // reads VCP and then keeps none of its rows.
    std::vector<std::string> out;
    // The constant CONCEPTO column gives both statements the same three names, so one loop can
    // read either; NamedRows throws on a name the statement does not give.
    auto c = be.query(concepts ? "SELECT CONCEPTO, CLAVE, VALOR FROM VCP ORDER BY CONCEPTO, CLAVE"
                               : "SELECT '' AS CONCEPTO, CLAVE, VALOR FROM VSV ORDER BY CLAVE");
    for (NamedRows row(*c); row.next();) {
        const std::string code = Clip(row["CONCEPTO"].asText()), key = Clip(row["CLAVE"].asText());
        const Cell& value = row["VALOR"];
        if (concepts && !concepts->count(code)) continue;
        // Only cells stored as floating point and keys known to ComputedParameterOf are looked at;
        // text and integer values are passed over here.
        if (value.type != Cell::Type::Real || !ComputedParameterOf(key)) continue;
        if (std::string why = ParameterValueProblem(key, value); !why.empty())
            out.push_back(DescribeParameterProblem(code, {key, value.asText(), why}));
    }
    return out;
}

}  // namespace

// A grouping takes precedence: its members in CAD are the concepts, and CPT_RET is not added to
// them. CPT_RET alone counts when the grouping is blank. An unknown process, or one with both
// columns blank, gives an empty set. The set also drops members that CAD lists twice.
std::set<std::string> ConceptsOfProcess(Backend& be, const std::string& process) {
    std::set<std::string> concepts;
    Cell k[] = {Cell::text(Clip(process))};
    auto c = be.query("SELECT AGRUP_CPT, CPT_RET FROM PRT WHERE PROCESO = ?", k);
    NamedRows prt(*c);
    if (!prt.next()) return concepts;
    const std::string grouping = Clip(prt["AGRUP_CPT"].asText()), retro = Clip(prt["CPT_RET"].asText());
    // Both codes were copied before the cursor is released, and prt must not be read after this.
    c.reset();
    if (grouping.empty()) {
        if (!retro.empty()) concepts.insert(retro);
        return concepts;
    }
    Cell g[] = {Cell::text(grouping)};
    auto m = be.query("SELECT CONCEPTO FROM CAD WHERE AGRUPACION = ?", g);
    for (NamedRows member(*m); member.next();) concepts.insert(Clip(member["CONCEPTO"].asText()));
    return concepts;
}

// Loads its own library and its parameters, so it can be called with a backend alone. The problems
// found through the library come first, concept by concept, followed by those found in the stored
// cells.
std::vector<std::string> ConceptParameterRefusals(Backend& be, const std::string& process) {
    std::vector<std::string> out;
    DataLibrary db(be);
    PayrollLibrary lib(db);
    lib.LoadParameters();
    const std::set<std::string> concepts = ConceptsOfProcess(be, process);
    for (const auto& code : concepts)
        for (const auto& p : ConceptParameterProblems(lib, code)) out.push_back(Described(p, code));
    for (auto& p : StoredNonFinite(be, &concepts)) out.push_back(std::move(p));
    return out;
}

// Works on the caller's library, which ProcessDataRefusals has loaded with LoadParameters just
// before. The empty concept code passed to Described marks a parameter that belongs to the run and
// not to a concept.
std::vector<std::string> RunParameterRefusals(Backend& be, PayrollLibrary& lib) {
    std::vector<std::string> out;
    for (const auto& p : RunParameterProblems(lib)) out.push_back(Described(p, ""));
    for (auto& p : StoredNonFinite(be, nullptr)) out.push_back(std::move(p));
    return out;
}

// Looks up both ends of the process's range in CPR under the payroll type and class given, and
// returns one text for each end that is absent, so at most two. A process without a PRT row gives
// an empty list, not a problem.
std::vector<std::string> ProcessPeriodProblems(Backend& be, const std::string& process, const std::string& type,
                                               const std::string& klass) {
    std::vector<std::string> out;
    Cell k[] = {Cell::text(Clip(process))};
    auto c = be.query("SELECT ANO_INI, MES_INI, PER_INI, ANO_FIN, MES_FIN, PER_FIN FROM PRT WHERE PROCESO = ?", k);
    NamedRows prt(*c);
    if (!prt.next()) return out;
    // each end's year, month and period as the statement names them
    const std::array<std::array<std::string, 3>, 2> ends = {{
        {Clip(prt["ANO_INI"].asText()), Clip(prt["MES_INI"].asText()), Clip(prt["PER_INI"].asText())},
        {Clip(prt["ANO_FIN"].asText()), Clip(prt["MES_FIN"].asText()), Clip(prt["PER_FIN"].asText())},
    }};
    c.reset();
    std::vector<Cell> row;
    // Runs parallel to `ends`: index 0 is the first period and 1 the last, and the same index
    // picks the wording below.
    const char* names[] = {"ANO_INI, MES_INI, PER_INI", "ANO_FIN, MES_FIN, PER_FIN"};
    for (int end = 0; end < 2; ++end) {
        const std::string &year = ends[end][0], &month = ends[end][1], &period = ends[end][2];
        Cell p[] = {Cell::text(Clip(type)), Cell::text(Clip(klass)), Cell::text(year), Cell::text(month),
                    Cell::text(period)};
        if (be.query("SELECT 1 FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?",
                     p)
                ->next(row))
            continue;
        out.push_back(Say(end == 0 ? N_("process {process}: its first period (PRT.{columns} = '{year}', '{month}', "
                                        "'{period}') is not a row of table CPR for payroll type {type} class {class}: "
                                        "the retroactive range would start on no date")
                                   : N_("process {process}: its last period (PRT.{columns} = '{year}', '{month}', "
                                        "'{period}') is not a row of table CPR for payroll type {type} class {class}: "
                                        "the retroactive range would end on no date"),
                          fmt::arg("process", Clip(process)), fmt::arg("columns", names[end]), fmt::arg("year", year),
                          fmt::arg("month", month), fmt::arg("period", period), fmt::arg("type", Clip(type)),
                          fmt::arg("class", Clip(klass))));
    }
    return out;
}

// The order of the scans matters to the reader of a refusal: ProcessDataRefusals puts these texts
// first and RefuseProblems shows just the first of its list, so problems of the process's own row
// come before those of its payroll, its concepts and its seniority tables.
std::vector<DataProblem> ProcessRowProblems(Backend& be, const std::string& process, const std::string& type,
                                            const std::string& klass) {
    std::vector<DataProblem> out;
    // a table that cannot be read is met by the run as the refused
    // statement it is (stopped, with its trace)
    auto add = [&](auto&& scan) {
        // A scan returns its whole list before anything is added, so one that fails on the
        // database adds nothing and the scans after it still run.
        try {
            for (auto& p : scan()) out.push_back(std::move(p));
        } catch (const DatabaseError&) {}
    };
    // what the run reads of the process's PRT row
    std::string nomina, grouping, retro;
    {
        Cell k[] = {Cell::text(Clip(process))};
        // When the row is absent or cannot be read the three codes stay empty, and the scans of
        // the grouping and of the retroactive concept are then skipped.
        try {
            auto c = be.query("SELECT NOMINA, AGRUP_CPT, CPT_RET FROM PRT WHERE PROCESO = ?", k);
            if (NamedRows prt(*c); prt.next()) {
                nomina = Clip(prt["NOMINA"].asText());
                grouping = Clip(prt["AGRUP_CPT"].asText());
                retro = Clip(prt["CPT_RET"].asText());
            }
        } catch (const DatabaseError&) {}
    }
    // the process's own row and its duplicates
    auto rows = [&](const char* table, const std::string& where, std::vector<Cell> params, bool keys = true) {
        add([&] { return ValueProblemsOf(be, table, where, params); });
        if (keys) add([&] { return DuplicatedKeysOf(be, table, where, params); });
    };
    rows("PRT", "PROCESO = ?", {Cell::text(Clip(process))});
    // its payroll: the paying periods, the payroll, the payroll types of
    // the run and of the employees it selects (their hours a day and month)
    rows("CPR", "TIPO_NOM = ? AND CLASE_NOM = ?", {Cell::text(Clip(type)), Cell::text(Clip(klass))});
    add([&] { return OverlappingPeriodsOf(be, type, klass); });
    rows("NOM", "NOMINA = ?", {Cell::text(nomina)});
    rows("TNM",
         "TIPO_NOM = ? OR TIPO_NOM IN (SELECT DISTINCT EMP.TIPO_NOM FROM EMP WHERE EMP.TIPO_NOM || EMP.CLASE_NOM = ?)",
         {Cell::text(Clip(type)), Cell::text(nomina)});
    // its concepts, their grouping and the schedules every run loads
    const std::set<std::string> concepts = ConceptsOfProcess(be, process);
    for (const auto& code : concepts) {
        rows("CPT", "CONCEPTO = ?", {Cell::text(code)});
        // Only duplicated keys are looked for in VCP here; the values of the parameters are judged
        // in ConceptParameterRefusals.
        add([&] {
            Cell k[] = {Cell::text(code)};
            return DuplicatedKeysOf(be, "VCP", "CONCEPTO = ?", k);
        });
    }
    // The retroactive concept may also be a member of the grouping. It was then scanned in the
    // loop above, and scanning it again would list its problems twice.
    if (!retro.empty() && !concepts.count(retro)) rows("CPT", "CONCEPTO = ?", {Cell::text(retro)});
    if (!grouping.empty()) rows("CAD", "AGRUPACION = ?", {Cell::text(grouping)});
    rows("HCP", "GRUPOCPTOS = 'Ordinario'", {}, false);
    // the seniority tables the concepts of types T and TN name, and the
    // setting of earlier employments when one of them counts them
    DataLibrary db(be);
    PayrollLibrary lib(db);
    // A failed load does not end the scans: the list built so far is kept and the function goes
    // on.
    try {
        lib.LoadParameters();
    } catch (const DatabaseError&) {}
    bool reentries = false;
    std::set<std::string> tables;
    for (const auto& code : concepts) {
        // Concepts of other types are passed over, so a seniority table named in their parameters
        // is not scanned.
        const TipoRtr tipo = TipoDeTexto(lib.VARCPTGEN(code, "No", "No", "Frt:TpRtr"));
        if (tipo != TipoRtr::T && tipo != TipoRtr::TN) continue;
        const std::string table = Clip(Pad(lib.VARCPTGEN(code, "No", "No", "FRT:TablaAntg"), 4));
        // A concept that names no table is left before its FRT:VerEMR is read, so it cannot cause
        // the scan of VLD.
        if (table.empty()) continue;
        tables.insert(table);
        reentries = reentries || Clip(Pad(lib.VARCPTGEN(code, "No", "No", "FRT:VerEMR"), 4)) == "S";
    }
    // Done after the loop, on a set, so a table shared by several concepts is scanned once. VLD
    // likewise is scanned once, however many concepts ask for it.
    for (const auto& t : tables) rows("TAG", "TABLA = ?", {Cell::text(t)}, false);
    if (reentries) rows("VLD", "", {}, false);
    return out;
}

// Gathers every text without stopping at the first, in a fixed order: the process's rows,
// duplicated keys, dates held as text, the ends of the range, the run parameters and the concept
// parameters. The first text is the one RefuseProblems prints in full, so moving a block changes
// what the operator reads.
std::vector<std::string> ProcessDataRefusals(DataLibrary& db, const RunRequest& r) {
    Backend& be = db.backend();
    std::vector<std::string> out;
    for (auto& p : ProcessRowProblems(be, r.process, r.payrollType, r.payrollClass)) out.push_back(std::move(p.text));
    auto add = [&](auto&& scan) {
        try {
            for (const auto& p : scan()) out.push_back(p.text);
        } catch (const DatabaseError&) {}
    };
    // These two tables are checked without a condition, not just for the rows of the process.
    for (const char* table : {"EMP", "VSV"}) add([&] { return DuplicatedKeysOf(be, table); });
    for (const char* table : TablesTheRunReads()) add([&] { return DatesAsTextOf(be, table); });
    for (auto& p : ProcessPeriodProblems(be, r.process, r.payrollType, r.payrollClass)) out.push_back(std::move(p));
    PayrollLibrary lib(db);
    // Must come before RunParameterRefusals, which reads the parameters from this library and does
    // not load them itself.
    lib.LoadParameters();
    for (auto& p : RunParameterRefusals(be, lib)) out.push_back(std::move(p));
    for (auto& p : ConceptParameterRefusals(be, r.process)) out.push_back(std::move(p));
    return out;
}

// True in three cases: the process names a retroactive concept that CPT does not hold, the payroll
// type is not in TNM, or the process yields no concept. It throws no refusal of its own; `notes`
// gains a hint only in the second case, and only when a similar code exists.
bool CancelsAtStart(DataLibrary& db, const RunRequest& r, std::vector<std::string>& notes) {
    Backend& be = db.backend();
    const PrtRecord& prt = db.PRT.rec;
    std::vector<Cell> row;
    if (!IsBlank(prt.CPT_RET)) {
        Cell k[] = {Cell::text(Clip(prt.CPT_RET))};
        if (!be.query("SELECT 1 FROM CPT WHERE CONCEPTO = ?", k)->next(row)) return true;
    }
    Cell t[] = {Cell::text(Clip(r.payrollType))};
    if (!be.query("SELECT 1 FROM TNM WHERE TIPO_NOM = ?", t)->next(row)) {
        // "1" typed for "01": say which type was meant
        auto all = be.query("SELECT TIPO_NOM FROM TNM ORDER BY TIPO_NOM");
        // Strips leading zeros so that codes compare by what follows them: "01" and "1" both give
        // "1", "10" stays as it is, and a code of zeros alone or an empty one gives "0".
        const auto bare = [](std::string s) {
            s = Clip(s);
            const size_t i = s.find_first_not_of('0');
            return i == std::string::npos ? std::string("0") : s.substr(i);
        };
        // The loop does not stop at a match, so "1" against a table holding "001" and "01" adds a
        // note for each.
        for (NamedRows type(*all); type.next();) {
            const std::string code = Clip(type["TIPO_NOM"].asText());
            if (bare(code) == bare(r.payrollType))
                notes.push_back("--payroll-type '" + r.payrollType + "' is not a row of table TNM, which holds '" +
                                code + "': use --payroll-type " + code);
        }
        return true;
    }
    // A retroactive concept that is named was already found in CPT above, so without a grouping
    // the run has its concept unless CPT_RET is blank.
    if (IsBlank(prt.AGRUP_CPT)) return IsBlank(prt.CPT_RET);
    // a grouping with no member that is a concept of CPT gives no concept
    Cell g[] = {Cell::text(Clip(prt.AGRUP_CPT))};
    // One member found in CPT is enough to start; members that CPT does not hold are ignored as
    // long as another one is there.
    return !be.query(
                  "SELECT 1 FROM CAD WHERE AGRUPACION = ? AND CONCEPTO > '' AND EXISTS "
                  "(SELECT 1 FROM CPT WHERE CPT.CONCEPTO = CAD.CONCEPTO)",
                  g)
                ->next(row);
}

// Returning normally means the run is accepted. The single lookups come first and the scans over
// many tables last, so a mistyped period or payroll is refused before any scan is made.
void CheckPayingPeriod(DataLibrary& db, const RunRequest& r) {
    Backend& be = db.backend();
    CheckPeriodRow(be, r);
    CheckPayroll(db.PRT.rec, r);
    CheckPaidElsewhere(be, db.PRT.rec, r);
    RefuseProblems(ProcessDataRefusals(db, r), r);
}

// Both reads share one condition and one parameter list, so the highest number and the paid pairs
// describe the same novelties: those of this origin in the requested paying period.
NoveltiesThere ReadNoveltiesThere(Backend& be, const RunRequest& r, const std::string& origin) {
    NoveltiesThere there;
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(origin))};
    const std::string where =
        " FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
        "AND PERIODO = ? AND ORIGEN = ?";
    // MAX over no rows still gives a row, holding null, so the null test is needed besides the
    // optional's. In that case `highest` keeps its default.
    if (const std::optional<Cell> highest = FirstValue(be, "SELECT MAX(CONSECUTIVO)" + where, p);
        highest && !highest->isNull())
        there.highest = TruncInt32(highest->asReal());
    // Several novelties of one employee and concept give a single pair. Both codes pass through
    // Clip, so a lookup in `paid` has to use clipped codes as well.
    auto paid = be.query("SELECT DISTINCT EMPLEADO, CONCEPTO" + where, p);
    for (NamedRows row(*paid); row.next();)
        there.paid.emplace(Clip(row["EMPLEADO"].asText()), Clip(row["CONCEPTO"].asText()));
    return there;
}

}  // namespace frtgn
