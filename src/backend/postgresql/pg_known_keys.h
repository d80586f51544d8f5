// The unique keys of a table the run's transaction adds to, as far as it
// has seen them, so that an add no key can refuse need not wait for the
// server's answer. A table qualifies when the layout gives it exactly one
// uniqueness (one unique index, no primary key) and an add names all its
// columns: the keys sharing an add's leading key values (its stretch: every
// key column but the last) are read once per transaction, under a lock of
// that stretch held to the transaction's end (so another run adding to the
// same stretch waits for this one to end, as its first refused add would),
// and every add since is noted. An add whose key is not among them cannot
// be refused for its key; one whose key is there goes to the server at once
// and is refused as ever.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace frtgn::pg {

class Session;

class KnownKeys {
public:
    // True when the add of `values` (the texts sent for `columns` of
    // `table`) cannot be refused by the table's unique key, which is noted
    // as taken; false when it might be (the key is taken, a key value is
    // missing, the table does not qualify, the stretch could not be read).
    bool freeKey(Session& s, const std::string& table, std::span<const std::string> columns,
                 const std::vector<std::optional<std::string>>& values);
    // What was seen is forgotten: a transaction ends, rows are deleted.
    void clear() { stretches_.clear(); }

private:
    struct Plan {
        bool usable = false;
        std::vector<size_t> at;  // the key's columns among the add's
        std::vector<bool> real;  // a key column holds reals (compared as numbers)
        std::string read;        // the last key column of a stretch's rows
    };
    Plan& planFor(const std::string& table, std::span<const std::string> columns);
    std::unordered_map<std::string, Plan> plans_;  // by table and column list
    std::unordered_map<std::string, std::unordered_set<std::string>> stretches_;  // taken last key values
};

}  // namespace frtgn::pg
