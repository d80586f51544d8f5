// The tables of the payroll database as this program uses them: every column
// with its kind and width, keys and indexes, made from the one layout in
// backend/tables.def. Both backends build their DDL from this description,
// so SQLite and PostgreSQL hold the same schema.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"

namespace frtgn {

struct ColumnDef {
    std::string name;
    ColumnKind kind;
    int width = 0;         // texts: at most this many characters
    bool notNull = false;  // texts are always NOT NULL DEFAULT ''
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey;  // empty: none
    std::vector<IndexDef> indexes;
    bool autoId = false;       // column ID assigned by the database
    bool storedOrder = false;  // PostgreSQL: column kStoredOrderColumn
};

// The column in which PostgreSQL keeps the order rows were added in, for the
// tables of the layout that say FRTGN_STORED_ORDER (SQLite has the rowid).
inline constexpr const char* kStoredOrderColumn = "FRTGN_ROW";

const std::vector<TableDef>& schemaTables();
const TableDef* findTable(std::string_view name);
// The length of the longest table name of the layout.
size_t longestTableName();

}  // namespace frtgn
