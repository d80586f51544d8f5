// The report "Novedades de Retroactividad" of a run, as a PDF, laid out from
// the novelties the run recorded in the register (RNV) with the figures of
// the lines that produced them: one detail per novelty, the accumulator
// novelties (operation 5) left out as the printed report leaves them out.
#pragma once

#include <cstdint>
#include <string>

namespace frtgn {
class Backend;
}

namespace frtgn::web {

// Writes the PDF of run `runId` to `path`; false when the register has no
// such run.
bool WriteRunReport(Backend& backend, int64_t runId, const std::string& path);

}  // namespace frtgn::web
