// Rows of a statement read by column name into a struct, never by position.
// A model lists once which column fills which member (`ColumnRead`); the
// statement's column list is made from the same table (SelectList), and a
// RowReader binds the columns the statement gives to their members on its
// first row, so a statement and the code reading it cannot drift apart.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/backend.h"

namespace frtgn {

// One column of a statement and how it reaches a member of T.
template <class T>
struct ColumnRead {
    std::string_view column;  // as the statement names it, upper case: "ESTADO", "EMP_APELLIDO"
    std::string_view source;  // the expression it is selected from when it differs: "E.APELLIDO"
    void (*read)(T&, const Cell&);
};

// "R.ID, R.PROCESO, E.APELLIDO AS EMP_APELLIDO, ...": the column list of a
// statement reading `reads`, a plain column prefixed with `prefix` ("R.").
template <class T>
std::string SelectList(std::span<const ColumnRead<T>> reads, std::string_view prefix = "") {
    std::string out;
    for (const ColumnRead<T>& r : reads) {
        if (!out.empty()) out += ", ";
        if (r.source.empty())
            out += std::string(prefix) + std::string(r.column);
        else
            out += std::string(r.source) + " AS " + std::string(r.column);
    }
    return out;
}

// The same for the reads of `only` alone, in the order of `reads`.
template <class T>
std::string SelectList(std::span<const ColumnRead<T>> reads, std::string_view prefix,
                       std::span<const std::string_view> only) {
    std::vector<ColumnRead<T>> picked;
    for (const ColumnRead<T>& r : reads)
        for (std::string_view o : only)
            if (r.column == o) picked.push_back(r);
    if (picked.size() != only.size()) throw std::logic_error("a column of the select list is read by no member");
    return SelectList<T>(picked, prefix);
}

// Reads the rows of `cursor` into T by the column names the statement
// gives. A column of the statement that no read names is a fault of the
// code (std::logic_error); a member whose column the statement leaves out
// keeps its default.
template <class T>
class RowReader {
public:
    RowReader(const Cursor& cursor, std::span<const ColumnRead<T>> reads) : cursor_(cursor), reads_(reads) {}

    void operator()(const std::vector<Cell>& row, T& out) {
        if (!isBound_) Bind();
        for (const auto& [index, read] : bound_) read(out, row[index]);
    }
    T operator()(const std::vector<Cell>& row) {
        T out{};
        (*this)(row, out);
        return out;
    }

private:
    void Bind() {
        const std::vector<std::string>& names = cursor_.columns();
        for (size_t i = 0; i < names.size(); ++i) {
            const ColumnRead<T>* found = nullptr;
            for (const ColumnRead<T>& r : reads_)
                if (r.column == names[i]) found = &r;
            if (!found) throw std::logic_error("statement column " + names[i] + " is read by no member");
            bound_.emplace_back(i, found->read);
        }
        isBound_ = true;
    }

    const Cursor& cursor_;
    std::span<const ColumnRead<T>> reads_;
    std::vector<std::pair<size_t, void (*)(T&, const Cell&)>> bound_;
    bool isBound_ = false;
};

// The rows of a cursor read one at a time, each value by the column name the
// statement gives ("NOMINA", or the alias of an expression: "COUNT(*) AS
// NOVEDADES"). A name the statement does not give is a fault of the code
// (std::logic_error).
class NamedRows {
public:
    explicit NamedRows(Cursor& cursor) : cursor_(cursor) {}
    // Reads the next row; false at the end.
    [[nodiscard]] bool next() { return cursor_.next(row_); }
    [[nodiscard]] const Cell& operator[](std::string_view column) const;

private:
    Cursor& cursor_;
    std::vector<Cell> row_;
};

// The first column of a statement's first row (a count, a MAX), nullopt
// when it gives no row.
[[nodiscard]] std::optional<Cell> FirstValue(Backend& backend, std::string_view sql, std::span<const Cell> params = {});

}  // namespace frtgn
