// Ties broken by stored order. The procedure's statements order their rows
// by a column or two (OGR.OFICIO, EMP.APELLIDO, HSL.F_AUMENTO, ...); rows
// that agree on those come, on SQLite, in the order they were stored, and
// on PostgreSQL in whatever order its plan leaves them. Both backends hand
// each statement through WithStoredOrder before running it, so ties come in
// the order the rows were added on every engine (docs/decisions.md). The
// text the procedure built, traced and shows in messages is not changed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frtgn {

// The expression of a table's stored order, qualified by `qualifier` (the
// table's name or alias as the statement writes it): "EMP.rowid" on SQLite,
// "EMP.FRTGN_ROW" on PostgreSQL.
using StoredOrderColumn = std::function<std::string(std::string_view table, std::string_view qualifier)>;

// `sql` with the stored order of its table as the last ORDER BY key, in the
// direction of the key before it (so a descending read that an index gives
// in reverse stored order keeps it); a "SELECT *" without ORDER BY is
// ordered by stored order alone. Nullopt, to run `sql` as it is, for
// anything but a plain SELECT from one table: joins, DISTINCT, grouping,
// set operations, comments, several statements. With `nullsFirst` each
// ORDER BY key that does not say where its rows without a value go puts
// them where SQLite has them, below every value: first in an ascending key,
// last in a descending one (PostgreSQL's own rule is the other way round).
[[nodiscard]] std::optional<std::string> WithStoredOrder(std::string_view sql, const StoredOrderColumn& column,
                                                         bool nullsFirst = false);

}  // namespace frtgn
