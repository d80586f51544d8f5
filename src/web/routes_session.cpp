// Sign-in, sign-out and the signed-in user.
#include "backend/backend.h"
#include "app/run_types.h"
#include "web/page_texts.h"
#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

using nlohmann::json;

namespace {

// The signed-in user: its role's code and, for the page, its name in the
// request's language; the language chosen ("es", "en"; null: the browser's)
// and the one the request is answered in.
json MeJson(const Session& s) {
    return {{"user", s.user},
            {"role", RoleName(s.role)},
            {"roleName", RoleForPeople(s.role)},
            {"csrf", s.csrf},
            {"language", s.language ? json(LanguageCode(*s.language)) : json()},
            {"shownIn", LanguageCode(CurrentLanguage())}};
}

void OpenSession(Exchange& x, const User& user) {
    const std::string token = x.s.sessions.Open(user);
    x.res.set_header("Set-Cookie", SessionCookie(x.s, x.req, token));
    const Session session = *x.s.sessions.Find(token);
    LanguageScope language(session.language.value_or(CurrentLanguage()));
    SendJson(x.res, 200, MeJson(session));
}

void TooManyAttempts(Exchange& x, int wait) {
    x.res.set_header("Retry-After", std::to_string(wait));
    SendError(x.res, 429,
              Say(N_("Too many failed attempts: wait {seconds} seconds before trying again."), fmt::arg("seconds", wait)));
}

}  // namespace

void route::SignIn(Exchange& x) {
    auto& s = x.s;
    if (!HostIsOurs(s, x.req))
        return SendError(x.res, 403, _("The request names a host this service does not answer for."));
    json body = JsonBody(x.req);
    const std::string user = TextField(body, "user"), password = TextField(body, "password");
    int wait = 0;
    auto turn = s.throttle.Take(user, x.client, wait);
    if (!turn) {
        bool known = false;
        {
            auto store = s.store.Borrow();
            known = UserExists(*store, user);
        }
        AuditRequest(x, "sign-in throttled", 0, "retry after " + std::to_string(wait) + " s", known ? user : "?");
        return TooManyAttempts(x, wait);
    }
    std::optional<User> found;
    bool known = false;
    {
        auto store = s.store.Borrow();
        found = Authenticate(*store, user, password);
        known = found || UserExists(*store, user);
    }
    if (!found) {
        s.throttle.Failed(*turn);
        turn.reset();
        // a name that is no user's is not kept: it may be a password typed in the user field
        AuditRequest(x, "sign-in failed", 0, known ? "" : "unknown user", known ? user : "?");
        SendError(x.res, 401, _("Wrong user or password."));
        return;
    }
    s.throttle.Succeeded(*turn);
    turn.reset();
    AuditRequest(x, "sign-in", 0, "", found->name);
    OpenSession(x, *found);
}

// Changes the signed-in user's own password, given the present one: every
// other session of the user ends, this one goes on under a new token.
// The present password is checked under the sign-in throttle, as a sign-in.
void route::ChangeOwnPassword(Exchange& x) {
    json body = JsonBody(x.req);
    const std::string old = TextField(body, "old"), password = TextField(body, "password");
    int wait = 0;
    auto turn = x.s.throttle.Take(x.session->user, x.client, wait);
    if (!turn) return TooManyAttempts(x, wait);
    auto store = x.s.store.Borrow();
    if (!Authenticate(*store, x.session->user, old)) {
        x.s.throttle.Failed(*turn);
        return SendError(x.res, 403, _("The present password is not that one."));
    }
    x.s.throttle.Succeeded(*turn);
    turn.reset();
    SetPassword(*store, x.session->user, password);
    AuditRequest(x, "user password", 0, "own password changed");
    auto user = Authenticate(*store, x.session->user, password);
    OpenSession(x, *user);
}

// The signed-in user's language for the pages: "es", "en", or "" for the
// browser's. Its sessions go on; the answer is in the new language.
void route::ChangeOwnLanguage(Exchange& x) {
    const std::string code = TextField(JsonBody(x.req), "language");
    const std::optional<Language> language = StoredLanguage(code);
    if (!language && !code.empty())
        throw UsageError(Say(N_("the language must be es, en or empty (the browser's), got '{value}'"),
                             fmt::arg("value", LogSafe(code.substr(0, 20)))));
    {
        auto store = x.s.store.Borrow();
        SetUserLanguage(*store, x.session->user, language);
    }
    x.session->language = language;
    LanguageScope shown(language.value_or(RequestLanguage(x.req)));
    SendJson(x.res, 200, MeJson(*x.session));
}

void route::SignOut(Exchange& x) {
    x.s.sessions.Close(CookieValue(x.req, kSessionCookie));
    AuditRequest(x, "sign-out");
    x.res.set_header("Set-Cookie", SessionCookie(x.s, x.req, "", true));
    SendJson(x.res, 200, {{"signedOut", true}});
}

// The pages' texts in the request's language (the signed-in user's, else the browser's).
void route::PageTexts(Exchange& x) { SendJson(x.res, 200, web::PageTexts()); }

void route::Me(Exchange& x) { SendJson(x.res, 200, MeJson(*x.session)); }

// Whether a session is live: a page asks at every load, so without one the
// answer is {user: null}, not the 401 of /api/me (an error in the browser's
// console at every load).
void route::Session(Exchange& x) {
    const auto session = FindSession(x.s, x.req);
    SendJson(x.res, 200, session ? MeJson(*session) : json{{"user", nullptr}});
}

}  // namespace frtgn::web
