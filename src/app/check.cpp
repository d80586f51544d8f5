// The schema and data checks of frtgn check, and the schema check made
// before a run.
#include "app/check.h"

#include <cmath>
#include <map>
#include <set>

#include "app/cross_references.h"
#include "app/row_reader.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "backend/table_layout.h"
#include "external/data_library.h"
#include "external/payroll_library.h"
#include "app/run_checks.h"
#include "platform/language.h"
#include "platform/values.h"
#include "retro/parameter_bounds.h"
#include "state/calculation_type.h"
#include "validation/data_scan.h"

namespace frtgn {

namespace {

// The columns of a table as the database has them (upper-cased).
std::set<std::string> ColumnsOf(Backend& be, const std::string& table) {
    auto c = be.query("SELECT * FROM " + table + " WHERE 1 = 0");
    std::vector<Cell> row;
    c->next(row);
    std::set<std::string> names;
    for (const auto& n : c->columns()) names.insert(ClipUpper(n));
    return names;
}

// What check says of a problem that refuses a run.
constexpr const char* kRefused = N_(": the run is refused (nothing written)");

// The texts of a table that are not UTF-8: read with U+FFFD in place of
// their malformed bytes.
void CheckUtf8(Backend& be, const TableDef& t, std::vector<std::string>& out) {
    bool any = false;
    for (const auto& col : t.columns) any = any || col.kind == ColumnKind::Text;
    if (!any) return;
    auto c = be.query("SELECT * FROM " + t.name);
    const auto& names = c->columns();
    std::vector<Cell> row;
    while (c->next(row)) {
        std::string employee;
        for (size_t i = 0; i < row.size() && i < names.size(); ++i)
            if (EqualsNoCase(names[i], "EMPLEADO")) employee = Clip(row[i].asText());
        for (size_t i = 0; i < row.size() && i < names.size(); ++i)
            if (row[i].type == Cell::Type::Text && !IsValidUtf8(row[i].s))
                out.push_back((employee.empty() ? ""
                                                : Say(N_("employee {employee}: "), fmt::arg("employee", ValidUtf8(employee)))) +
                              Say(N_("{column} '{value}' is not UTF-8: its malformed bytes are shown as U+FFFD"),
                                  fmt::arg("column", t.name + "." + ClipUpper(names[i])),
                                  fmt::arg("value", ValidUtf8(row[i].s))));
    }
}

// Active employees without any salary row.
void CheckSalaryRows(Backend& be, std::vector<std::string>& out) {
    auto c = be.query(
        "SELECT EMPLEADO FROM EMP WHERE ESTADO = '' AND NOT EXISTS "
        "(SELECT 1 FROM HSL WHERE HSL.EMPLEADO = EMP.EMPLEADO) ORDER BY EMPLEADO");
    for (NamedRows row(*c); row.next();)
        out.push_back(Say(N_("employee {employee} has no salary row in HSL"),
                          fmt::arg("employee", ValidUtf8(Clip(row["EMPLEADO"].asText())))));
}

// The processes to check: those named, or every row of PRT.
std::vector<std::string> ProcessesToCheck(Backend& be, const std::vector<std::string>& named) {
    std::vector<std::string> out;
    std::vector<Cell> row;
    for (const auto& p : named) {
        Cell k[] = {Cell::text(Clip(p))};
        if (!be.query("SELECT 1 FROM PRT WHERE PROCESO = ?", k)->next(row))
            throw UsageError(Say(N_("process '{value}' is not in table PRT"), fmt::arg("value", p)));
        out.push_back(Clip(p));
    }
    if (named.empty()) {
        auto c = be.query("SELECT PROCESO FROM PRT ORDER BY PROCESO");
        for (NamedRows prt(*c); prt.next();) out.push_back(Clip(prt["PROCESO"].asText()));
    }
    return out;
}

// The payroll type and class a process's PRT.NOMINA joins, as the employee
// statement compares it (type and class, each without trailing blanks):
// the first payroll period of CPR whose type and class join to it.
bool PayrollOfProcess(Backend& be, const std::string& nomina, std::string& type, std::string& klass) {
    Cell k[] = {Cell::text(Clip(nomina))};
    auto c = be.query(
        "SELECT DISTINCT TIPO_NOM, CLASE_NOM FROM CPR WHERE TIPO_NOM || CLASE_NOM = ? ORDER BY TIPO_NOM, CLASE_NOM",
        k);
    NamedRows cpr(*c);
    if (!cpr.next()) return false;
    type = Clip(cpr["TIPO_NOM"].asText());
    klass = Clip(cpr["CLASE_NOM"].asText());
    return true;
}

// The process-level tables whose rows a run reads only for its own
// process, payroll and concepts (ProcessRowProblems).
bool ReadByProcess(std::string_view table) {
    for (const char* t : {"PRT", "CPR", "NOM", "TNM", "CPT", "CAD", "VCP", "HCP", "TAG", "VLD"})
        if (table == t) return true;
    return false;
}

// The basic factor CPT.FCTBSC of a concept (0 when none is read).
double BasicFactorOf(Backend& be, const std::string& code) {
    Cell k[] = {Cell::text(code)};
    auto c = be.query("SELECT FCTBSC FROM CPT WHERE CONCEPTO = ?", k);
    NamedRows cpt(*c);
    return cpt.next() ? cpt["FCTBSC"].asReal() : 0;
}

// What cancels a run of the process at its start.
void CheckStartUp(Backend& be, const std::string& process, const std::string& type, std::vector<std::string>& out) {
    for (auto& c : StartUpCancellations(be, process, type)) out.push_back(std::move(c.text));
}

// What the run of one process would meet in its own records: its payroll,
// its periods, its concepts and their parameters.
void CheckProcess(Backend& be, const std::string& process, std::vector<std::string>& out,
                  std::vector<std::string>& notes) {
    Cell k[] = {Cell::text(process)};
    auto c = be.query("SELECT NOMINA FROM PRT WHERE PROCESO = ?", k);
    NamedRows prt(*c);
    if (!prt.next()) return;
    const std::string nomina = Clip(prt["NOMINA"].asText());
    c.reset();
    std::string type, klass;
    const bool joined = PayrollOfProcess(be, nomina, type, klass);
    CheckStartUp(be, process, joined ? type : "", out);
    if (!joined) {
        out.push_back(Say(N_("process {process}: PRT.NOMINA '{value}' is not a payroll type and class of CPR joined "
                             "(such as '0101' for type 01, class 01), as the employee statement compares it: a run "
                             "of it selects no employee of its payroll"),
                          fmt::arg("process", process), fmt::arg("value", nomina)));
        return;
    }
    for (const auto& p : ProcessPeriodProblems(be, process, type, klass)) out.push_back(p + _(kRefused));
    DataLibrary db(be);
    PayrollLibrary lib(db);
    lib.LoadParameters();
    for (const auto& code : ConceptsOfProcess(be, process)) {
        const std::string tp = lib.VARCPTGEN(code, "No", "No", "Frt:TpRtr");
        if (TipoDeTexto(tp) == TipoRtr::Otro)
            notes.push_back(Say(N_("concept {concept} parameter Frt:TpRtr = '{value}' is not one of the calculation "
                                   "types: the run pays it by the rule for any other code, the hours paid at the new "
                                   "daily salary (HorPgdCpt / Hrs_Dia x SlrDiaAct x Factor)"),
                                fmt::arg("concept", code), fmt::arg("value", Clip(tp))));
        for (auto& n : ConceptParameterNotes(lib, code, BasicFactorOf(be, code))) notes.push_back(std::move(n));
    }
    for (const auto& p : ConceptParameterRefusals(be, process)) out.push_back(p + _(kRefused));
}

}  // namespace

namespace {

// A problem of the layout, and whether init mends it (a missing table, a
// missing column of the register's tables).
struct SchemaProblem {
    std::string text;
    bool byInit = false;
};

std::vector<SchemaProblem> LayoutProblems(Backend& be, bool unreadable) {
    std::vector<SchemaProblem> problems;
    for (const TableDef& t : schemaTables()) {
        if (!be.hasTable(t.name)) {
            problems.push_back({Say(N_("table {table} is missing"), fmt::arg("table", t.name)), true});
            continue;
        }
        std::set<std::string> have;
        try {
            have = ColumnsOf(be, t.name);
        } catch (const DatabaseError& e) {
            if (unreadable)
                problems.push_back(
                    {Say(N_("table {table} cannot be read: {error}"), fmt::arg("table", t.name), fmt::arg("error", e.what()))});
            continue;
        }
        const bool registerTable = t.name == "RUN" || t.name == "RRU" || t.name == "RNV";
        for (const auto& col : t.columns)
            if (!have.count(col.name))
                problems.push_back({Say(N_("table {table} has no column {column}"), fmt::arg("table", t.name),
                                        fmt::arg("column", col.name)),
                                    registerTable});
    }
    return problems;
}

}  // namespace

std::vector<std::string> SchemaProblems(Backend& be, bool unreadable) {
    std::vector<std::string> problems;
    for (auto& p : LayoutProblems(be, unreadable)) problems.push_back(std::move(p.text));
    return problems;
}

void CheckTablesAndColumns(Backend& be, const std::string& target) {
    const auto problems = LayoutProblems(be, false);
    if (problems.empty()) return;
    // init makes the missing tables, and the columns of the register's
    bool byInit = true;
    for (const auto& p : problems) byInit = byInit && p.byInit;
    const std::string db = shownTarget(target);
    const std::string more =
        problems.size() > 1 ? Say(N_(" (and {count} more)"), fmt::arg("count", problems.size() - 1)) : "";
    throw UsageError(Say(byInit ? N_("database '{db}': {problem}{more}: run frtgn init --db {db} to add it")
                                : N_("database '{db}': {problem}{more}: a run reads and writes every table and column "
                                     "of the layout; frtgn check --db {db} lists them"),
                         fmt::arg("db", db), fmt::arg("problem", problems[0].text), fmt::arg("more", more)));
}

std::vector<std::string> CheckDatabase(Backend& be, const std::vector<std::string>& processes,
                                       std::vector<std::string>* notesOut) {
    std::vector<std::string> ignored;
    std::vector<std::string>& notes = notesOut ? *notesOut : ignored;
    std::vector<std::string> out = SchemaProblems(be);
    if (!out.empty()) return out;  // the data of an incomplete schema cannot be read as a run reads it
    const auto named = ProcessesToCheck(be, processes);
    // the process-level rows the runs of the processes checked read: a bad
    // one refuses them, a bad one none of them reads refuses nothing
    std::set<std::string> read;
    for (const auto& process : named) {
        Cell k[] = {Cell::text(process)};
        std::string type, klass;
        std::optional<std::string> nomina;
        {
            auto c = be.query("SELECT NOMINA FROM PRT WHERE PROCESO = ?", k);
            if (NamedRows prt(*c); prt.next()) nomina = Clip(prt["NOMINA"].asText());
        }
        if (nomina) PayrollOfProcess(be, *nomina, type, klass);
        for (auto& p : ProcessRowProblems(be, process, type, klass)) read.insert(std::move(p.text));
    }
    const auto tell = [&](const DataProblem& p) {
        if (p.action == OnBadValue::RefuseRun && ReadByProcess(p.table) && !read.count(p.text))
            notes.push_back(Say(N_("{problem}: no run of the processes checked reads this row, so it refuses none"),
                                fmt::arg("problem", p.text)));
        else
            out.push_back(DescribeProblem(p));
    };
    for (const char* name : TablesTheRunReads()) {
        for (const auto& p : ValueProblemsOf(be, name)) tell(p);
        for (const auto& p : DuplicatedKeysOf(be, name)) tell(p);
        for (const auto& p : DatesAsTextOf(be, name)) out.push_back(DescribeProblem(p));
        if (const TableDef* t = findTable(name)) CheckUtf8(be, *t, out);
    }
    for (const char* name : {"VSV", "VCP"})
        for (const auto& p : DuplicatedKeysOf(be, name)) tell(p);
    for (const auto& p : OverlappingPeriodsOf(be)) tell(p);
    CheckSalaryRows(be, out);
    CrossReferences(be, out, notes);
    {
        DataLibrary db(be);
        PayrollLibrary lib(db);
        lib.LoadParameters();
        for (const auto& p : RunParameterRefusals(be, lib)) out.push_back(p + _(kRefused));
        for (auto& n : RunParameterNotes(lib)) notes.push_back(std::move(n));
    }
    std::set<std::string> seen(out.begin(), out.end()), noted;
    for (const auto& process : named) {
        std::vector<std::string> lines, processNotes;
        CheckProcess(be, process, lines, processNotes);
        for (auto& l : lines)
            if (seen.insert(l).second) out.push_back(std::move(l));
        for (auto& n : processNotes)
            if (noted.insert(n).second) notes.push_back(std::move(n));
    }
    return out;
}

}  // namespace frtgn
