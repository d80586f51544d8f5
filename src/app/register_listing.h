// The register of runs and a run's trace log as listings (frtgn runs,
// frtgn trace), for reading or, as CSV or JSON, for programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/listing.h"

namespace frtgn {

class Backend;

// Every run in id order: what it ran, who, when, how it ended, its totals,
// the origin of its novelties and its options (in command-line form, then
// one by one).
inline constexpr size_t kRunsShownColumns = 18;  // the `|`-separated form stops at the options
// Only run `only` when it is not 0 (throws UsageError when there is no such run).
Listing RunsListing(Backend& backend, int64_t only = 0);
// Throws UsageError when the register has no run `runId`.
void RequireRun(Backend& backend, int64_t runId);
// Run `runId`'s trace log, a row a line, read from `backend` as the listing
// is written (throws UsageError for no such run).
Listing TraceListing(Backend& backend, int64_t runId);

}  // namespace frtgn
