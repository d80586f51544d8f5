// Template part of the data library: record buffers filled from rows.
// A run fills buffers millions of times, so filling reuses what the buffer
// already holds: the column-to-field map of the statement before (most
// statements of a table return the same columns), the texts' storage, and
// the cells of the row added before.
#pragma once

#include <cmath>

#include "external/data_library.h"
#include "platform/values.h"

namespace frtgn {

template <class R>
void Table<R>::Clear() {
    const auto& f = R::fields();
    nulls.assign(f.size(), false);
    for (const auto& fd : f) {
        if (fd.text)
            (rec.*(fd.text)).assign(static_cast<size_t>(fd.width), ' ');
        else if (fd.real)
            rec.*(fd.real) = 0;
        else
            rec.*(fd.integer) = 0;
    }
}

// What the data rules say of each field of R, looked up once: its bound by
// meaning, whether it holds the date of an event, whether its rows have
// rules over two columns.
template <class R>
struct FieldRules {
    std::vector<const ValueBound*> bounds;
    std::vector<bool> eventDates;
    std::vector<ColumnRules> columns;  // what ValueProblem judges each field by
    bool rowRules = false;
    static const FieldRules& Get() {
        static const FieldRules rules = [] {
            FieldRules r;
            for (const auto& fd : R::fields()) {
                r.bounds.push_back(BoundOf(R::TABLE, fd.name));
                r.eventDates.push_back(IsEventDate(R::TABLE, fd.name));
                r.columns.push_back(RulesOf(R::TABLE, fd.name, fd.kind, fd.width));
            }
            r.rowRules = HasRowRules(R::TABLE);
            return r;
        }();
        return rules;
    }
};

template <class R>
bool FillRecord(R& rec, std::vector<bool>& nulls, const std::vector<int>& map, const std::vector<Cell>& row,
                RefusedValue* refused) {
    const auto& f = R::fields();
    const FieldRules<R>& rules = FieldRules<R>::Get();
    bool ok = true;
    auto refuse = [&](const char* column, std::string value, std::string reason) {
        if (ok && refused) *refused = RefusedValue{column, std::move(value), std::move(reason), {}, {}};
        ok = false;
    };
    // The common values are taken as they are; any other is judged by the
    // data rules' own words (ValueProblem), which decide.
    auto judge = [&](const auto& fd, const Cell& v) {
        const ColumnRules& cr = rules.columns[static_cast<size_t>(&fd - f.data())];
        if (std::string why = ValueProblem(cr, v); !why.empty())
            refuse(fd.name, ShownValue(fd.kind, v), std::move(why));
    };
    for (size_t c = 0; c < row.size() && c < map.size(); ++c) {
        int k = map[c];
        if (k < 0) continue;
        const auto& fd = f[static_cast<size_t>(k)];
        const Cell& v = row[c];
        nulls[static_cast<size_t>(k)] = v.isNull();
        if (fd.text) {
            // widths count characters: a text is cut and padded by them
            std::string& dst = rec.*(fd.text);
            const size_t width = static_cast<size_t>(fd.width);
            if (v.type == Cell::Type::Text && v.s.size() <= width && IsAscii(v.s) && (v.s.empty() || v.s.back() != ' ')) {
                dst.assign(v.s);
                dst.resize(width, ' ');
            } else {
                judge(fd, v);
                dst = v.isNull() ? std::string(width, ' ') : Pad(v.type == Cell::Type::Text ? v.s : v.asText(), width);
            }
        } else if (fd.real) {
            const ValueBound* b = rules.bounds[static_cast<size_t>(k)];
            if (!(v.type == Cell::Type::Real && std::fabs(v.d) <= kLargestAmount && (!b || WithinBound(*b, v.d))))
                judge(fd, v);
            rec.*(fd.real) = v.isNull() ? 0.0 : v.asReal();
        } else if (fd.kind == ColumnKind::Date) {
            int32_t day = 0;
            if (!StoredDate(v, day) || (day == 0 && NeedsDate(R::TABLE, fd.name)) ||
                (!EventDayInRange(day) && rules.eventDates[static_cast<size_t>(k)]))
                judge(fd, v);
            rec.*(fd.integer) = day;
        } else {
            const bool fine = v.isNull() || (v.type == Cell::Type::Integer &&
                                             (fd.kind != ColumnKind::Time || (v.i >= 0 && v.i <= 8640000)));
            if (!fine) judge(fd, v);
            rec.*(fd.integer) = v.isNull() ? 0 : static_cast<int32_t>(v.asInteger());
        }
    }
    if (ok && rules.rowRules) {
        const RowRuleBreak b = RowRuleProblem(R::TABLE, [&](std::string_view name) -> const Cell* {
            for (size_t c = 0; c < row.size() && c < map.size(); ++c)
                if (map[c] >= 0 && name == f[static_cast<size_t>(map[c])].name) return &row[c];
            return nullptr;
        });
        if (!b.reason.empty()) {
            ok = false;
            if (refused) *refused = RefusedValue{b.column, b.value, b.reason, {}, {}};
        }
    }
    if (!ok && refused)
        for (size_t c = 0; c < row.size() && c < map.size(); ++c)
            if (map[c] >= 0 && std::string_view(f[static_cast<size_t>(map[c])].name) == "EMPLEADO")
                refused->employee = Clip(row[c].asText());
    return ok;
}

template <class R>
void MapColumns(const std::vector<std::string>& cols, std::vector<std::string>& mappedColumns, std::vector<int>& map) {
    if (cols == mappedColumns && map.size() == cols.size()) return;
    const auto& f = R::fields();
    map.assign(cols.size(), -1);
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t k = 0; k < f.size(); ++k)
            if (EqualsNoCase(cols[c], f[k].name)) {
                map[c] = static_cast<int>(k);
                break;
            }
    mappedColumns = cols;
}

