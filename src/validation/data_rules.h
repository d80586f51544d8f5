// The data rules: what a stored value must be to mean what its column means,
// written once for everyone who reads or writes the payroll tables. A run
// applies them to every row it reads (data library), `frtgn check` to every
// row of the tables a run reads, and an importer to every value it is given.
// The rules come from the table layout (backend/tables.def): a real is a
// number of at most 1e15, a text is never NULL and a code never longer than
// its width, a date column holds a date (and the dates a row means nothing
// without are not empty). A value that breaks one is never read as another
// value: the row of one employee is not read (named in the trace log and
// counted), and process-level data (the process, its payroll periods, payroll
// types, concepts and parameters) refuses the run before it starts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "backend/backend.h"

namespace frtgn {

struct ColumnDef;
struct TableDef;

// ---- one stored value ----

// What is wrong with `value` as the column `table.column` (of that kind and,
// for texts, that width) holds it, as the words after the value: "is NULL",
// "is not a number", "is beyond 1e15", "is not a date", "is no date, and the
// row needs one", "is longer than 20 characters", "is not a time of day".
// Empty when the value is what the column means.
std::string ValueProblem(std::string_view table, std::string_view column, ColumnKind kind, int width,
                         const Cell& value);
std::string ValueProblem(const TableDef& table, const ColumnDef& column, const Cell& value);

// Amounts, factors and hours keep 15 significant digits of a real; beyond
// that a product with a salary is no longer a sum of money.
inline constexpr double kLargestAmount = 1e15;

// Whether a text column holds a code (a key of some table, or a column that
// names one): such a value longer than its width is refused, never cut.
bool IsCodeColumn(std::string_view column);
// Dates a row means nothing without: the day of a salary, of an employee's
// last raise, of a payment, a vacation, an earlier employment, the days of a
// payroll period. 0 or NULL there is refused; elsewhere it is "no date".
bool NeedsDate(std::string_view table, std::string_view column);
// Date columns the procedure's own statements compare or sort by: a date
// held there as text would be compared as text (SQLite), so the run refuses
// it before it starts instead of finding no row.
bool ComparedAsDate(std::string_view table, std::string_view column);

// ---- whose row it is, and what a run does with a bad one ----

// The rows of a table with a column EMPLEADO belong to one employee: a bad
// one is not read. Every other table the run reads is process-level.
bool HoldsEmployeeRows(std::string_view table);
enum class OnBadValue { SkipRow, RefuseRun };
OnBadValue WhatTheRunDoes(std::string_view table);

// A value that kept a row out of its record buffer: the column, the value as
// stored, what is wrong with it, the employee of the row (when it has one)
// or else the row's key ("TIPO_NOM 01, CLASE_NOM 01, ...").
struct RefusedValue {
    std::string column, value, reason, employee, key;
};
// "employee E1: EMP.EMPLEADO 'E1...' is longer than 20 characters"
std::string DescribeValue(std::string_view table, const RefusedValue& v);
// The same followed by ": row not read".
std::string DescribeRefusedValue(std::string_view table, const RefusedValue& v);

// ---- parameters (VSV run parameters, VCP concept parameters) ----

enum class ParameterKind { DayCount, Date, Number, Text };
struct ComputedParameter {
    const char* key;
    ParameterKind kind;
    bool run = false;  // a run parameter (VSV); else a concept parameter (VCP)
};
// Every parameter that is not Text: the concept parameters in the order a
// concept reads them, then the run parameters.
std::span<const ComputedParameter> ComputedParameters();
// The kind of a parameter the run computes with, by its key (ignoring case):
// counts of days, dates, factors and divisors; Text for every other key.
ParameterKind KindOfParameter(std::string_view key);
// What is wrong with a parameter's value: a number with anything after it
// ("abc", "NaN", "1e308"), a negative factor or date ("-1", "-0"), a count
// of days beyond the calendar, a factor beyond 1e15, a date that is not
// one. Empty when the value is fine; a blank value is always fine (it is the
// parameter's default).
std::string ParameterValueProblem(ParameterKind kind, std::string_view value);

}  // namespace frtgn
