// What the host checks before a run writes anything: the paying period is
// a period of the paying payroll, the paying payroll is the process's own,
// the process's origin has not paid this payroll in another period, and the
// run parameters are in range. Each refusal names what it found (exit 2).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "app/run_types.h"

namespace frtgn {

class Backend;
class DataLibrary;

// Throws UsageError; `db` holds the process record in its PRT buffer.
void CheckPayingPeriod(DataLibrary& db, const RunRequest& request);

// The novelties an --append run adds to: the highest consecutive number of
// the period and origin, and each employee and concept (clipped) that has
// a novelty there.
struct NoveltiesThere {
    int32_t highest = 0;
    std::set<std::pair<std::string, std::string>> paid;
};
NoveltiesThere ReadNoveltiesThere(Backend& be, const RunRequest& request, const std::string& origin);

}  // namespace frtgn
