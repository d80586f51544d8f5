// A column's value as people write it in a file, and back: the one place
// where `frtgn import` decides whether a value can be what its column of the
// table layout means (a text within its width in characters, a date, a
// number, a time of day), and where `frtgn export` writes each kind. A value
// this accepts is one a run reads; one it refuses is named with the reason.
#pragma once

#include <string>
#include <string_view>

#include "backend/backend.h"
#include "backend/table_layout.h"

namespace frtgn {

// The decimal mark of a file's numbers: "." or ",", or not known.
enum class DecimalMark : char { Unknown = 0, Point = '.', Comma = ',' };

// The decimal mark a number shows by itself: with both marks the last one
// ("1.944.000,50"), a mark that comes twice groups thousands so the other
// is the decimal mark ("2.400.000"), and one mark that cannot group
// thousands is the decimal mark ("10833,33", "0.500", "1234.567"). Unknown
// for "800.000" or "1,234" (800 or 800000) and for numbers without marks.
DecimalMark MarkShownBy(std::string_view text);

// Reads `text` as a value of column `c` of table `table` into `out`.
// Empty when accepted; otherwise why not, to follow the quoted value
// ("is not a date (yyyymmdd, yyyy-mm-dd or dd/mm/yyyy)"). A value read is
// then held to the data rules a run reads it by (validation/data_rules.h:
// a date the row needs, ...).
//  - texts: trailing blanks dropped, at most the column's width in
//    characters; a one-digit month or period is written zero-padded, as
//    the payroll periods hold them;
//  - dates: yyyymmdd, yyyy-mm-dd (a time after it is ignored) or
//    dd/mm/yyyy; blank or 0 is no date;
//  - reals: an optional sign, digits and one decimal mark, "." or ",",
//    the other grouping thousands; a number that does not show its mark
//    (MarkShownBy) is read with `columnMark`, and refused naming both
//    readings when that is Unknown ("800.000": 800 or 800000); blank is 0;
//    beyond 1e15 refused;
//  - integers: whole numbers; blank is 0;
//  - times of day: hh:mm, hh:mm:ss or hh:mm:ss.cc, or the hundredths of a
//    second since midnight; blank is no time.
std::string ReadColumnValue(std::string_view table, const ColumnDef& c, std::string_view text, Cell& out,
                            DecimalMark columnMark = DecimalMark::Unknown);

// The value of column `c` as `frtgn export` writes it, which ReadColumnValue
// reads back to the same value: texts as they are (bytes that are not UTF-8
// as U+FFFD), dates yyyymmdd (blank for none), reals in their shortest exact
// form with "." decimals, times hh:mm[:ss[.cc]]. A stored value that is not
// what its column means (a date column holding 'abc') is written as stored,
// so that an import of the file names it.
std::string WrittenColumnValue(const ColumnDef& c, const Cell& stored);

// What is wrong with `value` as the parameter `key` (VSV, VCP) a run
// computes with: empty when the run takes it.
std::string ParameterProblem(std::string_view key, std::string_view value);

// Whether key column `column` of `table` compares ignoring case (the
// parameters' keys).
bool KeyIgnoresCase(std::string_view table, std::string_view column);

}  // namespace frtgn
