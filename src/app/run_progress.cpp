// The size of a run, as its progress is shown.
#include "app/run_progress.h"

#include <memory>
#include <vector>

#include "backend/backend.h"
#include "platform/values.h"

namespace frtgn {

int64_t EmployeesOfRun(Backend& be, const RunRequest& r) {
    if (!r.employees.empty()) return static_cast<int64_t>(r.employees.size());
    Cell key[] = {Cell::text(r.process)};
    std::vector<Cell> row;
    auto c = be.query("SELECT NOMINA, AGRUP_OCUP, VALOR_OCUP FROM PRT WHERE PROCESO = ?", key);
    if (!c->next(row)) return 0;
    const std::string nomina = Clip(row[0].asText()), grouping = Clip(row[1].asText()), value = Clip(row[2].asText());
    c.reset();
    std::unique_ptr<Cursor> n;
    if (!grouping.empty()) {
        Cell p[] = {Cell::text(grouping), Cell::text(value)};
        n = be.query("SELECT COUNT(*) FROM OGR WHERE AGRUPACION = ? AND DATO = ?", p);
    } else {
        Cell p[] = {Cell::text(nomina)};
        n = be.query("SELECT COUNT(*) FROM EMP WHERE TIPO_NOM " + std::string(be.concatOperator()) + " CLASE_NOM = ?",
                     p);
    }
    return n->next(row) ? row[0].asInteger() : 0;
}

}  // namespace frtgn
