// The data rules of every value a run reads, by the table layout.
#include "validation/data_rules.h"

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

constexpr Column kNeededDates[] = {
    {"EMP", "F_ULT_SALAR"}, {"HSL", "F_AUMENTO"}, {"CPR", "F_INICIAL"},     {"CPR", "F_FINAL"},
    {"VAC", "F_SAL_R"},     {"VAC", "F_REG_R"},   {"HVA", "F_SAL_R"},       {"HVA", "F_REG_R"},
    {"LIQ", "F_PAGO"},      {"PTUD", "FCH_PRG"},  {"PTLQ", "F_NOVEDAD"},    {"EMR", "F_ANTIGUEDAD"},
};

constexpr Column kComparedDates[] = {
    {"HSL", "F_AUMENTO"}, {"LIQ", "F_PAGO"}, {"PTUD", "FCH_PRG"}, {"PTLQ", "F_NOVEDAD"}, {"EMR", "F_ANTIGUEDAD"},
};

template <size_t N>
bool Listed(const Column (&list)[N], std::string_view table, std::string_view column) {
    for (const auto& [t, c] : list)
        if (t == table && c == column) return true;
    return false;
}

// A text that is a plain decimal number, as the run reads a number: blanks,
// an optional sign, digits, an optional point and decimals, blanks.
bool IsPlainNumber(std::string_view s) {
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
    return digits > 0 && i == n;
}

bool IsNegative(std::string_view s) {
    const size_t i = s.find_first_not_of(' ');
    return i != std::string_view::npos && s[i] == '-';
}

std::string RealProblem(std::string_view table, std::string_view column, const Cell& v) {
    switch (v.type) {
        case Cell::Type::Null: return Listed(kUnusedReals, table, column) ? "" : "is NULL";
        case Cell::Type::Integer: return std::fabs(static_cast<double>(v.i)) <= kLargestAmount ? "" : "is beyond 1e15";
        case Cell::Type::Real:
            if (std::isnan(v.d)) return "is not a number";
            return std::fabs(v.d) <= kLargestAmount ? "" : "is beyond 1e15";
        case Cell::Type::Text:
            if (!IsPlainNumber(v.s)) return "is not a number";
            return std::fabs(NumberOf(v.s)) <= kLargestAmount ? "" : "is beyond 1e15";
    }
    return "";
}

}  // namespace

bool IsCodeColumn(std::string_view column) {
    // Codes: the columns of every key and index (a surname is indexed, but
    // it is a name), and those that name a row of another table.
    static const std::set<std::string, std::less<>> codes = [] {
        std::set<std::string, std::less<>> c{"CPT_RET",    "AGRUP_CPT", "AGRUP_OCUP",
                                             "VALOR_OCUP", "HORARIO",   "ASIGNATRURA"};
        for (const TableDef& t : schemaTables()) {
            c.insert(t.primaryKey.begin(), t.primaryKey.end());
            for (const IndexDef& i : t.indexes) c.insert(i.columns.begin(), i.columns.end());
        }
        c.erase("APELLIDO");
        return c;
    }();
    return codes.count(column) > 0;
}

bool NeedsDate(std::string_view table, std::string_view column) { return Listed(kNeededDates, table, column); }

bool ComparedAsDate(std::string_view table, std::string_view column) {
    return Listed(kComparedDates, table, column);
}

std::string ValueProblem(std::string_view table, std::string_view column, ColumnKind kind, int width,
                         const Cell& v) {
    switch (kind) {
        case ColumnKind::Text: {
            if (v.isNull()) return "is NULL";
            if (!IsCodeColumn(column)) return "";
            const std::string text = v.type == Cell::Type::Text ? v.s : v.asText();
            // a code cut to its width would be another record's code
            if (CharCount(Clip(text)) > static_cast<size_t>(width))
                return "is longer than " + std::to_string(width) + " characters";
            return "";
        }
        case ColumnKind::Real: return RealProblem(table, column, v);
        case ColumnKind::Date: {
            int32_t day = 0;
            if (!StoredDate(v, day)) return "is not a date";
            if (day == 0 && NeedsDate(table, column)) return "is no date, and the row needs one";
            return "";
        }
        case ColumnKind::Time: {
            if (v.isNull()) return "";
            if (v.type == Cell::Type::Text && !IsPlainNumber(v.s)) return "is not a time of day";
            const double t = v.asReal();
            return t >= 0 && t <= 8640000 && t == std::trunc(t) ? "" : "is not a time of day";
        }
        case ColumnKind::Integer:
            if (v.type == Cell::Type::Text && !IsPlainNumber(v.s)) return "is not a whole number";
            if (v.type == Cell::Type::Real && !(std::fabs(v.d) <= 2147483647.0)) return "is not a whole number";
            return "";
    }
    return "";
}

