// The data rules of every value a run reads, by the table layout.
#include "validation/data_rules.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {

namespace {

using Column = std::pair<std::string_view, std::string_view>;

// Reals the procedure never computes with: a NULL there means nothing.
constexpr Column kUnusedReals[] = {{"HCP", "DCTO_ALIM"}};

// A date in this list that reads as day 0 is refused by ValueProblem with "is no date, and the row
// needs one". A date column left out of it may be empty.
constexpr Column kNeededDates[] = {
    {"EMP", "F_ULT_SALAR"}, {"HSL", "F_AUMENTO"}, {"CPR", "F_INICIAL"},     {"CPR", "F_FINAL"},
    {"VAC", "F_SAL_R"},     {"VAC", "F_REG_R"},   {"HVA", "F_SAL_R"},       {"HVA", "F_REG_R"},
    {"LIQ", "F_PAGO"},      {"PTUD", "FCH_PRG"},  {"PTLQ", "F_NOVEDAD"},    {"EMR", "F_ANTIGUEDAD"},
};

// Each pair here is also in kNeededDates. ValueProblem does not look at this list; it is reached
// through ComparedAsDate alone.
constexpr Column kComparedDates[] = {
    {"HSL", "F_AUMENTO"}, {"LIQ", "F_PAGO"}, {"PTUD", "FCH_PRG"}, {"PTLQ", "F_NOVEDAD"}, {"EMR", "F_ANTIGUEDAD"},
};

// RulesOf marks such a column as a code too, whatever the keys and indexes say, so both the
// trailing-blank rule and the width rule apply to it.
bool IsJoinedCode(std::string_view table, std::string_view column) {
    return table == "EMP" && (column == "TIPO_NOM" || column == "CLASE_NOM");
}

// The array's size is a template parameter, so a list can grow without a count to keep in step.
// Names are compared exactly, case included, so callers must pass them as the layout spells them.
template <size_t N>
bool Listed(const Column (&list)[N], std::string_view table, std::string_view column) {
    for (const auto& [t, c] : list)
        if (t == table && c == column) return true;
    return false;
}

// A text that is a plain decimal number, as the run reads a number: blanks,
// an optional sign, digits, an optional point and decimals, blanks.
bool IsPlainNumber(std::string_view s) {
    // `i` moves up from the front and `n` down from the back, and the text is a number only if
    // they meet. "5.", ".5" and " -12 " pass; "1e5", "- 5" and "1 000" do not, since the scan
    // halts before the end.
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // The digit count is what turns away a blank text, a lone sign and a lone point, which all
    // reach the end of the scan.
    return digits > 0 && i == n;
}

// Brings each kind of stored cell to one real `x`, then judges its size. Cells with no number in
// them leave from inside the switch, so the two limits below it see numbers only.
std::string RealProblem(const ColumnRules& c, const Cell& v) {
    double x = 0;
    switch (v.type) {
        // A NULL is a problem only where the procedure computes with the column; the columns of
        // kUnusedReals let it pass.
        case Cell::Type::Null: return c.unusedReal ? "" : "is NULL";
        case Cell::Type::Integer: x = static_cast<double>(v.i); break;
        case Cell::Type::Real:
            if (std::isnan(v.d)) return "is not a number";
            x = v.d;
            break;
        case Cell::Type::Text:
            if (!IsPlainNumber(v.s)) return "is not a number";
            x = NumberOf(v.s);
            break;
    }
    // The comparison is negated so that a NaN would fail it as well; `fabs(x) > limit` would let
    // one through. The general limit comes first, so the column's own bound is only asked about
    // amounts within it.
    if (!(std::fabs(x) <= kLargestAmount)) return "is beyond 1e15";
    if (const ValueBound* b = c.bound; b && !WithinBound(*b, x)) return BoundWords(*b);
    return "";
}

// Bounds by meaning, one row a column. A value the procedure gives a reading
// of keeps it: a basic factor of 0 or less is read as 1 (the factor's
// fallback), so only its upper bound is one.
constexpr ValueBound kBounds[] = {
    {"TNM", "HRS_DIA", 0, 24, true, false, "hours a day"},
    {"TNM", "DIAS_P", 1, 31, false, false, "days of a period"},
    {"HSL", "SALARIO", -kLargestPayment, kLargestPayment, false, false, "a salary"},
    {"LIQ", "VALOR", -kLargestPayment, kLargestPayment, false, false, "a payment"},
    {"EMPM", "VALOR", -kLargestPayment, kLargestPayment, false, false, "a subject's salary"},
    {"EMPC", "VALOR", -kLargestPayment, kLargestPayment, false, false, "a part of a flexible salary"},
    {"CPT", "FCTBSC", -kLargestAmount, 1000, false, false, "a factor"},
};

// The tables whose dates are events or periods (every table a run reads).
constexpr std::string_view kEventTables[] = {"EMP", "HSL", "CPR", "PTUD", "PTLQ", "VAC", "HVA", "EMR", "LIQ"};

// The payment limit is written in its short form, which is easier to read in a message than a one
// with twelve zeros.
std::string Limit(double v) { return v == kLargestPayment ? "1e12" : TraceNumber(v); }

// ---- the rules of a row ----

constexpr const char* kLeaveColumns[] = {"F_SAL_R", "F_REG_R"};
// The order is a contract with RowRuleProblemOf: the first day is its cell 0, the last day its
// cell 1.
constexpr const char* kPeriodColumns[] = {"F_INICIAL", "F_FINAL"};
// RowRuleProblemOf reads these by position: start date 0, start time 1, end date 2, end time 3.
// RowJudge::Problems holds room for four cells, so a longer list would need that array widened.
constexpr const char* kAttendanceColumns[] = {"F_INICIO", "H_INICIO", "F_FIN", "H_FIN"};

// False means there is no cell or it cannot be read as a date. True with day 0 means it was
// readable but holds no date, so callers that need a real day must test for 0 as well.
bool DayOf(const Cell* c, int32_t& day) {
    day = 0;
    return c && StoredDate(*c, day);
}

// A date that is unreadable or day 0 falls through to the stored text, so the message shows what
// the row holds instead of an empty date.
std::string Shown(const Cell* c, bool date) {
    int32_t day = 0;
    if (date && DayOf(c, day) && day != 0) return DateYmd(day);
    return !c || c->isNull() ? "NULL" : c->asText();
}

}  // namespace

