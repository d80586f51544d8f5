// The schema and data checks of frtgn check, and the schema check made
// before a run.
#include "app/check.h"

#include <cmath>
#include <map>
#include <set>

#include "app/run_types.h"
#include "backend/backend.h"
#include "backend/table_layout.h"
#include "external/data_library.h"
#include "external/payroll_library.h"
#include "platform/values.h"
#include "retro/parameter_bounds.h"
#include "state/calculation_type.h"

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

// The tables a run reads for its employees and concepts (not its outputs,
// the register or the parameters, which are checked on their own).
constexpr const char* kReadTables[] = {"EMP",  "HSL",  "CPT",  "CAD",  "TNM", "NOM", "CPR", "PRT", "OGR", "HCP",
                                       "EMPM", "EMPC", "PTUD", "PTLQ", "VAC", "HVA", "EMR", "VLD", "TAG", "LIQ"};

// Dates a row means nothing without: the day of a salary, of an
// employee's last raise, and the days of a payroll period.
bool IsRequiredDate(const std::string& table, const std::string& column) {
    return (table == "HSL" && column == "F_AUMENTO") || (table == "EMP" && column == "F_ULT_SALAR") ||
           (table == "CPR" && (column == "F_INICIAL" || column == "F_FINAL"));
}

// Values a record buffer cannot hold, or shows otherwise than stored, in one
// table: one line each.
void CheckValues(Backend& be, const TableDef& t, bool sqlite, std::vector<std::string>& out) {
    auto c = be.query("SELECT * FROM " + t.name);
    std::vector<const ColumnDef*> defs;
    int employeeColumn = -1;
    std::vector<Cell> row;
    bool mapped = false;
    while (c->next(row)) {
        if (!mapped) {
            for (const auto& name : c->columns()) {
                const ColumnDef* d = nullptr;
                for (const auto& col : t.columns)
                    if (EqualsNoCase(col.name, name)) d = &col;
                if (d && d->name == "EMPLEADO") employeeColumn = static_cast<int>(defs.size());
                defs.push_back(d);
            }
            mapped = true;
        }
        const std::string employee =
            employeeColumn >= 0 ? Clip(row[static_cast<size_t>(employeeColumn)].asText()) : std::string();
        for (size_t i = 0; i < row.size() && i < defs.size(); ++i) {
            const ColumnDef* d = defs[i];
            if (!d) continue;
            const Cell& v = row[i];
            auto line = [&](const std::string& value, const std::string& reason) {
                out.push_back(DescribeRefusedValue(t.name, RefusedValue{d->name, value, reason, employee}));
            };
            if (d->kind == ColumnKind::Text && v.type == Cell::Type::Text) {
                if (!IsValidUtf8(v.s)) {
                    out.push_back((employee.empty() ? "" : "employee " + ValidUtf8(employee) + ": ") + t.name + "." +
                                  d->name + " '" + ValidUtf8(v.s) +
                                  "' is not UTF-8: its malformed bytes are shown as U+FFFD");
                }
                if (IsCodeColumn(d->name) && CharCount(Clip(v.s)) > static_cast<size_t>(d->width))
                    line(v.s, "is longer than " + std::to_string(d->width) + " characters");
            } else if (d->kind == ColumnKind::Date) {
                int32_t day = 0;
                if (!StoredDate(v, day))
                    line(v.asText(), "is not a date");
                else if (day == 0 && IsRequiredDate(t.name, d->name))
                    out.push_back((employee.empty() ? "" : "employee " + ValidUtf8(employee) + ": ") + t.name + "." +
                                  d->name + " '" + (v.isNull() ? "NULL" : v.asText()) +
                                  "' is no date, and the row needs one: the run reads it without a date");
            } else if (d->kind == ColumnKind::Real && !v.isNull()) {
                const bool number = v.type != Cell::Type::Text || NumberOf(v.s) != 0 || Clip(v.s) == "0";
                if (!number)
                    out.push_back((employee.empty() ? "" : "employee " + employee + ": ") + t.name + "." + d->name +
                                  " '" + ValidUtf8(v.s) + "' is not a number: read as 0");
                else if (!(std::fabs(v.asReal()) <= 1e15))
                    out.push_back((employee.empty() ? "" : "employee " + employee + ": ") + t.name + "." + d->name +
                                  " " + TraceNumber(v.asReal()) + " is out of range (at most 1e15)");
            }
        }
    }
    // SQLite keeps what it is given: dates held as ISO text are read as
    // dates, but a statement compares them as text
    if (!sqlite) return;
    for (const auto& col : t.columns) {
        if (col.kind != ColumnKind::Date) continue;
        auto n = be.query("SELECT COUNT(*) FROM " + t.name + " WHERE typeof(" + col.name + ") = 'text' AND trim(" +
                          col.name + ") <> ''");
        if (n->next(row) && row[0].asInteger() > 0)
            out.push_back(t.name + "." + col.name + " holds " + row[0].asText() +
                          " dates as text: rows read them as dates, but a statement compares them as text; store "
                          "them as yyyymmdd integers");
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

// The concepts the processes evaluate: their grouping's members, or the
// retroactive concept alone.
std::set<std::string> ConceptsOf(Backend& be, const std::vector<std::string>& processes) {
    std::set<std::string> concepts;
    std::vector<Cell> row;
    std::vector<std::pair<std::string, std::string>> prt;  // grouping, retroactive concept
    if (processes.empty()) {
        auto c = be.query("SELECT AGRUP_CPT, CPT_RET FROM PRT");
        while (c->next(row)) prt.emplace_back(Clip(row[0].asText()), Clip(row[1].asText()));
    }
    for (const auto& p : processes) {
        Cell k[] = {Cell::text(Clip(p))};
        auto c = be.query("SELECT AGRUP_CPT, CPT_RET FROM PRT WHERE PROCESO = ?", k);
        if (!c->next(row)) throw UsageError("process '" + p + "' is not in table PRT");
        prt.emplace_back(Clip(row[0].asText()), Clip(row[1].asText()));
    }
    for (const auto& [grouping, retro] : prt) {
        if (grouping.empty()) {
            if (!retro.empty()) concepts.insert(retro);
            continue;
        }
        Cell k[] = {Cell::text(grouping)};
        auto c = be.query("SELECT CONCEPTO FROM CAD WHERE AGRUPACION = ?", k);
        while (c->next(row)) concepts.insert(Clip(row[0].asText()));
    }
    return concepts;
}

void CheckConcepts(Backend& be, const std::vector<std::string>& processes, std::vector<std::string>& out) {
    DataLibrary db(be);
    PayrollLibrary lib(db);
    lib.LoadParameters();
    for (const auto& p : RunParameterProblems(lib)) out.push_back(DescribeParameterProblem("", p));
    for (const auto& code : ConceptsOf(be, processes)) {
        const std::string type = lib.VARCPTGEN(code, "No", "No", "Frt:TpRtr");
        if (TipoDeTexto(type) == TipoRtr::Otro)
            out.push_back("concept " + code + " parameter Frt:TpRtr = '" + Clip(type) +
                          "' is not a calculation type: the concept is never paid");
        for (const auto& p : ConceptParameterProblems(lib, code)) out.push_back(DescribeParameterProblem(code, p));
    }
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

std::vector<std::string> CheckDatabase(Backend& be, const std::vector<std::string>& processes) {
    std::vector<std::string> out = SchemaProblems(be);
    if (!out.empty()) return out;  // the data of an incomplete schema cannot be read as a run reads it
    const bool sqlite = be.engine() == "sqlite";
    for (const char* name : kReadTables)
        if (const TableDef* t = findTable(name)) CheckValues(be, *t, sqlite, out);
    CheckSalaryRows(be, out);
    CheckConcepts(be, processes, out);
    return out;
}

}  // namespace frtgn
