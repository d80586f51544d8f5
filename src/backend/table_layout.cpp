// The table list, made from the layout in backend/tables.def.
#include "backend/table_layout.h"

#include <algorithm>

namespace frtgn {
namespace {

// Expands the layout list into table records once, on first use, and answers later calls from that
// one constant vector. Each macro turns a list entry into a push or an assignment on the vector's
// last table, so columns, keys and indexes must come after their FRTGN_TABLE.
std::vector<TableDef> build() {
    std::vector<TableDef> t;
    auto column = [&](const char* name, ColumnKind kind, int width) {
        t.back().columns.push_back({name, kind, width, kind == ColumnKind::Text});
    };
#define FRTGN_TABLE(name, record) t.push_back({#name, {}, {}, {}});
#define FRTGN_T(c, width) column(#c, ColumnKind::Text, width);
#define FRTGN_R(c) column(#c, ColumnKind::Real, 0);
#define FRTGN_I(c) column(#c, ColumnKind::Integer, 0);
#define FRTGN_D(c) column(#c, ColumnKind::Date, 0);
#define FRTGN_H(c) column(#c, ColumnKind::Time, 0);
#define FRTGN_ID(c) column(#c, ColumnKind::Integer, 0), t.back().autoId = true;
// The arguments are pasted as written, not made into strings with # as the names are, so the list
// must supply ready values.
#define FRTGN_KEY(...) t.back().primaryKey = {__VA_ARGS__};
#define FRTGN_INDEX(name, ...) t.back().indexes.push_back({#name, {__VA_ARGS__}, false});
#define FRTGN_UNIQUE(name, ...) t.back().indexes.push_back({#name, {__VA_ARGS__}, true});
#define FRTGN_STORED_ORDER t.back().storedOrder = true;
#define FRTGN_END
#include "backend/tables.def"
    return t;
}

}  // namespace

// Built on the first call and constant from then on, so references and pointers into it stay valid
// until static destruction.
const std::vector<TableDef>& schemaTables() {
    static const std::vector<TableDef> tables = build();
    return tables;
}

// Counted in bytes; 0 if the list is empty.
size_t longestTableName() {
    static const size_t longest = [] {
        size_t n = 0;
        for (const TableDef& t : schemaTables()) n = std::max(n, t.name.size());
        return n;
    }();
    return longest;
}

// Linear search with an exact, case-sensitive match; null when no table has that name. The caller
// doesn't own the result.
const TableDef* findTable(std::string_view name) {
    const auto& all = schemaTables();
    auto it = std::find_if(all.begin(), all.end(), [&](const TableDef& t) { return t.name == name; });
    return it == all.end() ? nullptr : &*it;
}

}  // namespace frtgn