std::span<const ValueBound> ValueBounds() { return kBounds; }

// Null when the column has no bound of its own. The pointer leads into the static table, so a
// ColumnRules can keep it for as long as it likes.
const ValueBound* BoundOf(std::string_view table, std::string_view column) {
    for (const ValueBound& b : kBounds)
        if (table == b.table && column == b.column) return &b;
    return nullptr;
}

std::string BoundWords(const ValueBound& b) {
    // A low end of -kLargestAmount stands for "no lower bound" and is left out of the words, so
    // CPT.FCTBSC names only its upper limit. TNM.DIAS_P gives "is out of bounds (days of a period,
    // at least 1 and at most 31)".
    std::string low = b.low == -kLargestAmount ? "" : (b.lowOpen ? "above " : "at least ") + Limit(b.low);
    std::string high = (b.highOpen ? "below " : "at most ") + Limit(b.high);
    // A range that mirrors itself around zero is told as one limit: a salary reads "at most 1e12
    // in absolute value" instead of naming both ends.
    if (b.low == -b.high) return "is out of bounds (" + std::string(b.meaning) + ", at most " + Limit(b.high) +
                                 " in absolute value)";
    return "is out of bounds (" + std::string(b.meaning) + ", " + (low.empty() ? high : low + " and " + high) + ")";
}

// Both conditions must hold: the table is in kEventTables and its layout gives the column the kind
// Date. A table or column the layout does not know is no event date.
bool IsEventDate(std::string_view table, std::string_view column) {
    for (std::string_view t : kEventTables)
        if (t == table) {
            const TableDef* d = findTable(table);
            if (!d) return false;
            for (const auto& c : d->columns)
                if (c.name == column) return c.kind == ColumnKind::Date;
        }
    return false;
}

