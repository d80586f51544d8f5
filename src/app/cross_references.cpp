// Codes followed across tables for frtgn check and for the line that says
// why a run was cancelled.
#include "app/cross_references.h"

#include <cctype>
#include <tuple>
#include <map>
#include <set>

#include "app/row_reader.h"
#include "backend/backend.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// A code as people mean it: upper case, without blanks, and without the
// leading zeros of its runs of digits ("e 01" and "E1" are one code).
std::string Meant(std::string_view code) {
    // For "e 01" the blank is skipped, the 0 is dropped because a digit follows it, and "E1" comes
    // out, the same as for "e1". Zeros inside or ending a number stay: "100" is still "100".
    std::string out;
    // True once a digit of the current run has been kept. A dropped zero leaves it false, so the
    // next zero of "001" is dropped too.
    bool inDigits = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ' ' || c == '\t') continue;
        const bool digit = c >= '0' && c <= '9';
        // Looking one character ahead keeps the last zero of a run made only of zeros: "00"
        // becomes "0", not an empty code.
        const bool nextIsDigit = i + 1 < code.size() && code[i + 1] >= '0' && code[i + 1] <= '9';
        if (digit && c == '0' && !inDigits && nextIsDigit) continue;  // a leading zero
        inDigits = digit;
        // toupper is undefined for negative values, which a plain char can hold for bytes beyond
        // ASCII, hence the cast to unsigned char.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Shown(std::string_view code) { return "'" + ValidUtf8(code) + "'"; }

// The codes of a column of a table, without trailing blanks.
class Codes {
public:
    // The table and column names are joined into the SQL text, since names cannot be bound as
    // parameters. They must come from the code, as with the literals passed here, and never from
    // data.
    Codes(Backend& be, const std::string& table, const std::string& column) {
        auto c = be.query("SELECT DISTINCT " + column + " FROM " + table);
        for (NamedRows row(*c); row.next();)
            if (const Cell& code = row[column]; !code.isNull()) add(Clip(code.asText()));
    }
    Codes() = default;
    // Expects a code already without trailing blanks: has() clips what it looks up, so a code
    // stored with them would not be found.
    void add(const std::string& code) {
        codes_.insert(code);
        meant_.emplace(Meant(code), code);
    }
    // Exact apart from trailing blanks: case and leading zeros count here, and only likely() looks
    // past them.
    bool has(const std::string& code) const { return codes_.count(Clip(code)) > 0; }
    bool empty() const { return codes_.empty(); }
    // ", which holds '01'" for a row that differs only by blanks, case or
    // leading zeros; empty when none does.
    std::string likely(const std::string& code) const {
        // With '01' held, asking for '1' finds it through the shared form "1" and names '01'. When
        // several held codes share a form, just one of them is named. A code that is itself the
        // one found gives no hint.
        auto it = meant_.find(Meant(code));
        if (it == meant_.end() || it->second == Clip(code)) return {};
        return Say(N_(", which holds {row} (likely the one meant)"), fmt::arg("row", Shown(it->second)));
    }

private:
    std::set<std::string> codes_;
    // Keyed by the Meant() form. A multimap, because separate rows such as '1' and '01' can share
    // one form.
    std::multimap<std::string, std::string> meant_;
};

// The classes of the payrolls of NOM of payroll type `type` (NOMINA is
// type and class joined).
Codes ClassesOf(const std::vector<std::string>& payrolls, const std::string& type) {
    // For type '01', payroll '0101' gives class '01'. A payroll equal to the type alone has no
    // class part and is left out.
    Codes classes;
    for (const std::string& payroll : payrolls)
        if (payroll.size() > type.size() && payroll.starts_with(type)) classes.add(payroll.substr(type.size()));
    return classes;
}

