// The schema and data checks of frtgn check, and the schema check made
// before a run.
#include "app/check.h"

#include <cmath>
#include <map>
#include <set>

#include "app/cross_references.h"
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
constexpr const char* kRefused = ": the run is refused (nothing written)";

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
                out.push_back((employee.empty() ? "" : "employee " + ValidUtf8(employee) + ": ") + t.name + "." +
                              ClipUpper(names[i]) + " '" + ValidUtf8(row[i].s) +
                              "' is not UTF-8: its malformed bytes are shown as U+FFFD");
    }
}

// Active employees without any salary row.
void CheckSalaryRows(Backend& be, std::vector<std::string>& out) {
    auto c = be.query(
        "SELECT EMPLEADO FROM EMP WHERE ESTADO = '' AND NOT EXISTS "
        "(SELECT 1 FROM HSL WHERE HSL.EMPLEADO = EMP.EMPLEADO) ORDER BY EMPLEADO");
    std::vector<Cell> row;
    while (c->next(row)) out.push_back("employee " + ValidUtf8(Clip(row[0].asText())) + " has no salary row in HSL");
}

// The processes to check: those named, or every row of PRT.
std::vector<std::string> ProcessesToCheck(Backend& be, const std::vector<std::string>& named) {
    std::vector<std::string> out;
    std::vector<Cell> row;
    for (const auto& p : named) {
        Cell k[] = {Cell::text(Clip(p))};
        if (!be.query("SELECT 1 FROM PRT WHERE PROCESO = ?", k)->next(row))
            throw UsageError("process '" + p + "' is not in table PRT");
        out.push_back(Clip(p));
    }
    if (named.empty()) {
        auto c = be.query("SELECT PROCESO FROM PRT ORDER BY PROCESO");
        while (c->next(row)) out.push_back(Clip(row[0].asText()));
    }
    return out;
}

// The payroll type and class a process's PRT.NOMINA joins, as the employee
// statement compares it (type and class, each without trailing blanks):
// the first payroll period of CPR whose type and class join to it.
bool PayrollOfProcess(Backend& be, const std::string& nomina, std::string& type, std::string& klass) {
    Cell k[] = {Cell::text(Clip(nomina))};
    std::vector<Cell> row;
    auto c = be.query(
        "SELECT DISTINCT TIPO_NOM, CLASE_NOM FROM CPR WHERE TIPO_NOM || CLASE_NOM = ? ORDER BY TIPO_NOM, CLASE_NOM",
        k);
    if (!c->next(row)) return false;
    type = Clip(row[0].asText());
    klass = Clip(row[1].asText());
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
    std::vector<Cell> row;
    auto c = be.query("SELECT FCTBSC FROM CPT WHERE CONCEPTO = ?", k);
    return c->next(row) && !row.empty() ? row[0].asReal() : 0;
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
    std::vector<Cell> row;
    auto c = be.query("SELECT NOMINA FROM PRT WHERE PROCESO = ?", k);
    if (!c->next(row)) return;
    const std::string nomina = Clip(row[0].asText());
    c.reset();
    std::string type, klass;
    const bool joined = PayrollOfProcess(be, nomina, type, klass);
    CheckStartUp(be, process, joined ? type : "", out);
    if (!joined) {
        out.push_back("process " + process + ": PRT.NOMINA '" + nomina +
                      "' is not a payroll type and class of CPR joined (such as '0101' for type 01, class 01), "
                      "as the employee statement compares it: a run of it selects no employee of its payroll");
        return;
    }
    for (const auto& p : ProcessPeriodProblems(be, process, type, klass)) out.push_back(p + kRefused);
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
    for (const auto& p : ConceptParameterRefusals(be, process)) out.push_back(p + kRefused);
}

}  // namespace

std::vector<std::string> SchemaProblems(Backend& be, bool unreadable) {
    std::vector<std::string> problems;
    for (const TableDef& t : schemaTables()) {
        if (!be.hasTable(t.name)) {
            problems.push_back("table " + t.name + " is missing");
            continue;
        }
        std::set<std::string> have;
        try {
            have = ColumnsOf(be, t.name);
        } catch (const DatabaseError& e) {
            if (unreadable) problems.push_back("table " + t.name + " cannot be read: " + e.what());
            continue;
        }
        for (const auto& col : t.columns)
            if (!have.count(col.name)) problems.push_back("table " + t.name + " has no column " + col.name);
    }
    return problems;
}

void CheckTablesAndColumns(Backend& be, const std::string& target) {
    const auto problems = SchemaProblems(be, false);
    if (problems.empty()) return;
    // init makes the missing tables, and the columns of the register's
    const auto initAdds = [](const std::string& p) {
        return p.ends_with(" is missing") || p.starts_with("table RUN ") || p.starts_with("table RRU ") ||
               p.starts_with("table RNV ");
    };
    bool byInit = true;
    for (const auto& p : problems) byInit = byInit && initAdds(p);
    const std::string db = shownTarget(target);
    std::string more = problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "";
    throw UsageError("database '" + db + "': " + problems[0] + more +
                     (byInit ? ": run frtgn init --db " + db + " to add it"
                             : ": a run reads and writes every table and column of the layout; frtgn check --db " + db +
                                   " lists them"));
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
        std::vector<Cell> row;
        std::string type, klass;
        if (auto c = be.query("SELECT NOMINA FROM PRT WHERE PROCESO = ?", k); c->next(row)) {
            const std::string nomina = Clip(row[0].asText());
            c.reset();
            PayrollOfProcess(be, nomina, type, klass);
        }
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
    CheckSalaryRows(be, out);
    CrossReferences(be, out, notes);
    {
        DataLibrary db(be);
        PayrollLibrary lib(db);
        lib.LoadParameters();
        for (const auto& p : RunParameterRefusals(be, lib)) out.push_back(p + kRefused);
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