bool HasRowRules(std::string_view table) { return !RowRuleColumns(table).empty(); }

std::span<const char* const> RowRuleColumns(std::string_view table) {
    if (table == "VAC" || table == "HVA") return kLeaveColumns;
    if (table == "CPR") return kPeriodColumns;
    if (table == "PTUD") return kAttendanceColumns;
    return {};
}

// `cells` must have one entry for each name of RowRuleColumns(table), in that order; an entry may
// be null when the row lacks the column. An empty reason in the result means the row keeps its
// rule, or that the rule could not be judged.
RowRuleBreak RowRuleProblemOf(std::string_view table, const Cell* const* cells) {
    int32_t first = 0, last = 0;
    if (table == "VAC" || table == "HVA" || table == "CPR") {
        // The order is judged only between two real days. The same day at both ends is accepted,
        // so a leave or period of one day passes.
        if (!DayOf(cells[0], first) || !DayOf(cells[1], last) || first == 0 || last == 0 || first <= last) return {};
        const bool leave = table != "CPR";
        // The break is reported on the first of the two columns, and the other one is quoted in
        // the reason with its value.
        return {leave ? "F_SAL_R" : "F_INICIAL", Shown(cells[0], true),
                std::string("is after ") + (leave ? "the return " : "the period's last day ") + std::string(table) + "." +
                    (leave ? "F_REG_R" : "F_FINAL") + " '" + Shown(cells[1], true) + "'"};
    }
    if (table == "PTUD") {
        // a day of attendance is its hours: from its start to its end, as
        // the hours of the day are counted (no time is midnight)
        int32_t from = 0, to = 0;
        if (!DayOf(cells[0], from) || !DayOf(cells[2], to)) return {};
        for (int k : {1, 3})
            if (cells[k] && !cells[k]->isNull() && cells[k]->type != Cell::Type::Integer &&
                cells[k]->type != Cell::Type::Real)
                return {};  // no time of day: its own rule names it
        const auto hundredths = [](const Cell* c) { return !c || c->isNull() ? 0.0 : c->asReal(); };
        // In hundredths of a second, of which a day has 8640000. From 22:00 to 06:00 the next day:
        // 8640000 + 2160000 - 7920000 = 2880000, which is 8 hours. Doubles keep the product clear
        // of 32-bit overflow.
        const double span = (static_cast<double>(to) - from) * 8640000.0 + hundredths(cells[3]) - hundredths(cells[1]);
        // Exactly 24 hours is allowed; an end equal to the start is not, as it would make a day of
        // no hours.
        if (span > 0 && span <= 8640000.0) return {};
        return {"H_FIN", Shown(cells[3], false),
                "ends " + std::string(span <= 0 ? "before or as" : "more than 24 hours after") +
                    " the day starts (F_INICIO '" + Shown(cells[0], true) + "', H_INICIO '" + Shown(cells[1], false) +
                    "', F_FIN '" + Shown(cells[2], true) + "'): hours a day are above 0 and at most 24"};
    }
    return {};
}

// Judged by the column's name alone: a name that is in a key or index of one table counts as a
// code in every table.
bool IsCodeColumn(std::string_view column) {
    // Codes: the columns of every key and index (a surname is indexed, but
    // it is a name), and those that name a row of another table.
    static const std::set<std::string, std::less<>> codes = [] {
        // Built once, on the first call, and only read afterwards. The transparent std::less<>
        // lets `count` take a string_view without making a string for each lookup.
        std::set<std::string, std::less<>> c{"CPT_RET",    "AGRUP_CPT", "AGRUP_OCUP",
                                             "VALOR_OCUP", "HORARIO",   "ASIGNATRURA"};
        for (const TableDef& t : schemaTables()) {
            c.insert(t.primaryKey.begin(), t.primaryKey.end());
            for (const IndexDef& i : t.indexes) c.insert(i.columns.begin(), i.columns.end());
        }
        // This has to follow the loop, which puts the surname in again from its index.
        c.erase("APELLIDO");
        return c;
    }();
    return codes.count(column) > 0;
}

