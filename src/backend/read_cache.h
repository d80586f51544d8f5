// Reads answered from memory. Within the run's transaction the tables the
// procedure reads do not change (the run writes only its outputs: NVN, its
// register and trace log), yet the procedure asks the same statement again
// and again: an employee's vacations three times, the seniority table for
// every employee, the one row of VLD. A backend hands each read through its
// ReadCache: a statement over input tables only (those of the layout that
// keep a stored order) that gave few rows is kept, by its text and values,
// until the transaction ends or anything but an add to an output table is
// written.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/backend.h"

namespace frtgn {

class ReadCache {
public:
    using Open = std::function<std::unique_ptr<Cursor>()>;

    ReadCache();

    // The rows of `sql` with `params`: kept ones, or those `open` gives
    // (kept when `active`, `inputsOnly` (readsInputsOnly(sql), which a
    // backend works out once per statement shape) and they are few).
    std::unique_ptr<Cursor> read(std::string_view sql, std::span<const Cell> params, bool active, bool inputsOnly,
                                 const Open& open);
    // Forgets every kept read (the transaction ended, or an input may have
    // changed).
    void clear() {
        entries_.clear();
        ++clears_;
    }
    // How many times every kept read was forgotten.
    uint64_t clears() const { return clears_; }
    // Forgets what may read `table`, a table written to: all, unless it is
    // an output of the run.
    void written(std::string_view table);
    uint64_t hits() const { return hits_; }
    // True when every table `sql` reads is an input table of the layout.
    bool readsInputsOnly(std::string_view sql) const;

    struct Entry {
        std::vector<std::string> columns;
        std::vector<ColumnKind> kinds;
        std::vector<std::vector<Cell>> rows;
    };
    // Keeps `e` as the rows of `sql` with `params`: rows read ahead for a
    // read to come (not when they are too many to keep).
    void keep(std::string_view sql, std::span<const Cell> params, std::shared_ptr<const Entry> e);

private:
    static constexpr size_t kMaxRows = 64;       // a read of more rows is not kept
    static constexpr size_t kMaxEntries = 4096;   // when full, all are forgotten
    // -1: not a table of the layout; 0: an output; 1: an input.
    int tableKind(std::string_view word) const;

    std::unordered_map<std::string, std::shared_ptr<const Entry>> entries_;
    std::vector<std::pair<uint64_t, bool>> tables_;  // the layout's names, packed, and whether an input
    std::string key_;
    uint64_t hits_ = 0;
    uint64_t clears_ = 0;
};

}  // namespace frtgn