// The payroll type and class of the employees: a type that is not a row of
// TNM, a type and class that are not a payroll of NOM.
void EmployeePayrolls(Backend& be, std::vector<std::string>& out) {
    const Codes types(be, "TNM", "TIPO_NOM"), payrolls(be, "NOM", "NOMINA");
    // Kept beside the set because the hint for a class needs the payrolls split by type, and the
    // type differs from one employee group to the next.
    std::vector<std::string> payrollList;
    {
        auto n = be.query("SELECT NOMINA FROM NOM");
        for (NamedRows nom(*n); nom.next();)
            if (const Cell& payroll = nom["NOMINA"]; !payroll.isNull()) payrollList.push_back(Clip(payroll.asText()));
    }
    // One row per distinct pair of type and class, with the number of employees and the lowest
    // employee code as the example. Employees with a null type or class are not counted here.
    auto c = be.query(
        // as stored, trailing blanks apart from none (the concatenations
        // compare by their bytes, whatever the columns' collation)
        "SELECT T, C, COUNT(*) AS EMPLEADOS, MIN(E) AS PRIMERO FROM (SELECT TIPO_NOM || '' AS T, CLASE_NOM || '' AS C, EMPLEADO AS E FROM "
        "EMP WHERE TIPO_NOM IS NOT NULL AND CLASE_NOM IS NOT NULL) P GROUP BY T, C ORDER BY T, C");
    size_t shown = 0, more = 0;
    for (NamedRows row(*c); row.next();) {
        const std::string type = row["T"].asText(), klass = row["C"].asText();
        const int64_t n = row["EMPLEADOS"].asInteger();
        // A named variable on purpose: fmt::arg keeps a reference to its value, so the text must
        // outlive the Say calls below. The same holds for n.
        const std::string first = ValidUtf8(Clip(row["PRIMERO"].asText()));
        const auto count = fmt::arg("count", n);
        const auto employee = fmt::arg("employee", first);
        // a type or class ending in blanks is a row the data rules do not
        // read (validation/data_rules.h), named there; its code is one of TNM
        std::string line;
        // The type is tested first and a pair gives at most one line, so a class is judged only
        // when its type is known. With TNM empty, every type is reported, without a hint.
        if (line.empty() && !types.has(type))
            line = Say(N_("EMP.TIPO_NOM {value} of {count} employee(s), such as {employee}, is not a payroll type of "
                          "TNM{likely}: no run selects them"),
                       fmt::arg("value", Shown(type)), count, employee, fmt::arg("likely", types.likely(type)));
        // Type '01' and class '02' are looked up as '0102'. Both parts are clipped before joining,
        // or a blank after the type would end up inside the code. With no payrolls in NOM this
        // check is skipped.
        if (line.empty() && !payrolls.empty() && !payrolls.has(Clip(type) + Clip(klass)))
            line = Say(N_("EMP.CLASE_NOM {value} of {count} employee(s), such as {employee}, of payroll type {type} is "
                          "not a payroll of NOM (type and class joined){likely}: no run selects them"),
                       fmt::arg("value", Shown(klass)), count, employee, fmt::arg("type", Shown(Clip(type))),
                       fmt::arg("likely", ClassesOf(payrollList, Clip(type)).likely(klass)));
        if (line.empty()) continue;
        // The first kShownCodes lines are written and the others only counted: 23 bad pairs give
        // 20 lines and one saying 3 more.
        if (shown++ < kShownCodes)
            out.push_back(std::move(line));
        else
            ++more;
    }
    if (more > 0)
        out.push_back(Say(N_("and {count} more payroll types and classes of EMP that no run selects"),
                          fmt::arg("count", more)));
}

// Codes of `table`.`column` that are not rows of `ref`.`refColumn`.
void Dangling(Backend& be, const std::string& table, const std::string& column, const std::string& ref,
              const std::string& refColumn, std::vector<std::string>& out) {
    // As in Codes, the names become part of the SQL text and must be constants of the code.
    const Codes known(be, ref, refColumn);
    auto c = be.query("SELECT " + column + ", COUNT(*) AS FILAS FROM " + table + " WHERE " + column + " IS NOT NULL GROUP BY " +
                      column + " ORDER BY " + column);
    size_t shown = 0, more = 0;
    for (NamedRows row(*c); row.next();) {
        const std::string code = row[column].asText();
        // Blank codes are passed over without a line, and nulls are already left out by the query.
        if (IsBlank(code) || known.has(code)) continue;
        if (shown++ >= kShownCodes) {
            ++more;
            continue;
        }
        out.push_back(Say(N_("{table}.{column} {code} of {count} row(s) is not a row of {ref}{likely}: the run reads "
                             "none of them"),
                          fmt::arg("table", table), fmt::arg("column", column), fmt::arg("code", Shown(code)),
                          fmt::arg("count", row["FILAS"].asInteger()), fmt::arg("ref", ref),
                          fmt::arg("likely", known.likely(code))));
    }
    if (more > 0)
        out.push_back(Say(N_("and {count} more codes of {table}.{column} that are not rows of {ref}"),
                          fmt::arg("count", more), fmt::arg("table", table), fmt::arg("column", column),
                          fmt::arg("ref", ref)));
}

}  // namespace

// Lines are appended to both lists, which are not cleared first. Only the employees' payroll types
// and classes count as problems; the other references go to notes.
void CrossReferences(Backend& be, std::vector<std::string>& problems, std::vector<std::string>& notes) {
    EmployeePayrolls(be, problems);
    Dangling(be, "LIQ", "CONCEPTO", "CPT", "CONCEPTO", notes);
    Dangling(be, "CAD", "CONCEPTO", "CPT", "CONCEPTO", notes);
    Dangling(be, "VCP", "CONCEPTO", "CPT", "CONCEPTO", notes);
    Dangling(be, "HSL", "EMPLEADO", "EMP", "EMPLEADO", notes);
    Dangling(be, "LIQ", "EMPLEADO", "EMP", "EMPLEADO", notes);
    Dangling(be, "VAC", "EMPLEADO", "EMP", "EMPLEADO", notes);
}