bool NeedsDate(std::string_view table, std::string_view column) { return Listed(kNeededDates, table, column); }

bool ComparedAsDate(std::string_view table, std::string_view column) {
    return Listed(kComparedDates, table, column);
}

// Gathers all that the layout and the lists say about a column, so that judging a value needs no
// further lookup. Only the rules of the column's own kind are filled: a row of kBounds has no
// effect on a column that is not Real.
ColumnRules RulesOf(std::string_view table, std::string_view column, ColumnKind kind, int width) {
    ColumnRules r{table, column, kind, width};
    switch (kind) {
        case ColumnKind::Text:
            r.joinedCode = IsJoinedCode(table, column);
            r.code = r.joinedCode || IsCodeColumn(column);
            break;
        case ColumnKind::Real:
            r.unusedReal = Listed(kUnusedReals, table, column);
            r.bound = BoundOf(table, column);
            break;
        case ColumnKind::Date:
            r.neededDate = NeedsDate(table, column);
            r.eventDate = IsEventDate(table, column);
            break;
        case ColumnKind::Time:
        case ColumnKind::Integer: break;
    }
    return r;
}

std::string ValueProblem(const ColumnRules& c, const Cell& v) {
    switch (c.kind) {
        case ColumnKind::Text: {
            if (v.isNull()) return "is NULL";
            if (!c.code) return "";
            // a stored text is judged where it is, without a copy
            std::string converted;
            // `converted` is declared outside the condition because `text` may view it until the
            // end of the case.
            if (v.type != Cell::Type::Text) converted = v.asText();
            const std::string_view text = v.type == Cell::Type::Text ? std::string_view(v.s) : converted;
            // the employee statement joins the payroll type and class as
            // stored: "01  " and "01" would never be the payroll "0101"
            if (c.joinedCode && !text.empty() && text.back() == ' ')
                return "ends in blanks, which the employee statement keeps when it joins the payroll code";
            // a code cut to its width would be another record's code
            size_t clipped = text.size();
            while (clipped > 0 && (text[clipped - 1] == ' ' || text[clipped - 1] == '\0')) --clipped;
            // The width counts characters, not bytes, so accented letters do not make a code too
            // long. Padding is already off: "0012" followed by blanks still fits a width of 4.
            if (CharCount(text.substr(0, clipped)) > static_cast<size_t>(c.width))
                return "is longer than " + std::to_string(c.width) + " characters";
            return "";
        }
        case ColumnKind::Real: return RealProblem(c, v);
        case ColumnKind::Date: {
            int32_t day = 0;
            if (!StoredDate(v, day)) return "is not a date";
            // Tested before the range, so a missing date gets the message that fits it.
            if (day == 0 && c.neededDate) return "is no date, and the row needs one";
            if (!EventDayInRange(day) && c.eventDate) return "is out of bounds (a date from 19000101 to 21001231)";
            return "";
        }
        case ColumnKind::Time: {
            if (v.isNull()) return "";
            if (v.type == Cell::Type::Text && !IsPlainNumber(v.s)) return "is not a time of day";
            const double t = v.asReal();
            // Hundredths of a second from midnight, whole, with both ends included: 8640000, the
            // end of the day, is accepted. A NaN fails the first comparison.
            return t >= 0 && t <= 8640000 && t == std::trunc(t) ? "" : "is not a time of day";
        }
        case ColumnKind::Integer:
            if (v.type == Cell::Type::Text && !IsPlainNumber(v.s)) return "is not a whole number";
            if (v.type == Cell::Type::Real && !(std::fabs(v.d) <= 2147483647.0)) return "is not a whole number";
            return "";
    }
    return "";
}

// Works the rules out again on each call, which suits a single value. For many rows RowJudge keeps
// them.
std::string ValueProblem(std::string_view table, std::string_view column, ColumnKind kind, int width,
                         const Cell& v) {
    return ValueProblem(RulesOf(table, column, kind, width), v);
}

