// Sign-in, sign-out and the signed-in user.
#include "backend/backend.h"
#include "app/run_types.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

json MeJson(const Session& s) { return {{"user", s.user}, {"role", RoleName(s.role)}, {"csrf", s.csrf}}; }

}  // namespace

void route::SignIn(Exchange& x) {
    auto& s = x.s;
    json body = JsonBody(x.req);
    const std::string user = TextField(body, "user"), password = TextField(body, "password");
    const std::string userKey = "user:" + user.substr(0, 64), addressKey = "address:" + x.client;
    if (int wait = std::max(s.userLimiter.Wait(userKey), s.addressLimiter.Wait(addressKey)); wait > 0) {
        x.res.set_header("Retry-After", std::to_string(wait));
        SendError(x.res, 429,
                  Say(N_("Too many failed attempts: wait {seconds} seconds before trying again."),
                      fmt::arg("seconds", wait)));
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
        SendError(x.res, 401, _("Wrong user or password."));
        return;
    }
    s.userLimiter.Succeeded(userKey);
    const std::string token = s.sessions.Open(*found);
    x.res.set_header("Set-Cookie", SessionCookie(s, token));
    SendJson(x.res, 200, MeJson(*s.sessions.Find(token)));
}

void route::SignOut(Exchange& x) {
    x.s.sessions.Close(CookieValue(x.req, kSessionCookie));
    x.res.set_header("Set-Cookie", SessionCookie(x.s, "", true));
    SendJson(x.res, 200, {{"signedOut", true}});
}

void route::Me(Exchange& x) { SendJson(x.res, 200, MeJson(*x.session)); }

}  // namespace frtgn::web
