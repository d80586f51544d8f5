// The web host's tables: made by init and demo (their statements are the
// backend's), opened by serve and the user and audit commands.
#include "web/host_store.h"

#include <filesystem>
#include <vector>

#include "app/row_reader.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/sessions.h"

namespace frtgn::web {

namespace {


// The store takes many short writes from several processes: each waits
// for another's lock a moment.
std::unique_ptr<Backend> OpenStore(const std::string& db, bool create) {
    auto be = openBackend(HostStoreTarget(db), !create);
    be->setLockWait(5000);
    return be;
}

}  // namespace

void CreateHostStore(const std::string& db, Backend& payroll) {
    auto be = OpenStore(db, true);
    be->createHostSchema();
    // users of an older database, kept in its own USR before the companion
    std::vector<Cell> row;
    if (HostStoreTarget(db) != db && payroll.hasTable("USR") && !be->query("SELECT 1 FROM USR")->next(row)) {
        auto c = payroll.query("SELECT USUARIO, ROL, CLAVE, CREADO FROM USR");
        const std::vector<std::string> cols{"USUARIO", "ROL", "CLAVE", "CREADO", "SELLO"};
        for (NamedRows user(*c); user.next();) {
            Cell vals[] = {user["USUARIO"], user["ROL"], user["CLAVE"], user["CREADO"], Cell::text(RandomToken(16))};
            be->insert("USR", cols, vals);
        }
    }
    Cell stamp[] = {Cell::text(RandomToken(16))};
    be->execute("UPDATE USR SET SELLO = ? WHERE SELLO IS NULL", stamp);
}

std::unique_ptr<Backend> OpenHostStore(const std::string& db) {
    const std::string target = HostStoreTarget(db);
    std::error_code ec;
    std::unique_ptr<Backend> be;
    if (!IsDatabaseFile(target) || std::filesystem::exists(target, ec)) be = OpenStore(db, false);
    if (!be || !be->hasTable("SES") || !be->hasTable("AUD") || !be->hasTable("USR"))
        throw UsageError("database '" + shownTarget(db) + "' has no tables of the web host (users, sessions, audit): run frtgn init --db " +
                         shownTarget(db));
    // a store made before the users chose their language gains the column
    try {
        be->query("SELECT IDIOMA FROM USR WHERE 1 = 0");
    } catch (const DatabaseError&) {
        be->createHostSchema();
    }
    return be;
}

}  // namespace frtgn::web