std::string ValueProblem(const TableDef& table, const ColumnDef& column, const Cell& value) {
    return ValueProblem(table.name, column.name, column.kind, column.width, value);
}

std::string ShownValue(ColumnKind kind, const Cell& v) {
    if (v.isNull()) return "NULL";
    // Only a cell that itself carries the kind Date and a day number within the calendar is
    // written as a date. Anything else in a date column is shown as stored, since that is what was
    // refused.
    if (kind == ColumnKind::Date && v.type == Cell::Type::Integer && v.kind == ColumnKind::Date && v.i > 0 &&
        v.i <= kLastDayNumber)
        return DateYmd(static_cast<int32_t>(v.i));
    // control bytes (a blob stored in the column) as \xNN, so the line
    // shows what is there
    std::string text = v.asText(), shown;
    // Bytes are taken unsigned, so those of a multi-byte character compare above 0x20 and pass
    // unchanged; a signed char would make them negative and index kHex wrongly below.
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch != 0x7f) {
            shown += static_cast<char>(ch);
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        shown += "\\x";
        // The high half of the byte first, then the low half: a line feed becomes \x0a.
        shown += kHex[ch >> 4];
        shown += kHex[ch & 15];
    }
    return shown;
}

// Matches the caller's columns to the layout once, without regard to case, so each row is judged
// by position. A table the layout does not know leaves `table_` empty, and Problems then finds
// nothing. Columns outside the layout are not judged.
RowJudge::RowJudge(std::string_view table, std::span<const std::string> columns) : columnCount_(columns.size()) {
    const TableDef* t = findTable(table);
    if (!t) return;
    table_ = t->name;
    for (size_t i = 0; i < columns.size(); ++i) {
        for (const auto& col : t->columns)
            if (EqualsNoCase(col.name, columns[i])) {
                // Keeps a pointer into the layout's column, so the table definition must outlive
                // the judge.
                judged_.push_back({i, &col, RulesOf(t->name, col.name, col.kind, col.width)});
                break;
            }
        if (EqualsNoCase(columns[i], "EMPLEADO")) employee_.push_back(i);
    }
    for (const char* name : RowRuleColumns(table)) {
        // The number of columns serves as "not found": it is no valid position, and Problems turns
        // it into a null cell.
        size_t at = columns.size();
        for (size_t i = 0; i < columns.size() && at == columns.size(); ++i)
            if (EqualsNoCase(columns[i], name)) at = i;
        ruleCells_.push_back(at);
    }
}

std::vector<RefusedValue> RowJudge::Problems(std::span<const Cell> row) const {
    std::vector<RefusedValue> out;
    if (table_.empty()) return out;
    for (const Judged& j : judged_) {
        // The positions in `judged_` rise, so the first one past a short row ends the loop for all
        // that follow.
        if (j.index >= row.size()) break;
        if (std::string why = ValueProblem(j.rules, row[j.index]); !why.empty())
            out.push_back({j.def->name, ShownValue(j.def->kind, row[j.index]), std::move(why), {}, {}});
    }
    // the rules over two columns judge values each readable
    if (out.empty() && !ruleCells_.empty()) {
        const Cell* cells[4] = {nullptr, nullptr, nullptr, nullptr};
        // Limiting by the column count as well as the row's size matters: in a row longer than the
        // column list, the "not found" position would otherwise pick up an unrelated cell.
        const size_t held = std::min(columnCount_, row.size());
        for (size_t k = 0; k < ruleCells_.size() && k < 4; ++k)
            if (ruleCells_[k] < held) cells[k] = &row[ruleCells_[k]];
        RowRuleBreak b = RowRuleProblemOf(table_, cells);
        if (!b.reason.empty()) out.push_back({b.column, b.value, b.reason, {}, {}});
    }
    // The employee is filled in last and only when something was refused, so a row without
    // problems costs no text conversion here.
    if (!out.empty())
        for (size_t i : employee_)
            if (i < row.size())
                for (auto& v : out) v.employee = Clip(row[i].asText());
    return out;
}

