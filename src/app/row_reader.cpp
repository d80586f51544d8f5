// The one-value read and the rows read by name beside the row reader.
#include "app/row_reader.h"

namespace frtgn {

std::optional<Cell> FirstValue(Backend& be, std::string_view sql, std::span<const Cell> params) {
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    if (!c->next(row) || row.empty()) return std::nullopt;
    return std::move(row.front());
}

const Cell& NamedRows::operator[](std::string_view column) const {
    const std::vector<std::string>& names = cursor_.columns();
    for (size_t i = 0; i < names.size() && i < row_.size(); ++i)
        if (names[i] == column) return row_[i];
    throw std::logic_error("the statement gives no column " + std::string(column));
}

}  // namespace frtgn
