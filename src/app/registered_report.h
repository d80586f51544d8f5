// The report "Novedades de Retroactividad" of a run made again from what the
// register holds: the header from the run's row, its process and paying
// periods, a detail per novelty it recorded (RNV) with the figures of the
// line that produced it, the accumulator novelties left out as the run's own
// report leaves them out. The layout is the output layer's (RetroReport).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "output/retro_report.h"

namespace frtgn {

class Backend;

// The header of run `runId`'s report; nullopt when the register has no such run.
std::optional<ReportHeaderData> RegisteredReportHeader(Backend& backend, int64_t runId);
// Its details in number order: the employee's code and name as the report
// prints them, and the line.
using ReportDetailSink =
    std::function<void(const std::string& employee, const std::string& name, const ReportDetailData& line)>;
void ForEachRegisteredReportDetail(Backend& backend, int64_t runId, const ReportDetailSink& detail);
// Writes the PDF of run `runId` to `path`; false when there is no such run.
// `company` names the company on the report (the web run's "Empresa del
// informe"); empty, the database's company setting.
bool WriteRegisteredReport(Backend& backend, int64_t runId, const std::string& path, const std::string& company = "");

}  // namespace frtgn
