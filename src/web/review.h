// What the web host's pages read, as JSON: the processes and paying periods
// to start a run with, the register of runs, a run's novelties paged, sorted
// and filtered, its totals per concept and its trace log. The reads are the
// run service's (app/register_model.h, app/run_review.h); these are their
// views for the pages.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/run_review.h"

namespace frtgn {
class Backend;
}  // namespace frtgn

namespace frtgn::web {

using nlohmann::json;
using frtgn::NoveltyQuery;

json Processes(Backend& backend);
// The paying periods of CPR for the payroll of `process` (empty when unknown).
json PayingPeriods(Backend& backend, const std::string& process);

// A page of the register, newest first: {runs, count, explains, limit,
// offset}; the explains are left out (counted in `explains`) unless asked for.
json RegisterPage(Backend& backend, int64_t limit, int64_t offset, bool explains);
[[nodiscard]] std::optional<json> RegisterEntry(Backend& backend, int64_t runId);

// Throws UsageError for a sort key, page or size that is not allowed.
// `knownCount`: the count of the query when the caller knows it.
json NoveltyPage(Backend& backend, int64_t runId, const NoveltyQuery& query,
                 std::optional<int64_t> knownCount = std::nullopt);
// Per concept: novelties (also per operation), hours and value; and their
// sum over the run.
json ConceptTotals(Backend& backend, int64_t runId);
// The count of a query without a text, from the run's totals.
[[nodiscard]] std::optional<int64_t> CountFromTotals(const json& totals, const NoveltyQuery& query);
json TracePage(Backend& backend, int64_t runId, int64_t offset, int64_t limit);

}  // namespace frtgn::web