// Builds a judge for this one row. A caller with many rows of the same columns should hold a
// RowJudge instead.
std::vector<RefusedValue> RowProblems(std::string_view table, std::span<const std::string> columns,
                                      std::span<const Cell> row) {
    return RowJudge(table, columns).Problems(row);
}

bool HoldsEmployeeRows(std::string_view table) {
    const TableDef* t = findTable(table);
    if (!t) return false;
    for (const auto& c : t->columns)
        if (c.name == "EMPLEADO") return true;
    return false;
}

std::span<const char* const> EmployeeTablesTheRunReads() {
    static constexpr const char* kTables[] = {"HSL", "LIQ", "EMPM", "EMPC", "PTUD", "PTLQ", "VAC", "HVA", "EMR"};
    return kTables;
}

// A table unknown to the layout counts as one without employee rows, and so gives RefuseRun.
OnBadValue WhatTheRunDoes(std::string_view table) {
    return HoldsEmployeeRows(table) ? OnBadValue::SkipRow : OnBadValue::RefuseRun;
}

std::string DescribeValue(std::string_view table, const RefusedValue& v) {
    // A value over 60 characters is cut and marked with "...", counted in characters so that the
    // cut does not split one.
    const std::string shown = CharCount(v.value) > 60 ? CutChars(v.value, 60) + "..." : ValidUtf8(v.value);
    // The row is named by its employee if there is one, else by its key, else not at all. A null
    // salary of E00013 reads "employee E00013: HSL.SALARIO 'NULL' is NULL".
    std::string line = !v.employee.empty() ? "employee " + ValidUtf8(v.employee) + ": "
                       : !v.key.empty()    ? std::string(table) + " " + ValidUtf8(v.key) + ": "
                                           : "";
    return line + std::string(table) + "." + v.column + " '" + shown + "' " + v.reason;
}

std::string DescribeRefusedValue(std::string_view table, const RefusedValue& v) {
    return DescribeValue(table, v) + ": row not read";
}

// ---- parameters ----

namespace {

using K = ParameterKind;
using F = Fallback;

// Every parameter a count of days, a date, a factor or a switch is taken
// from, with the conversion and the fallback the run applies: the concept
// parameters in the order a concept reads them, then the run's.
constexpr ComputedParameter kParameterKinds[] = {
    {"Frt:Debug", K::Switch},
    {"Frt:Diaspromedio", K::DayCount, false, 1, F::AverageDays},
    {"Frt:FFinPromedio", K::Date, false, 1, F::ChangeDate},
    {"Frt:DiasPago", K::DayCount, false, 1, F::Thirty},
    {"Frt:FFinPago", K::Date, false, 1, F::ChangeDate},
    {"Frt:FIniRtr", K::Date, false, 1, F::ReportStart},
    {"Frt:FFinRtr", K::Date, false, 1, F::ReportEnd},
    {"Frt:FCorteAntes", K::Date, false, 1, F::DayBeforeChange},
    {"Frt:DiasAntes", K::DayCount, false, 1, F::Thirty},
    {"Frt:DivAntes", K::Number, false, 1, F::Thirty},
    {"Frt:FCorteDespues", K::Date, false, 1, F::DayAfterChange},
    {"Frt:DiasDespues", K::DayCount, false, 1, F::Thirty},
    {"Frt:DivDespues", K::Number, false, 1, F::Thirty},
    {"Frt:FactorPgd", K::Number, false, 100, F::One, true},
    {"Frt:Factor", K::Number, false, 1000, F::BasicFactor, true},
    {"Frt:FactDiasPag", K::Number, false, 100, F::NoDayFactor, true},
    {"Frt:FactDiasPer", K::Number, false, 100, F::DaysOfPeriod, true},
    {"FRT:FctInt", K::Number, false, 1, F::Hundred, true},
    {"FRT:DiasAno", K::Number, false, 100, F::DaysPerYear},
    {"Frt:Fecha", K::Date, true, 1, F::ReportPeriod},
    {"Frt:Debug", K::Switch, true},
};

// A factor read and past its fallback is at most this (a percentage 100
// times as much).
constexpr double kLargestFactor = 1000;

}  // namespace

