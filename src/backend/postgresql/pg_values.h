// Values between the data library and a PostgreSQL server: cells bound as
// the server's text forms, and result fields read back into cells. Dates
// travel as ISO dates (a day number 0 is bound as NULL), times of day as
// INTEGER hundredths, reals in their shortest exact form; texts are bound
// clipped of trailing blanks.
#pragma once

#include <libpq-fe.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"

namespace frtgn::pg {

// Type oids of the built-in types (pg_type.dat); stable across versions.
enum : Oid {
    kBool = 16,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kNumeric = 1700,
};

// A record buffer holds a text column in as many bytes as the column has
// characters, so a value with accented letters may come cut inside its last
// character. Returns `s` without the bytes of such characters.
std::string WithoutCutCharacters(std::string s);
bool HasHighBytes(std::string_view s);

// A bound value in the server's text form; nullopt is NULL. `utf8`: the
// connection checks UTF-8, so characters cut short are dropped.
[[nodiscard]] std::optional<std::string> ParamText(const Cell& c, bool utf8);
std::vector<std::optional<std::string>> ParamTexts(std::span<const Cell> params, bool utf8);
// Appends `text` to a row of COPY's text form: \N for NULL, backslash,
// tab, newline and carriage return escaped.
void AppendCopyField(std::string& row, const std::optional<std::string>& text);

// How a result column of type `type` reaches a record buffer.
ColumnKind KindOf(Oid type);
// The value of field (row, col); every cell, null or not, carries `kind`.
Cell CellOf(const PGresult* r, int row, int col, Oid type, ColumnKind kind);

}  // namespace frtgn::pg
