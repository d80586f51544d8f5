// Rows of the audit log, added and read.
#include "web/audit.h"

#include <pwd.h>
#include <unistd.h>

#include "app/run_register.h"
#include "backend/backend.h"

namespace frtgn::web {

void Audit(Backend& store, AuditEntry e) {
    static const std::vector<std::string> cols{"MOMENTO",   "USUARIO",   "DIRECCION", "ACCION",
                                               "EJECUCION", "REVISADA", "DETALLE"};
    Cell vals[] = {Cell::text(LocalTime()),
                   Cell::text(e.user.substr(0, 64)),
                   Cell::text(e.address.substr(0, 64)),
                   Cell::text(e.action.substr(0, 20)),
                   e.run ? Cell::integer(e.run) : Cell::null(),
                   e.reviewed ? Cell::integer(e.reviewed) : Cell::null(),
                   Cell::text(e.detail.substr(0, 500))};
    store.insert("AUD", cols, vals);
}

std::vector<AuditEntry> AuditRows(Backend& store, int64_t limit, int64_t offset) {
    Cell p[] = {Cell::integer(limit), Cell::integer(offset)};
    auto c = store.query(
        "SELECT ID, MOMENTO, USUARIO, DIRECCION, ACCION, EJECUCION, REVISADA, DETALLE FROM AUD ORDER BY ID DESC "
        "LIMIT ? OFFSET ?",
        p);
    std::vector<AuditEntry> out;
    std::vector<Cell> row;
    while (c->next(row))
        out.push_back({row[0].asInteger(), row[1].asText(), row[2].asText(), row[3].asText(), row[4].asText(),
                       row[5].isNull() ? 0 : row[5].asInteger(), row[6].isNull() ? 0 : row[6].asInteger(),
                       row[7].asText()});
    return out;
}

std::string CommandUser() {
    const passwd* pw = getpwuid(geteuid());
    return "cli:" + std::string(pw && pw->pw_name ? pw->pw_name : std::to_string(geteuid()));
}

}  // namespace frtgn::web
