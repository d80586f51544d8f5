// The register's run statuses and their stored texts, one row each.
#include "app/run_status.h"

#include "external/payroll_library.h"

namespace frtgn {

namespace {
// Ties each run status to its text in one table that both lookups scan, so writing and reading
// back use the same words. A new status needs a row here and a decision in KeepsTotals.
struct StatusRow {
    RunStatus status;
    std::string_view text;
};
constexpr StatusRow kStatuses[] = {
    {RunStatus::Running, "running"}, {RunStatus::Completed, "completed"}, {RunStatus::Cancelled, "cancelled"},
    {RunStatus::DryRun, "dry run"},  {RunStatus::Stopped, "stopped"},     {RunStatus::Failed, "failed"},
    {RunStatus::Refused, "refused"}, {RunStatus::Undone, "undone"},       {RunStatus::Interrupted, "interrupted"},
};
}  // namespace

std::string_view StatusText(RunStatus status) {
    for (const StatusRow& r : kStatuses)
        if (r.status == status) return r.text;
    // Reached only by a status without a row in the table.
    return {};
}

std::string StatusLiteral(RunStatus status) { return PayrollLibrary::FNSQLFMT(StatusText(status)); }

std::optional<RunStatus> StatusOf(std::string_view text) {
    for (const StatusRow& r : kStatuses)
        if (r.text == text) return r.status;
    return std::nullopt;
}

// The default answers true, so Running, Undone and Interrupted count as keeping totals, as would a
// new status not listed here.
bool KeepsTotals(RunStatus status) {
    switch (status) {
        case RunStatus::Stopped:
        case RunStatus::Failed:
        case RunStatus::Refused: return false;
        default: return true;
    }
}

}  // namespace frtgn
