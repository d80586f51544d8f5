// What an approval checks before its COMMIT: that the real run is about to
// write the novelties that were reviewed, row for row (employee, concept,
// dates, hours, value, operation; the numbering may differ).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frtgn {
class Backend;
}

namespace frtgn::web {

// The differences between the recorded novelties (RNV) of run `reviewed`
// and those of run `current`, as lines for the page (at most `shown` and a
// count of the rest); empty when they are the same.
std::vector<std::string> CompareRunNovelties(Backend& backend, int64_t reviewed, int64_t current, size_t shown = 200);

}  // namespace frtgn::web
