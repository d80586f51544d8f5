// The size of a run, as its progress is shown.
#include "app/run_progress.h"

#include <memory>
#include <vector>

#include "app/row_reader.h"
#include "app/run_review.h"
#include "backend/backend.h"
#include "platform/values.h"

namespace frtgn {

int64_t EmployeesOfRun(Backend& be, const RunRequest& r) {
    // Listed employees are counted as given, without a query: a code listed twice counts twice,
    // and one that does not exist still counts.
    if (!r.employees.empty()) return static_cast<int64_t>(r.employees.size());
    const std::optional<ProcessChoice> process = ProcessNamed(be, r.process);
    if (!process) return 0;
    std::optional<Cell> n;
    // A process with an occupation grouping is counted by its rows in OGR; otherwise the payroll
    // is matched against TIPO_NOM and CLASE_NOM joined, with the backend's own concatenation
    // operator.
    if (!process->occupationGrouping.empty()) {
        Cell p[] = {Cell::text(process->occupationGrouping), Cell::text(process->occupationValue)};
        n = FirstValue(be, "SELECT COUNT(*) FROM OGR WHERE AGRUPACION = ? AND DATO = ?", p);
    } else {
        Cell p[] = {Cell::text(process->payroll)};
        n = FirstValue(be, "SELECT COUNT(*) FROM EMP WHERE TIPO_NOM " + std::string(be.concatOperator()) + " CLASE_NOM = ?",
                       p);
    }
    return n ? n->asInteger() : 0;
}

}  // namespace frtgn
