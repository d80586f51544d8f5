// Reads of the employees to come, made ahead. The procedure reads an
// employee's rows of a table with one statement per employee (the salary
// history, the vacations, the earlier employments, the payments made), each
// a round trip to a database server. When the run has said which employees
// come next (Backend::upcomingEmployees), the first such statement of a
// shape fetches the rows of a window of those employees in one statement
// (the employee's condition made a list, the employee put first in the
// order) and leaves each employee's rows in the ReadCache under the very
// statement and values that employee's own read will use, so that read is
// answered from memory, row for row and in the order it would give: its
// rows are the window's rows of that employee, in the order that follows the
// employee in the window's order, which is the single statement's own.
//
// Only plain reads qualify: one input table, no join or subquery, a WHERE of
// conditions joined by AND of which one is "EMPLEADO = ?", an ORDER BY, and
// the employee's column among the result's columns.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/backend.h"
#include "backend/read_cache.h"

namespace frtgn {

class ReadAhead {
public:
    using Run = std::function<std::unique_ptr<Cursor>(std::string_view sql, std::span<const Cell> params)>;

    // The employees the run reads next, in order (clipped codes); none forgets them.
    void setUpcoming(std::vector<std::string> codes);
    bool active() const { return !codes_.empty(); }
    // What was fetched is forgotten with the transaction (the cache is too).
    void clear() { windowed_.clear(); }

    // Before `sql` with `params` is read through `cache` (which it is when
    // called): when it is a read of one upcoming employee's rows not yet
    // fetched ahead, the window's rows are fetched by `run` and put in
    // `cache` for each employee of the window. Any failure leaves the read
    // to run alone.
    void before(std::string_view sql, std::span<const Cell> params, ReadCache& cache, const Run& run);

    uint64_t windows() const { return windows_; }

private:
    struct Shape {
        bool usable = false;
        size_t employeeAt = 0;  // the employee's value among the statement's values
        std::string head, tail;  // the text before and after the employee's "?"
        std::string order;       // "T.EMPLEADO, " put first in the ORDER BY
        size_t orderAt = 0;      // where in `tail` the ORDER BY keys start
        double rowsPerEmployee = 1;
    };
    Shape& shapeOf(const std::string& text);

    std::vector<std::string> codes_;
    std::unordered_map<std::string, size_t> position_;  // code -> place in codes_
    std::unordered_map<std::string, Shape> shapes_;      // by text with "?" for every value
    std::unordered_set<std::string> windowed_;          // shape, other values and employee already fetched
    uint64_t cacheClears_ = 0;                          // the cache's count when windowed_ was filled
    uint64_t windows_ = 0;
};

}  // namespace frtgn
