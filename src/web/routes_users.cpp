// The users admins manage, and the audit log.
#include "backend/backend.h"
#include "app/run_types.h"
#include "web/audit.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

// Lists and changes the users kept in a store borrowed from x.s.store, and pages through the audit
// rows. A change goes in a fixed order: read and check the fields, change the store, record the
// audit entry, answer. A UsageError thrown on the way skips the steps after it, so an entry for a
// change is recorded only once the store call has returned.
void route::ListUsers(Exchange& x) {
    json out = json::array();
    auto store = x.s.store.Borrow();
    for (const auto& u : web::ListUsers(*store))
        out.push_back({{"user", u.name},
                        {"role", RoleName(u.role)},
                        {"roleName", RoleForPeople(u.role)},
                        {"created", u.created}});
    SendJson(x.res, 200, out);
}

namespace {

Role RoleField(const json& body) {
    // Text that ParseRole does not take ends the request here, before either caller has borrowed
    // the store.
    auto role = ParseRole(TextField(body, "role"));
    if (!role) throw UsageError(_("the role must be analyst, approver or admin"));
    return *role;
}

}  // namespace

void route::AddUser(Exchange& x) {
    json body = JsonBody(x.req);
    const Role role = RoleField(body);
    const std::string name = TextField(body, "user");
    auto store = x.s.store.Borrow();
    web::AddUser(*store, name, role, TextField(body, "password"));
    // The detail holds the name and role; the password is left out.
    AuditRequest(x, "user add", 0, name + " (" + RoleName(role) + ")");
    SendJson(x.res, 201, {{"user", name}, {"role", RoleName(role)}});
}

void route::RemoveUser(Exchange& x) {
    const std::string name = x.req.matches[1];
    if (name == x.session->user) throw UsageError(_("you cannot remove your own user"));
    bool removed;
    {
        auto store = x.s.store.Borrow();
        removed = web::RemoveUser(*store, name);
    }
    // Removing a name the store does not have answers 404 and leaves no audit entry.
    if (!removed) return SendError(x.res, 404, Say(N_("There is no user {user}."), fmt::arg("user", name)));
    AuditRequest(x, "user remove", 0, name);
    SendJson(x.res, 200, {{"removed", name}});
}

void route::ChangeRole(Exchange& x) {
    const std::string name = x.req.matches[1];
    const Role role = RoleField(JsonBody(x.req));
    if (name == x.session->user) throw UsageError(_("you cannot change your own role"));
    {
        auto store = x.s.store.Borrow();
        // No result is looked at here: unless this call throws, the audit entry and the 200
        // follow.
        web::ChangeRole(*store, name, role);
    }
    AuditRequest(x, "user role", 0, name + " -> " + RoleName(role));
    SendJson(x.res, 200, {{"user", name}, {"role", RoleName(role)}});
}

// An admin sets another user's password (a forgotten one): the user's
// sessions end.
void route::ResetPassword(Exchange& x) {
    const std::string name = x.req.matches[1];
    json body = JsonBody(x.req);
    {
        auto store = x.s.store.Borrow();
        SetPassword(*store, name, TextField(body, "password"));
    }
    AuditRequest(x, "user password", 0, name + ": reset");
    SendJson(x.res, 200, {{"user", name}});
}

void route::AuditLog(Exchange& x) {
    // Values out of range are refused by Number, not clamped: limit=1001 throws. With offset at
    // most INT64_MAX / 2, offset + limit still fits in int64_t.
    const int64_t limit = Number(x.req, "limit", 200, 1, 1000), offset = Number(x.req, "offset", 0, 0, INT64_MAX / 2);
    json out = json::array();
    auto store = x.s.store.Borrow();
    // A run or reviewed of 0 goes out as null; the user changes above pass 0 because they concern
    // no run.
    for (const AuditEntry& e : AuditRows(*store, limit, offset))
        out.push_back({{"id", e.id},
                       {"when", e.when},
                       {"user", e.user},
                       {"address", e.address},
                       {"action", e.action},
                       {"actionForPeople", AuditActionForPeople(e.action)},
                       {"run", e.run ? json(e.run) : json()},
                       {"reviewed", e.reviewed ? json(e.reviewed) : json()},
                       {"detail", e.detail},
                       {"detailForPeople", AuditDetailForPeople(e)}});
    SendJson(x.res, 200, out);
}

}  // namespace frtgn::web
