// Template part of the data library: record buffers filled from rows.
#pragma once

#include "platform/values.h"

namespace frtgn {

template <class R>
void Table<R>::Clear() {
    const auto& f = R::fields();
    nulls.assign(f.size(), false);
    for (const auto& fd : f) {
        if (fd.text) rec.*(fd.text) = std::string(static_cast<size_t>(fd.width), ' ');
        else if (fd.real) rec.*(fd.real) = 0;
        else rec.*(fd.integer) = 0;
    }
}

template <class R>
void FillRecord(R& rec, std::vector<bool>& nulls, const std::vector<int>& map, const std::vector<Cell>& row) {
    const auto& f = R::fields();
    for (size_t c = 0; c < row.size() && c < map.size(); ++c) {
        int k = map[c];
        if (k < 0) continue;
        const auto& fd = f[static_cast<size_t>(k)];
        const Cell& v = row[c];
        nulls[static_cast<size_t>(k)] = v.isNull();
        if (fd.text) rec.*(fd.text) = Pad(v.isNull() ? std::string() : v.asText(), static_cast<size_t>(fd.width));
        else if (fd.real) rec.*(fd.real) = v.isNull() ? 0.0 : v.asReal();
        else rec.*(fd.integer) = v.isNull() ? 0 : static_cast<int32_t>(v.asInteger());
    }
}

template <class R>
bool Table<R>::SetStatement(std::string_view sql) {
    cursor_.reset();
    try {
        cursor_ = lib_.backend().query(sql);
    } catch (const DatabaseError& e) {
        lib_.SetError(kStatementRefused, e.what(), e.detail());
        return false;
    }
    const auto& f = R::fields();
    const auto& cols = cursor_->columns();
    map_.assign(cols.size(), -1);
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t k = 0; k < f.size(); ++k)
            if (EqualsNoCase(cols[c], f[k].name)) { map_[c] = static_cast<int>(k); break; }
    lib_.ClearError();
    return true;
}

template <class R>
bool Table<R>::Next() {
    if (!cursor_) { lib_.SetError(33, "Record Not Available", ""); return false; }
    bool got;
    try {
        got = cursor_->next(row_);
    } catch (const DatabaseError& e) {
        cursor_.reset();
        lib_.SetError(kStatementRefused, e.what(), e.detail());
        return false;
    }
    if (!got) {
        cursor_.reset();
        lib_.SetError(33, "Record Not Available", "");
        return false;
    }
    FillRecord(rec, nulls, map_, row_);
    lib_.ClearError();
    return true;
}

// Key read, Add and null flags live in data_library.cpp through these.
bool TableGetByKey(DataLibrary& lib, const char* table, std::vector<Cell>& key,
                   std::vector<Cell>& row, std::vector<std::string>& columns);
bool TableAdd(DataLibrary& lib, const char* table, const std::vector<std::string>& columns,
              const std::vector<Cell>& values);
const std::vector<std::string>& TableKeyColumns(const char* table);

template <class R>
bool Table<R>::GetByKey() {
    const auto& f = R::fields();
    std::vector<Cell> key;
    for (const auto& kc : TableKeyColumns(R::TABLE))
        for (const auto& fd : f)
            if (kc == fd.name) {
                if (fd.text) key.push_back(Cell::text(Clip(rec.*(fd.text))));
                else if (fd.real) key.push_back(Cell::real(rec.*(fd.real)));
                else key.push_back(Cell::integer(rec.*(fd.integer)));
            }
    std::vector<std::string> columns;
    if (!TableGetByKey(lib_, R::TABLE, key, row_, columns)) return false;
    std::vector<int> map(columns.size(), -1);
    for (size_t c = 0; c < columns.size(); ++c)
        for (size_t k = 0; k < f.size(); ++k)
            if (EqualsNoCase(columns[c], f[k].name)) { map[c] = static_cast<int>(k); break; }
    FillRecord(rec, nulls, map, row_);
    return true;
}

template <class R>
bool Table<R>::Add() {
    const auto& f = R::fields();
    std::vector<std::string> columns;
    std::vector<Cell> values;
    columns.reserve(f.size());
    values.reserve(f.size());
    for (const auto& fd : f) {
        columns.emplace_back(fd.name);
        if (fd.text) values.push_back(Cell::text(Clip(rec.*(fd.text))));
        else if (fd.real) values.push_back(Cell::real(rec.*(fd.real)));
        else if (fd.kind == ColumnKind::Date) values.push_back(Cell::date(rec.*(fd.integer)));
        else if (fd.kind == ColumnKind::Time) values.push_back(Cell::time(rec.*(fd.integer)));
        else values.push_back(Cell::integer(rec.*(fd.integer)));
    }
    return TableAdd(lib_, R::TABLE, columns, values);
}

template <class R>
bool Table<R>::IsNull(std::string_view field) const {
    const auto& f = R::fields();
    for (size_t k = 0; k < f.size(); ++k)
        if (field == f[k].name) return nulls[k];
    return false;
}

template <class R>
void Table<R>::SetNotNull(std::string_view field) {
    const auto& f = R::fields();
    for (size_t k = 0; k < f.size(); ++k)
        if (field == f[k].name) nulls[k] = false;
}

}  // namespace frtgn
