// The sample company of `frtgn demo`, and synthetic companies of any size
// for benchmarks (deterministic for a seed).
#pragma once

#include <cstdint>
#include <string>

namespace frtgn {

class Backend;

struct DemoSummary {
    int employees = 0;
    std::string text;  // what was created, for the user
};

// Fills an initialised database that holds no employees; refuses one that
// does. `employees` 0 gives the sample company.
DemoSummary CreateDemo(Backend& backend, int employees, uint64_t seed);

}  // namespace frtgn
