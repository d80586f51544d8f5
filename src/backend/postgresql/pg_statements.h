// Statement texts for a PostgreSQL server: the data library's "?"
// placeholders numbered as $1..$n, which statements can be a cursor's, and
// the add statement of a table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "backend/backend.h"

namespace frtgn::pg {

// "?" placeholders become $1..$n; a "?" inside a quoted text, a quoted name
// or a comment stays as it is. `count` gets the number of placeholders.
std::string NumberPlaceholders(std::string_view sql, size_t& count);
// `sql` numbered, checked against the values given for it (DatabaseError
// when the counts differ); with `utf8`, characters cut short are dropped.
std::string Converted(std::string_view sql, std::span<const Cell> params, bool utf8);
// Only a SELECT (or VALUES, TABLE, WITH) can be a cursor's statement.
bool IsCursorStatement(std::string_view sql);
// A plain unquoted name: letters, digits and '_', not starting with a digit.
bool IsIdentifier(std::string_view s);
// INSERT INTO table (columns) VALUES ($1, ...); refuses names that are not
// plain identifiers and a column list that does not match the values.
std::string InsertSql(std::string_view table, std::span<const std::string> columns, size_t valueCount);

}  // namespace frtgn::pg
