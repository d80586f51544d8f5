// The users admins manage.
#include "backend/backend.h"
#include "app/run_types.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

void route::ListUsers(Exchange& x) {
    json out = json::array();
    auto db = x.s.db.Borrow();
    for (const auto& u : web::ListUsers(*db))
        out.push_back({{"user", u.name}, {"role", RoleName(u.role)}, {"created", u.created}});
    SendJson(x.res, 200, out);
}

void route::AddUser(Exchange& x) {
    json body = JsonBody(x.req);
    auto role = ParseRole(TextField(body, "role"));
    if (!role) throw UsageError(_("the role must be analyst, approver or admin"));
    auto db = x.s.db.Borrow();
    web::AddUser(*db, TextField(body, "user"), *role, TextField(body, "password"));
    SendJson(x.res, 201, {{"user", TextField(body, "user")}, {"role", RoleName(*role)}});
}

void route::RemoveUser(Exchange& x) {
    const std::string name = x.req.matches[1];
    if (name == x.session->user) throw UsageError(_("you cannot remove your own user"));
    bool removed;
    {
        auto db = x.s.db.Borrow();
        removed = web::RemoveUser(*db, name);
    }
    if (!removed) return SendError(x.res, 404, Say(N_("There is no user {user}."), fmt::arg("user", name)));
    x.s.sessions.CloseUser(name);
    SendJson(x.res, 200, {{"removed", name}});
}

}  // namespace frtgn::web
