// The column reference, written from the layout and the uses.
#include "app/schema_reference.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "backend/table_layout.h"
#include "platform/values.h"
#include "validation/data_rules.h"

namespace frtgn {

namespace {

// Builds the Markdown reference of the database's columns by joining the table layout with the use
// texts of column_uses.def. SchemaReference writes a section per table and ends with the bounds;
// WithSchemaReference puts that text between two marker lines of a document. Layout and uses meet
// by name alone, so SchemaUseProblems compares their columns in both directions. The use texts are
// collected on the first call and only read afterwards.
struct Uses {
    std::map<std::string, std::string, std::less<>> tables, columns;  // columns by "TABLE.COLUMN"
};

const Uses& AllUses() {
    static const Uses uses = [] {
        Uses u;
// The names are turned into strings, so the entries give them bare: FRTGN_USE(CPR, F_FINAL, text)
// is stored under "CPR.F_FINAL". A second entry for the same name replaces the first.
#define FRTGN_TABLE_USE(table, text) u.tables[#table] = text;
#define FRTGN_USE(table, column, text) u.columns[#table "." #column] = text;
#include "backend/column_uses.def"
        return u;
    }();
    return uses;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

std::string Capitalised(std::string s) {
    // Only an ASCII lower-case first letter changes; an empty text or any other first byte passes
    // through as it is.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string TypeOf(const TableDef& t, const ColumnDef& c) {
    switch (c.kind) {
        case ColumnKind::Text: return "text " + std::to_string(c.width);
        case ColumnKind::Real: return "real";
        case ColumnKind::Integer: return t.autoId && c.name == "ID" ? "integer, assigned" : "integer";
        case ColumnKind::Date: return "date";
        case ColumnKind::Time: return "time";
    }
    return "";
}

// The strongest role wins: primary key, then unique index, then plain index. Unique indexes get a
// pass of their own because a plain index holding the same column may come earlier in the list. A
// column that is just one part of a composite key still reads "key".
std::string KeyOf(const TableDef& t, const ColumnDef& c) {
    if (Holds(t.primaryKey, c.name)) return "key";
    for (const IndexDef& i : t.indexes)
        if (i.unique && Holds(i.columns, c.name)) return "unique";
    for (const IndexDef& i : t.indexes)
        if (Holds(i.columns, c.name)) return "index";
    return "";
}

// Empty when no use is written, which SchemaUseProblems relies on to find the gaps.
std::string UseOf(std::string_view table, std::string_view column) {
    const auto& cols = AllUses().columns;
    auto it = cols.find(std::string(table) + "." + std::string(column));
    return it == cols.end() ? std::string() : it->second;
}

// The bounds by meaning beside the data rules: what a stored value of a
// column can be, and the rules over two columns of a row.
std::string BoundsReference() {
    std::string s =
        "### Bounds by meaning\n\n"
        "A value outside its bound is not what its column means. An employee's row holding one is not read "
        "(named in the trace log and counted in the summary, \", N rows not read\"; the employee is paid no novelty "
        "from the first concept that reads that table on); a row of the process, its payroll periods, payroll types or concepts "
        "refuses the run (exit 2). `frtgn check` names both.\n\n"
        "| Column | Bound |\n|---|---|\n";
    for (const ValueBound& b : ValueBounds()) {
        // Keeps what stands inside the brackets: "x (0 to 9)" becomes "0 to 9". This needs the
        // closing bracket to be the last character, since pop_back drops whatever is there.
        std::string words = BoundWords(b);
        words = words.substr(words.find('(') + 1);
        words.pop_back();
        s += std::string("| ") + b.table + "." + b.column + " | " + words + " |\n";
    }
    // Event dates all share one range, so they are gathered into a single row instead of one row
    // each.
    std::string dates;
    for (const TableDef& t : schemaTables())
        for (const ColumnDef& c : t.columns)
            if (IsEventDate(t.name, c.name)) dates += (dates.empty() ? "" : ", ") + t.name + "." + c.name;
    s += "| " + dates + " | a date from " + DateYmd(kFirstEventDay) + " to " + DateYmd(kLastEventDay) +
         " (0 or NULL: no date, where the row does without one) |\n";
    // These rules are plain prose, not read from the data rules, so a change to a rule must be
    // made here by hand too.
    s += "\nRules over two columns of a row: a leave (VAC, HVA) does not start after its return (F_SAL_R not after "
         "F_REG_R); a payroll period (CPR) does not start after it ends (F_INICIAL not after F_FINAL) nor inside "
         "another period of the same payroll type and class; a day of attendance (PTUD) ends after it starts, at "
         "most 24 hours later (F_INICIO and H_INICIO to F_FIN and H_FIN).\n\n"
         "A basic factor (CPT.FCTBSC) of 0 or less is read as the procedure reads it (the factor 1), so only its "
         "upper bound refuses. A novelty whose value or hours is not a finite number, beyond 1e15, or whose hours "
         "are negative is never written: the run stops (exit 1) naming the employee and the concept, and writes no "
         "novelty.\n\n";
    return s;
}

}  // namespace

std::string SchemaReference() {
    std::string s;
    for (const TableDef& t : schemaTables()) {
        auto use = AllUses().tables.find(t.name);
        s += "### " + t.name + "\n\n";
        if (use != AllUses().tables.end()) s += Capitalised(use->second) + ".";
        // The primary key and the indexes become one sentence with only its first letter raised:
        // key A, B and a plain index I1 on C give "Key A, B, index I1 (C)."
        std::vector<std::string> keys;
        if (!t.primaryKey.empty()) keys.push_back("key " + Joined(t.primaryKey));
        for (const IndexDef& i : t.indexes)
            keys.push_back(std::string(i.unique ? "unique " : "index ") + i.name + " (" + Joined(i.columns) + ")");
        if (!keys.empty()) s += " " + Capitalised(Joined(keys)) + ".";
        s += "\n\n| Column | Type | Key | Used for |\n|---|---|---|---|\n";
        for (const ColumnDef& c : t.columns)
            s += "| " + c.name + " | " + TypeOf(t, c) + " | " + KeyOf(t, c) + " | " + UseOf(t.name, c.name) + " |\n";
        s += "\n";
    }
    return s + BoundsReference();
}

std::string WithSchemaReference(std::string_view doc) {
    const size_t begin = doc.find(kSchemaReferenceBegin), end = doc.find(kSchemaReferenceEnd);
    // Both markers must be present and in order; otherwise the document is refused rather than cut
    // in the wrong place.
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        throw std::runtime_error("docs/schema.md lacks the lines that enclose the part made from the layout");
    const size_t after = begin + kSchemaReferenceBegin.size();
    // Both markers stay in the result and only the text between them is replaced, so the output
    // can be passed in again.
    return std::string(doc.substr(0, after)) + "\n\n" + SchemaReference() + std::string(doc.substr(end));
}

std::vector<std::string> SchemaUseProblems() {
    std::vector<std::string> problems;
    for (const TableDef& t : schemaTables()) {
        if (!AllUses().tables.count(t.name)) problems.push_back(t.name + ": no use written");
        for (const ColumnDef& c : t.columns)
            if (UseOf(t.name, c.name).empty()) problems.push_back(t.name + "." + c.name + ": no use written");
    }
    // The other direction: a use whose table or column has left the layout would otherwise go
    // unnoticed, as the reference looks uses up by the layout's names.
    for (const auto& [name, text] : AllUses().columns) {
        const size_t dot = name.find('.');
        const TableDef* t = findTable(name.substr(0, dot));
        const std::string column = name.substr(dot + 1);
        // The null test comes first because the search reads the table's columns.
        if (!t || std::none_of(t->columns.begin(), t->columns.end(), [&](const ColumnDef& c) { return c.name == column; }))
            problems.push_back(name + ": not a column of the layout");
    }
    return problems;
}

}  // namespace frtgn
