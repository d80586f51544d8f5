// Reads answered from memory (see read_cache.h).
#include "backend/read_cache.h"

#include <exception>
#include <utility>

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {
namespace {

// The rows of a kept read, replayed.
class KeptCursor final : public Cursor {
public:
    // Shares ownership of the entry, so a cursor still being read keeps its rows when the cache
    // drops them.
    explicit KeptCursor(std::shared_ptr<const ReadCache::Entry> e) : e_(std::move(e)) {}
    const std::vector<std::string>& columns() const override { return e_->columns; }
    const std::vector<ColumnKind>& kinds() const override { return e_->kinds; }
    bool next(std::vector<Cell>& row) override {
        if (at_ >= e_->rows.size()) return false;
        // The row is copied, not moved, because the same entry may be replayed by other cursors.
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
        // The error is taken out as it is thrown, so it is raised once, after the rows that were
        // read before it.
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return inner_->next(row);
    }

private:
    std::unique_ptr<Cursor> inner_;
    std::vector<std::vector<Cell>> ahead_;
    std::exception_ptr error_;
    size_t at_ = 0;
};

// The type and kind go into the key along with the value, so equal digits in a text and in an
// integer do not share an entry. keep and read must both build their keys this way to meet on the
// same one.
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

// Up to eight characters upper-cased in one integer (0 for a longer text).
uint64_t Packed(std::string_view s) {
    // 0 means that there is no packed name, which also holds for an empty text. Eight characters
    // fill the 64 bits exactly; "ab" gives 0x4142.
    if (s.size() > 8) return 0;
    uint64_t v = 0;
    for (char c : s) v = v << 8 | static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return v;
}

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

ReadCache::ReadCache() {
    for (const TableDef& t : schemaTables())
        if (uint64_t k = Packed(t.name)) tables_.emplace_back(k, t.storedOrder);
}

// Gives 1 for an input table, 0 for another table of the schema, and -1 for a word that is not
// among the packed names.
int ReadCache::tableKind(std::string_view word) const {
    if (word.size() > 8) return -1;
    const uint64_t k = Packed(word);
    if (k == 0) return -1;
    for (const auto& [name, input] : tables_)
        if (name == k) return input ? 1 : 0;
    return -1;
}

// Goes through the words outside quotes. One table that is not an input, or one name of the
// server's own catalogue, is enough to refuse; other words are ignored, and at least one input
// table must be named.
bool ReadCache::readsInputsOnly(std::string_view sql) const {
    bool any = false;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote belongs to the quoted text, so the search goes on to the next one:
            // 'O''B' is passed over as a whole. A quote that is never closed refuses the
            // statement.
            size_t j = sql.find(c, i + 1);
            while (j != std::string_view::npos && j + 1 < sql.size() && sql[j + 1] == c) j = sql.find(c, j + 2);
            if (j == std::string_view::npos) return false;
            i = j + 1;
            continue;
        }
        if (!IsWordStart(c)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < sql.size() && IsWordChar(sql[j])) ++j;
        const std::string_view word = sql.substr(i, j - i);
        if (word.size() >= 3 && (word[0] == 'P' || word[0] == 'p' || word[0] == 'S' || word[0] == 's') &&
            (EqualsNoCase(word.substr(0, 3), "PG_") ||
             EqualsNoCase(word.substr(0, std::min<size_t>(7, word.size())), "SQLITE_")))
            return false;
        const int kind = tableKind(word);
        if (kind == 0) return false;
        any = any || kind == 1;
        i = j;
    }
    return any;
}

std::unique_ptr<Cursor> ReadCache::read(std::string_view sql, std::span<const Cell> params, bool active,
                                        bool inputsOnly, const Open& open) {
    // A read that may not be kept goes straight to the database, without being looked up or read
    // ahead.
    if (!active || !inputsOnly) return open();
    key_.assign(sql);
    for (const Cell& c : params) AppendKey(key_, c);
    if (auto it = entries_.find(key_); it != entries_.end()) {
        ++hits_;
        return std::make_unique<KeptCursor>(it->second);
    }
    // A copy of its own, since key_ is a buffer that each lookup writes anew.
    std::string key = key_;
    auto cursor = open();
    // Reads at most one row more than kMaxRows. That extra row is how a result too long to keep is
    // told from one that just fits.
    std::vector<std::vector<Cell>> rows;
    std::vector<Cell> row;
    try {
        while (rows.size() <= kMaxRows && cursor->next(row)) rows.push_back(row);
    } catch (const DatabaseError&) {
        // Nothing is kept of a read that failed; the caller gets the rows that came before the
        // error, then the error itself.
        return std::make_unique<ReadAheadCursor>(std::move(cursor), std::move(rows), std::current_exception());
    }
    // The rows already taken go out first and the open cursor supplies the rest, so the caller
    // still gets the full result from one execution.
    if (rows.size() > kMaxRows) return std::make_unique<ReadAheadCursor>(std::move(cursor), std::move(rows));
    auto e = std::make_shared<Entry>();
    e->columns = cursor->columns();
    e->kinds = cursor->kinds();
    e->rows = std::move(rows);
    // A full cache is emptied as a whole, and before the new entry goes in, so that the new one
    // stays.
    if (entries_.size() >= kMaxEntries) clear();
    entries_.emplace(std::move(key), e);
    return std::make_unique<KeptCursor>(std::move(e));
}

void ReadCache::keep(std::string_view sql, std::span<const Cell> params, std::shared_ptr<const Entry> e) {
    // Too many rows are dropped without a word; the read they were meant for then finds no entry
    // and runs by itself.
    if (e->rows.size() > kMaxRows) return;
    std::string key(sql);
    for (const Cell& c : params) AppendKey(key, c);
    if (entries_.size() >= kMaxEntries) clear();
    // Replaces an entry already there under the same key, whereas emplace in read would leave it.
    entries_.insert_or_assign(std::move(key), std::move(e));
}

void ReadCache::written(std::string_view table) {
    // Only a write to a table known not to be an input leaves the kept reads alone. An unknown
    // name gives -1 and empties the cache, just as an input table does.
    if (tableKind(table) != 0) clear();
}

}  // namespace frtgn
