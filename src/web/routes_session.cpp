// Sign-in, sign-out, the signed-in user, and the users admins manage.
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

json Me(const Session& s) { return {{"user", s.user}, {"role", RoleName(s.role)}, {"csrf", s.csrf}}; }

}  // namespace

void AddSignInRoutes(WebService::State& s) {
    s.server->Post("/api/signin", [&s](const httplib::Request& req, httplib::Response& res) {
        json body = JsonBody(req);
        const std::string user = TextField(body, "user"), password = TextField(body, "password");
        const std::string userKey = "user:" + user.substr(0, 64), addressKey = "address:" + req.remote_addr;
        if (int wait = std::max(s.userLimiter.Wait(userKey), s.addressLimiter.Wait(addressKey)); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            SendError(res, 429,
                      "Demasiados intentos fallidos: espere " + std::to_string(wait) +
                          " segundos antes de volver a intentarlo.");
            return;
        }
        std::optional<User> found;
        {
            auto db = s.db.Borrow();
            found = Authenticate(*db, user, password);
        }
        if (!found) {
            s.userLimiter.Failed(userKey);
            s.addressLimiter.Failed(addressKey);
            SendError(res, 401, "Usuario o contraseña incorrectos.");
            return;
        }
        s.userLimiter.Succeeded(userKey);
        const std::string token = s.sessions.Open(*found);
        res.set_header("Set-Cookie", SessionCookie(s, token));
        SendJson(res, 200, Me(*s.sessions.Find(token)));
    });
    Post(s, "/api/signout", {}, [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
        s.sessions.Close(CookieValue(req, kSessionCookie));
        res.set_header("Set-Cookie", SessionCookie(s, "", true));
        SendJson(res, 200, {{"signedOut", true}});
    });
    Get(s, "/api/me", {}, [](const httplib::Request&, httplib::Response& res, const Session& session) {
        SendJson(res, 200, Me(session));
    });
}

void AddUserRoutes(WebService::State& s) {
    const Access admin{Role::Admin};
    Get(s, "/api/users", admin, [&s](const httplib::Request&, httplib::Response& res, const Session&) {
        json out = json::array();
        auto db = s.db.Borrow();
        for (const auto& u : ListUsers(*db))
            out.push_back({{"user", u.name}, {"role", RoleName(u.role)}, {"created", u.created}});
        SendJson(res, 200, out);
    });
    Post(s, "/api/users", admin, [&s](const httplib::Request& req, httplib::Response& res, const Session&) {
        json body = JsonBody(req);
        auto role = ParseRole(TextField(body, "role"));
        if (!role) throw UsageError("el rol debe ser analyst, approver o admin");
        auto db = s.db.Borrow();
        AddUser(*db, TextField(body, "user"), *role, TextField(body, "password"));
        SendJson(res, 201, {{"user", TextField(body, "user")}, {"role", RoleName(*role)}});
    });
    Delete(s, R"(/api/users/([A-Za-z0-9._-]{1,20}))", admin,
           [&s](const httplib::Request& req, httplib::Response& res, const Session& session) {
               const std::string name = req.matches[1];
               if (name == session.user) throw UsageError("no puede eliminar su propio usuario");
               bool removed;
               {
                   auto db = s.db.Borrow();
                   removed = RemoveUser(*db, name);
               }
               if (!removed) return SendError(res, 404, "No existe el usuario " + name + ".");
               s.sessions.CloseUser(name);
               SendJson(res, 200, {{"removed", name}});
           });
}

}  // namespace frtgn::web
