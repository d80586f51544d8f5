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
#include <vector>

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
// What the rules ask of one column of one table, resolved from its names
// once, so that many values are judged without looking them up again.
struct ValueBound;
struct ColumnRules {
    std::string_view table, column;  // held by the caller (the layout's names)
    ColumnKind kind = ColumnKind::Text;
    int width = 0;
    bool code = false;        // texts: a code (IsCodeColumn) or a joined payroll code
    bool joinedCode = false;  // EMP's payroll type and class
    bool unusedReal = false;  // reals: NULL means nothing
    bool neededDate = false;  // dates: NeedsDate
    bool eventDate = false;   // dates: IsEventDate
    const ValueBound* bound = nullptr;  // reals: BoundOf
};
ColumnRules RulesOf(std::string_view table, std::string_view column, ColumnKind kind, int width);
// ValueProblem by the column's resolved rules: the same words.
std::string ValueProblem(const ColumnRules& column, const Cell& value);
// A stored value as a problem names it: NULL, a date the backend read as a
// day number as its yyyymmdd, anything else as its text.
std::string ShownValue(ColumnKind kind, const Cell& value);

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

// A value that kept a row out of its record buffer: the column, the value as
// stored, what is wrong with it, the employee of the row (when it has one)
// or else the row's key ("TIPO_NOM 01, CLASE_NOM 01, ...").
struct RefusedValue {
    std::string column, value, reason, employee, key;
};

// ---- bounds by meaning ----

// A stored value can hold a number its column cannot mean: hours a day of
// 1e-302 or -8, a period of -30 days, a salary of 9e14, a factor of 1e14.
// Each such column has its bound here, one row a column; a value outside it
// breaks the data rules like a value that is no number.
struct ValueBound {
    const char *table, *column;
    double low, high;
    bool lowOpen, highOpen;  // the bound itself is outside
    const char* meaning;     // "hours a day"
};
std::span<const ValueBound> ValueBounds();
const ValueBound* BoundOf(std::string_view table, std::string_view column);
// "is out of bounds (hours a day, above 0 and at most 24)"
std::string BoundWords(const ValueBound& b);
inline bool WithinBound(const ValueBound& b, double v) {
    return (b.lowOpen ? v > b.low : v >= b.low) && (b.highOpen ? v < b.high : v <= b.high);
}
// Salaries, payments and paid values: at most 1e12 in absolute value.
inline constexpr double kLargestPayment = 1e12;

// Dates of an event or a period (a raise, a payment, a leave, a day of
// attendance, a payroll period, an employment) lie from 1 January 1900 to
// 31 December 2100: the day numbers below (day 1 is 29 December 1800).
inline constexpr int32_t kFirstEventDay = 36163;  // 19000101
inline constexpr int32_t kLastEventDay = 109576;  // 21001231
// Whether `column` of `table` holds such a date (every date column of the
// tables a run reads).
bool IsEventDate(std::string_view table, std::string_view column);
inline bool EventDayInRange(int32_t day) { return day == 0 || (day >= kFirstEventDay && day <= kLastEventDay); }

// Rules of a row over two of its columns: a leave not after its return, a
// payroll period's first day not after its last, a day of attendance ending
// after it starts and within 24 hours. `cell` gives the row's value of a
// column (null when the row does not hold it: the rule is not applied).
// Empty when the row keeps them; else what breaks, with the column named.
struct RowRuleBreak {
    std::string column, value, reason;
};
bool HasRowRules(std::string_view table);
RowRuleBreak RowRuleProblemOf(std::string_view table, const Cell* const* cells);  // cells by RowRuleColumns order
// The columns RowRuleProblemOf takes for `table`, in order.
std::span<const char* const> RowRuleColumns(std::string_view table);
template <class Lookup>
RowRuleBreak RowRuleProblem(std::string_view table, Lookup&& cell) {
    const auto names = RowRuleColumns(table);
    const Cell* cells[4] = {nullptr, nullptr, nullptr, nullptr};
    for (size_t i = 0; i < names.size() && i < 4; ++i) cells[i] = cell(names[i]);
    return RowRuleProblemOf(table, cells);
}

// ---- the one decision: whether a row is read ----

// The problems of one stored row of `table` whose columns are `columns` (the
// statement's, in order; a column the layout does not know is not judged):
// each value against its column's rules and bounds, then the row's rules.
// Empty when the run reads the row. The data library reads a row by this
// decision, `check` names the rows it finds, and the run names the
// employee's rows it finds before its search looks at any of them.
std::vector<RefusedValue> RowProblems(std::string_view table, std::span<const std::string> columns,
                                      std::span<const Cell> row);

