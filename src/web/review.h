// What the web host's pages read: the processes and paying periods to start
// a run with, the register of runs, a run's novelties (table RNV) paged,
// sorted and filtered in the database with bound values, its totals per
// concept, its trace log, and the novelties as CSV.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace frtgn {
class Backend;
class Cursor;
}  // namespace frtgn

namespace frtgn::web {

using nlohmann::json;

json Processes(Backend& backend);
// The paying periods of CPR for the payroll of `process` (empty when unknown).
json PayingPeriods(Backend& backend, const std::string& process);

// A page of the register, newest first: {runs, count, explains, limit,
// offset}; the explains are left out (counted in `explains`) unless asked for.
json RegisterPage(Backend& backend, int64_t limit, int64_t offset, bool explains);
std::optional<json> RegisterEntry(Backend& backend, int64_t runId);

struct NoveltyQuery {
    int64_t page = 1, size = 50;
    std::string sort = "employee";  // employee, name, concept, hours, paid, total, value, operation
    bool descending = false;
    std::string text;         // part of the employee's code or name
    std::string conceptCode;  // a concept code
    std::string operation;    // an operation code; " " the novelties of none (blank)
};
// Throws UsageError for a sort key, page or size that is not allowed.
// `knownCount`: the count of the query when the caller knows it.
json NoveltyPage(Backend& backend, int64_t runId, const NoveltyQuery& query,
                 std::optional<int64_t> knownCount = std::nullopt);
// Per concept: novelties (also per operation), hours and value; and their
// sum over the run.
json ConceptTotals(Backend& backend, int64_t runId);
// The count of a query without a text, from the run's totals.
std::optional<int64_t> CountFromTotals(const json& totals, const NoveltyQuery& query);
json TracePage(Backend& backend, int64_t runId, int64_t offset, int64_t limit);
// Every novelty of a run as RFC 4180 CSV with plain decimals, a piece at a
// time (a large run's file is not held whole).
class NoveltyCsv {
public:
    // The run's novelties, only those `filter` keeps (its text, concept and operation).
    NoveltyCsv(Backend& backend, int64_t runId, const NoveltyQuery& filter = {});
    ~NoveltyCsv();
    // Appends the header (first time) and up to `rows` rows; false at the end.
    bool Next(std::string& out, size_t rows);

private:
    std::unique_ptr<Cursor> cursor_;
    bool headerDone_ = false;
};

}  // namespace frtgn::web
