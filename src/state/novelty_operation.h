// The operation code of a novelty that the procedure gives meaning to.
#pragma once

#include <string_view>

namespace frtgn {

// A novelty of an accumulator concept: it carries its value to the
// accumulator's period and the report leaves it out of its details (NVN and
// RNV OPERACION, the concept line's operation).
inline constexpr std::string_view kAccumulatorOperation = "5";
// An additional novelty ("Frt:NvAdicional" S).
inline constexpr std::string_view kAdditionalOperation = "2";
// A novelty of attendance hours valued at the hourly salary.
inline constexpr std::string_view kHourlyOperation = "4";

}  // namespace frtgn