template <class R>
bool Table<R>::SetStatement(std::string_view sql) {
    cursor_.reset();
    // a statement longer than the statement buffer is cut to its size
    if (sql.size() > kStatementSize) sql = sql.substr(0, kStatementSize);
    lib_.Reading(R::TABLE);
    try {
        cursor_ = lib_.backend().query(sql);
    } catch (const DatabaseError& e) {
        lib_.SetError(kStatementRefused, e.what(), e.detail());
        return false;
    }
    MapColumns<R>(cursor_->columns(), mapColumns_, map_);
    lib_.ClearError();
    return true;
}

template <class R>
bool Table<R>::Next() {
    if (!cursor_) {
        lib_.SetError(kRecordNotAvailable, "Record Not Available", "");
        return false;
    }
    bool got;
    try {
        got = cursor_->next(row_);
    } catch (const DatabaseError& e) {
        // A row the database fails to give is not the end of the rows: the
        // loop reading them would go on as if it had seen them all and the
        // run would pay from part of the data. The run ends on it instead.
        cursor_.reset();
        lib_.SetError(kStatementRefused, e.what(), e.detail());
        throw;
    }
    if (!got) {
        cursor_.reset();
        lib_.SetError(kRecordNotAvailable, "Record Not Available", "");
        return false;
    }
    RefusedValue refused;
    if (!FillRecord(rec, nulls, map_, row_, &refused)) {
        // a row this buffer cannot hold is never read as another row
        lib_.RefuseRow(R::TABLE, refused);
        return Next();
    }
    lib_.ClearError();
    return true;
}

// Key read, Add and null flags live in data_library.cpp through these.
bool TableGetByKey(DataLibrary& lib, const char* table, std::vector<Cell>& key, std::vector<Cell>& row,
                   std::vector<std::string>& columns);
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
                if (fd.text)
                    key.push_back(Cell::text(Clip(rec.*(fd.text))));
                else if (fd.real)
                    key.push_back(Cell::real(rec.*(fd.real)));
                else
                    key.push_back(Cell::integer(rec.*(fd.integer)));
            }
    std::vector<std::string> columns;
    if (!TableGetByKey(lib_, R::TABLE, key, row_, columns)) return false;
    MapColumns<R>(columns, keyColumns_, keyMap_);
    RefusedValue refused;
    if (!FillRecord(rec, nulls, keyMap_, row_, &refused)) {
        lib_.RefuseRow(R::TABLE, refused);
        lib_.SetError(kRecordNotFound, "Record Not Found", "");
        return false;
    }
    return true;
}

template <class R>
const std::vector<std::string>& Table<R>::ColumnNames() {
    if (columnNames_.empty())
        for (const auto& fd : R::fields()) columnNames_.emplace_back(fd.name);
    return columnNames_;
}

template <class R>
bool Table<R>::Add() {
    const auto& f = R::fields();
    addValues_.resize(f.size());
    for (size_t k = 0; k < f.size(); ++k) {
        const auto& fd = f[k];
        Cell& v = addValues_[k];
        if (fd.text) {
            const std::string& t = rec.*(fd.text);
            size_t n = t.size();
            while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;  // clipped, as Clip does
            v.type = Cell::Type::Text;
            v.kind = ColumnKind::Text;
            v.s.assign(t, 0, n);
        } else if (fd.real) {
            v = Cell::real(rec.*(fd.real));
        } else if (fd.kind == ColumnKind::Date) {
            v = Cell::date(rec.*(fd.integer));
        } else if (fd.kind == ColumnKind::Time) {
            v = Cell::time(rec.*(fd.integer));
        } else {
            v = Cell::integer(rec.*(fd.integer));
        }
    }
    return TableAdd(lib_, R::TABLE, ColumnNames(), addValues_);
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