std::vector<StartCancellation> StartUpCancellations(Backend& be, const std::string& process,
                                                    const std::string& payrollType) {
    using Cause = StartCancellation::Cause;
    // The checks below do not stop at the first cause: a process with an unknown payroll type and
    // no concepts gets two entries, in the order of the checks.
    std::vector<StartCancellation> out;
    Cell k[] = {Cell::text(Clip(process))};
    std::string retroConcept, grouping;
    {
        auto prt = be.query("SELECT CPT_RET, AGRUP_CPT FROM PRT WHERE PROCESO = ?", k);
        NamedRows row(*prt);
        // A process without a row in PRT returns an empty list, so an empty result alone does not
        // show that the process exists.
        if (!row.next()) return out;
        // A null is turned into an empty string, so the tests below treat a null and an empty
        // column alike.
        retroConcept = row["CPT_RET"].isNull() ? "" : Clip(row["CPT_RET"].asText());
        grouping = row["AGRUP_CPT"].isNull() ? "" : Clip(row["AGRUP_CPT"].asText());
    }
    const std::string processShown = ValidUtf8(Clip(process));
    const auto p = fmt::arg("process", processShown);
    const Codes concepts(be, "CPT", "CONCEPTO");
    if (!retroConcept.empty() && !concepts.has(retroConcept))
        out.push_back({Cause::ConceptNotDefined,
                       Say(N_("process {process}: PRT.CPT_RET {code} is not a concept of CPT{likely}: its run is "
                              "cancelled (\"Concepto no Definido\")"),
                           p, fmt::arg("code", Shown(retroConcept)), fmt::arg("likely", concepts.likely(retroConcept)))});
    const Codes types(be, "TNM", "TIPO_NOM");
    // With no rows in TNM no type can match, so this is reported even when the payroll type is not
    // known. Otherwise a blank type is not judged.
    if (types.empty())
        out.push_back({Cause::PayrollTypeNotDefined,
                       Say(N_("table TNM is empty: a run of process {process} is cancelled, its payroll type not being "
                              "a row of it (\"Tipo de Nomina no Definido\")"),
                           p)});
    else if (!IsBlank(payrollType) && !types.has(payrollType))
        out.push_back({Cause::PayrollTypeNotDefined,
                       Say(N_("process {process}: its payroll type {type} is not a row of TNM{likely}: its run is "
                              "cancelled (\"Tipo de Nomina no Definido\")"),
                           p, fmt::arg("type", Shown(Clip(payrollType))),
                           fmt::arg("likely", types.likely(payrollType)))});
    // A process with only CPT_RET takes neither branch. A grouping is checked even when CPT_RET is
    // also given.
    if (retroConcept.empty() && grouping.empty()) {
        out.push_back({Cause::NoConcepts,
                       Say(N_("process {process} names neither a concept (PRT.CPT_RET) nor a grouping of concepts "
                              "(PRT.AGRUP_CPT): its run is cancelled, with no concept to pay (\"Debe Definir "
                              "Agrupacion o Concepto\")"),
                           p)});
    } else if (!grouping.empty()) {
        // Loaded whole, although one grouping is queried below, to tell an empty CAD from a
        // missing grouping and to suggest a similar one.
        const Codes groupings(be, "CAD", "AGRUPACION");
        Cell g[] = {Cell::text(grouping)};
        auto cad = be.query("SELECT CONCEPTO FROM CAD WHERE AGRUPACION = ? ORDER BY CONCEPTO", g);
        std::string listed;
        // any: the grouping has a concept that is not blank; paid: at least one of its concepts is
        // in CPT. One such concept is enough to avoid the cancellation.
        bool any = false, paid = false;
        for (NamedRows row(*cad); row.next();) {
            const std::string code = row["CONCEPTO"].isNull() ? "" : Clip(row["CONCEPTO"].asText());
            if (code.empty()) continue;
            any = true;
            paid = paid || concepts.has(code);
            // The length is tested before adding, so the last code is always whole: with
            // four-character codes the list stops after eight, at 62 characters. Later codes still
            // count for paid.
            if (listed.size() < 60) listed += (listed.empty() ? "" : ", ") + Shown(code);
        }
        const std::string groupingShown = Shown(grouping);
        const auto gr = fmt::arg("grouping", groupingShown);
        // From the widest cause to the narrowest, so that at most one of the three lines is given
        // for a grouping.
        if (groupings.empty())
            out.push_back({Cause::NoConcepts,
                           Say(N_("table CAD is empty: the grouping {grouping} of process {process} (PRT.AGRUP_CPT) "
                                  "holds no concept, and its run is cancelled with no concept to pay (\"Debe Definir "
                                  "Agrupacion o Concepto\")"),
                               p, gr)});
        else if (!any)
            out.push_back({Cause::NoConcepts,
                           Say(N_("process {process}: PRT.AGRUP_CPT {grouping} is not a grouping of CAD{likely}: its "
                                  "run is cancelled with no concept to pay (\"Debe Definir Agrupacion o Concepto\")"),
                               p, gr, fmt::arg("likely", groupings.likely(grouping)))});
        else if (!paid)
            out.push_back({Cause::NoConcepts,
                           Say(N_("process {process}: no concept of its grouping {grouping} in CAD ({concepts}) is a "
                                  "concept of CPT: its run is cancelled with no concept to pay (\"Debe Definir "
                                  "Agrupacion o Concepto\")"),
                               p, gr, fmt::arg("concepts", listed))});
    }
    return out;
}

}  // namespace frtgn