// RowProblems for the many rows of one statement: the columns are matched to
// the layout and their rules resolved once; Problems(row) gives what
// RowProblems(table, columns, row) gives.
class RowJudge {
public:
    RowJudge(std::string_view table, std::span<const std::string> columns);
    std::vector<RefusedValue> Problems(std::span<const Cell> row) const;

private:
    struct Judged {
        size_t index;  // in the statement's columns
        const ColumnDef* def;
        ColumnRules rules;
    };
    std::string_view table_;  // the layout's name; empty when the layout does not know the table
    std::vector<Judged> judged_;
    std::vector<size_t> ruleCells_;  // RowRuleColumns' cells by index (columns.size(): not held)
    size_t columnCount_ = 0;
    std::vector<size_t> employee_;   // the columns EMPLEADO
};

// ---- whose row it is, and what a run does with a bad one ----

// The rows of a table with a column EMPLEADO belong to one employee: a bad
// one is not read. Every other table the run reads is process-level.
bool HoldsEmployeeRows(std::string_view table);
enum class OnBadValue { SkipRow, RefuseRun };
// The tables of one employee's rows that the run reads while the employee
// is in hand (the salary history, payments, vacations, attendance, ...).
std::span<const char* const> EmployeeTablesTheRunReads();
OnBadValue WhatTheRunDoes(std::string_view table);

// "employee E1: EMP.EMPLEADO 'E1...' is longer than 20 characters"
std::string DescribeValue(std::string_view table, const RefusedValue& v);
// The same followed by ": row not read".
std::string DescribeRefusedValue(std::string_view table, const RefusedValue& v);

// ---- parameters (VSV run parameters, VCP concept parameters) ----
//
// A parameter is read as the number of its text (its leading decimal number
// after leading blanks, 0 when it does not start with one), divided as the
// procedure divides it, and a value not above 0 takes the parameter's
// fallback. Such a value is never refused: `check` names it as a note with
// what the run uses. Only a value no reading covers refuses the run: a
// stored floating-point NaN or infinity, a number beyond 1e15, a factor that
// read and past its fallback is beyond 1000, a count of days beyond the
// calendar, a date that is no day of the calendar.

enum class ParameterKind { DayCount, Date, Number, Switch, Text };
// What a value not above 0 takes.
enum class Fallback {
    None,             // the value as read (0 or negative)
    BasicFactor,      // the concept's basic factor CPT.FCTBSC, else 1
    One,              // 1
    Thirty,           // 30 (days, or a divisor)
    Hundred,          // 100 (percent)
    DaysPerYear,      // 365
    AverageDays,      // 360 with the commercial calendar "J", else 365
    DaysOfPeriod,     // the payroll type's days of period TNM.DIAS_P
    NoDayFactor,      // the day factor is 1
    ReportStart,      // the first day of the report period
    ReportEnd,        // the last day of the report period
    ChangeDate,       // the employee's change date
    DayBeforeChange,  // the day before the employee's change date
    DayAfterChange,   // the day after the employee's change date
    ReportPeriod,     // Frt:Fecha: the employees whose last raise is in the report period
};
struct ComputedParameter {
    const char* key;
    ParameterKind kind;
    bool run = false;  // a run parameter (VSV); else a concept parameter (VCP)
    int divisor = 1;   // the run uses the number divided by it ("1500" / 1000)
    Fallback fallback = Fallback::None;
    bool factor = false;  // a factor: read and past its fallback within (0, 1000]
};
// Every parameter that is not Text: the concept parameters in the order a
// concept reads them, then the run parameters.
std::span<const ComputedParameter> ComputedParameters();
// The parameter of `key` (ignoring case), or null for a text parameter.
const ComputedParameter* ComputedParameterOf(std::string_view key);
// The kind of a parameter the run computes with, by its key (ignoring case):
// counts of days, dates, factors and divisors, switches; Text for every
// other key.
ParameterKind KindOfParameter(std::string_view key);

// How the run reads one value of a parameter.
struct ParameterReading {
    double number = 0;      // the number of the text, divided as the run divides it
    bool plain = true;      // the text is plainly a decimal number
    bool fallback = false;  // not above 0: the parameter's fallback is used
    std::string refusal;    // why no reading covers it (the run is refused); empty when read
};
ParameterReading ReadParameter(const ComputedParameter& p, std::string_view value);
// Why a stored value of the parameter `key` refuses the run ("is beyond
// 1e15", "is a factor of 2000 once read (a factor is at most 1000)"...);
// empty when the run reads it. Text parameters and blanks are always read.
std::string ParameterValueProblem(std::string_view key, std::string_view value);
// The same for a value stored as it is: a floating-point NaN or infinity a
// column of another type holds is refused; any other cell is read as its text.
std::string ParameterValueProblem(std::string_view key, const Cell& stored);

}  // namespace frtgn
