// The one-value read beside the row reader.
#include "app/row_reader.h"

namespace frtgn {

std::optional<Cell> FirstValue(Backend& be, std::string_view sql, std::span<const Cell> params) {
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    if (!c->next(row) || row.empty()) return std::nullopt;
    return std::move(row.front());
}

}  // namespace frtgn