std::span<const ComputedParameter> ComputedParameters() { return kParameterKinds; }

// The first match wins. "Frt:Debug" is listed twice, so the concept's entry is the one returned;
// the run's entry is seen only by walking ComputedParameters(). Null means the parameter is not
// computed with.
const ComputedParameter* ComputedParameterOf(std::string_view key) {
    for (const auto& k : kParameterKinds)
        if (EqualsNoCase(k.key, key)) return &k;
    return nullptr;
}

ParameterKind KindOfParameter(std::string_view key) {
    const ComputedParameter* p = ComputedParameterOf(key);
    return p ? p->kind : ParameterKind::Text;
}

// Converts the text by the parameter's kind and reports three things apart: the number, whether it
// was written plainly, and a refusal if it is out of range. A text that is not a plain number is
// only noted in `plain`, not refused here.
ParameterReading ReadParameter(const ComputedParameter& p, std::string_view value) {
    ParameterReading r;
    r.plain = IsPlainNumber(value);
    const double n = NumberOf(value);
    // Comes before the conversions by kind, so a huge value is refused before it is taken for a
    // day count or a date.
    if (!(std::fabs(n) <= kLargestAmount)) {
        r.number = n;
        r.refusal = "is beyond 1e15";
        return r;
    }
    switch (p.kind) {
        case ParameterKind::Text: r.plain = true; return r;
        // Returns past the fallback below: a switch at 0 is simply off.
        case ParameterKind::Switch: r.number = n; return r;
        case ParameterKind::DayCount:
            r.number = WholeNumberOf(value);
            if (!DayCountInRange(value))
                r.refusal = "is beyond the calendar (a count of days of at most " + std::to_string(kLastDayNumber) +
                            ")";
            break;
        case ParameterKind::Date:
            // the run's day is the whole number ("0.5" is day 0, no date)
            r.number = DateOf(value);
            // A day of 0 or less is not refused; it goes on to the fallback.
            if (r.number > 0 && !DateParameterInRange(value))
                r.refusal = "is not a date (a date yyyymmdd from 18010101 to 99991231, or a day number)";
            break;
        case ParameterKind::Number: {
            r.number = p.divisor > 1 ? NumberOfDiv(value, p.divisor) : n;
            // a percentage applies a hundredth of itself
            const double factor = p.fallback == Fallback::Hundred ? r.number / 100 : r.number;
            // The limit applies to the factor as used, after the divisor. With the Hundred
            // fallback a value of 150 is the factor 1.5, so such a percentage may go up to 100000.
            if (p.factor && factor > kLargestFactor)
                r.refusal = "is a factor of " + TraceNumber(factor) + " once read (a factor is at most 1000)";
            break;
        }
    }
    // Zero and negative numbers call for the fallback, where the parameter has one. It is only
    // flagged: `number` stays as read, and the caller puts in the replacement. "Frt:DiasPago" at 0
    // is flagged for Thirty.
    r.fallback = !(r.number > 0) && p.fallback != Fallback::None;
    return r;
}

std::string ParameterValueProblem(std::string_view key, std::string_view value) {
    const ComputedParameter* p = ComputedParameterOf(key);
    // A blank value is no problem, nor is a parameter that is not in the table.
    if (!p || IsBlank(value)) return "";
    return ReadParameter(*p, value).refusal;
}

std::string ParameterValueProblem(std::string_view key, const Cell& stored) {
    // Looked at in the cell itself, before it becomes text, so the message can tell a NaN from an
    // infinity. A NULL goes on as a blank text and passes.
    if (stored.type == Cell::Type::Real && !std::isfinite(stored.d))
        return std::isnan(stored.d) ? "is a floating-point NaN, no number" : "is infinite";
    return ParameterValueProblem(key, stored.isNull() ? std::string() : stored.asText());
}

}  // namespace frtgn
