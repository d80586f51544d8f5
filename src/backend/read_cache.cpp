// Reads answered from memory (see read_cache.h).
#include "backend/read_cache.h"

#include <cctype>
#include <exception>
#include <utility>

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {
namespace {

// The rows of a kept read, replayed.
class KeptCursor final : public Cursor {
public:
    explicit KeptCursor(std::shared_ptr<const ReadCache::Entry> e) : e_(std::move(e)) {}
    const std::vector<std::string>& columns() const override { return e_->columns; }
    const std::vector<ColumnKind>& kinds() const override { return e_->kinds; }
    bool next(std::vector<Cell>& row) override {
        if (at_ >= e_->rows.size()) return false;
        row = e_->rows[at_++];
        return true;
    }

private:
    std::shared_ptr<const ReadCache::Entry> e_;
    size_t at_ = 0;
};

// The rows read ahead from a cursor, then the rest of it (or the refusal
// met while reading ahead, where it was met).
class ReadAheadCursor final : public Cursor {
public:
    ReadAheadCursor(std::unique_ptr<Cursor> inner, std::vector<std::vector<Cell>> ahead, std::exception_ptr error = {})
        : inner_(std::move(inner)), ahead_(std::move(ahead)), error_(std::move(error)) {}
    const std::vector<std::string>& columns() const override { return inner_->columns(); }
    const std::vector<ColumnKind>& kinds() const override { return inner_->kinds(); }
    bool next(std::vector<Cell>& row) override {
        if (at_ < ahead_.size()) {
            row = std::move(ahead_[at_++]);
            return true;
        }
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return inner_->next(row);
    }

private:
    std::unique_ptr<Cursor> inner_;
    std::vector<std::vector<Cell>> ahead_;
    std::exception_ptr error_;
    size_t at_ = 0;
};

void AppendKey(std::string& key, const Cell& c) {
    key += '\x1f';
    key += static_cast<char>('0' + static_cast<int>(c.type));
    key += static_cast<char>('0' + static_cast<int>(c.kind));
    switch (c.type) {
        case Cell::Type::Null: break;
        case Cell::Type::Integer: key += std::to_string(c.i); break;
        case Cell::Type::Real: key += TraceNumber(c.d) + "/" + std::to_string(c.d); break;
        case Cell::Type::Text: key += c.s; break;
    }
}

bool IsOutput(std::string_view table) {
    const TableDef* t = findTable(Upper(table));
    return t && !t->storedOrder;
}

}  // namespace

bool ReadsInputsOnly(std::string_view sql) {
    bool any = false;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = sql.find(c, i + 1);
            while (j != std::string_view::npos && j + 1 < sql.size() && sql[j + 1] == c) j = sql.find(c, j + 2);
            if (j == std::string_view::npos) return false;
            i = j + 1;
            continue;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) { ++i; continue; }
        size_t j = i;
        while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
        const std::string word = Upper(sql.substr(i, j - i));
        if (word.starts_with("PG_") || word.starts_with("SQLITE_")) return false;
        if (const TableDef* t = findTable(word)) {
            if (!t->storedOrder) return false;
            any = true;
        }
        i = j;
    }
    return any;
}

std::unique_ptr<Cursor> ReadCache::read(std::string_view sql, std::span<const Cell> params, bool active,
                                        const Open& open) {
    if (!active) return open();
    key_.assign(sql);
    for (const Cell& c : params) AppendKey(key_, c);
    if (auto it = entries_.find(key_); it != entries_.end()) {
        ++hits_;
        return std::make_unique<KeptCursor>(it->second);
    }
    if (!ReadsInputsOnly(sql)) return open();
    std::string key = key_;
    auto cursor = open();
    std::vector<std::vector<Cell>> rows;
    std::vector<Cell> row;
    try {
        while (rows.size() <= kMaxRows && cursor->next(row)) rows.push_back(row);
    } catch (const DatabaseError&) {
        return std::make_unique<ReadAheadCursor>(std::move(cursor), std::move(rows), std::current_exception());
    }
    if (rows.size() > kMaxRows) return std::make_unique<ReadAheadCursor>(std::move(cursor), std::move(rows));
    auto e = std::make_shared<Entry>();
    e->columns = cursor->columns();
    e->kinds = cursor->kinds();
    e->rows = std::move(rows);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.emplace(std::move(key), e);
    return std::make_unique<KeptCursor>(std::move(e));
}

void ReadCache::written(std::string_view table) {
    if (!IsOutput(table)) clear();
}

}  // namespace frtgn
