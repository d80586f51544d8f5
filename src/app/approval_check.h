// What an approval checks before its COMMIT: that the real run is about to
// write the novelties that were reviewed, row for row (employee, concept,
// dates, hours, value, operation; the numbering may differ).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frtgn {

class Backend;
struct NvnRecord;

// The differences between the recorded novelties (RNV) of run `reviewed`
// and those of run `current`, as lines for people in the current language
// (at most `shown` and a count of the rest); empty when they are the same.
std::vector<std::string> CompareRunNovelties(Backend& backend, int64_t reviewed, int64_t current, size_t shown = 200);

// The novelties a run writes, taken as it writes them (RunHooks::
// noveltyWritten), so that an approval need not read them back: Differences
// reads only the reviewed run's, and reads both as CompareRunNovelties does
// only when they are not the same.
class WrittenNovelties {
public:
    void Add(const NvnRecord& novelty);
    std::vector<std::string> Differences(Backend& backend, int64_t reviewed, int64_t current, size_t shown = 200);

private:
    std::vector<uint64_t> digests_;
};

}  // namespace frtgn