std::string ValueProblem(const TableDef& table, const ColumnDef& column, const Cell& value) {
    return ValueProblem(table.name, column.name, column.kind, column.width, value);
}

bool HoldsEmployeeRows(std::string_view table) {
    const TableDef* t = findTable(table);
    if (!t) return false;
    for (const auto& c : t->columns)
        if (c.name == "EMPLEADO") return true;
    return false;
}

OnBadValue WhatTheRunDoes(std::string_view table) {
    return HoldsEmployeeRows(table) ? OnBadValue::SkipRow : OnBadValue::RefuseRun;
}

std::string DescribeValue(std::string_view table, const RefusedValue& v) {
    const std::string shown = CharCount(v.value) > 60 ? CutChars(v.value, 60) + "..." : ValidUtf8(v.value);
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

// Every parameter a count of days, a date or a factor is taken from: the
// concept parameters in the order a concept reads them, then the run's.
constexpr ComputedParameter kParameterKinds[] = {
    {"Frt:Diaspromedio", ParameterKind::DayCount}, {"Frt:FFinPromedio", ParameterKind::Date},
    {"Frt:DiasPago", ParameterKind::DayCount},     {"Frt:FFinPago", ParameterKind::Date},
    {"Frt:FIniRtr", ParameterKind::Date},          {"Frt:FFinRtr", ParameterKind::Date},
    {"Frt:FCorteAntes", ParameterKind::Date},      {"Frt:DiasAntes", ParameterKind::DayCount},
    {"Frt:DivAntes", ParameterKind::Number},       {"Frt:FCorteDespues", ParameterKind::Date},
    {"Frt:DiasDespues", ParameterKind::DayCount},  {"Frt:DivDespues", ParameterKind::Number},
    {"Frt:FactorPgd", ParameterKind::Number},      {"Frt:Factor", ParameterKind::Number},
    {"Frt:FactDiasPag", ParameterKind::Number},    {"Frt:FactDiasPer", ParameterKind::Number},
    {"FRT:FctInt", ParameterKind::Number},         {"FRT:DiasAno", ParameterKind::Number},
    {"Frt:Fecha", ParameterKind::Date, true},
};

}  // namespace

std::span<const ComputedParameter> ComputedParameters() { return kParameterKinds; }

ParameterKind KindOfParameter(std::string_view key) {
    for (const auto& k : kParameterKinds)
        if (EqualsNoCase(k.key, key)) return k.kind;
    return ParameterKind::Text;
}

std::string ParameterValueProblem(ParameterKind kind, std::string_view value) {
    if (kind == ParameterKind::Text || IsBlank(value)) return "";
    if (!IsPlainNumber(value)) return "is not a number (the run would read it as " + TraceNumber(NumberOf(value)) + ")";
    switch (kind) {
        case ParameterKind::DayCount:
            if (!DayCountInRange(value))
                return "is out of range (a count of days from -" + std::to_string(kLastDayNumber) + " to " +
                       std::to_string(kLastDayNumber) + ")";
            return "";
        case ParameterKind::Date:
            if (IsNegative(value) || !DateParameterInRange(value))
                return "is out of range (a date yyyymmdd from 18010101 to 99991231, or a day number, or 0)";
            return "";
        case ParameterKind::Number:
            if (IsNegative(value)) return "is negative (a factor or divisor is 0 or more)";
            if (!(std::fabs(NumberOf(value)) <= kLargestAmount))
                return "is out of range (a number of at most 15 digits)";
            return "";
        case ParameterKind::Text: return "";
    }
    return "";
}

}  // namespace frtgn
