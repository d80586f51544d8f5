// The route table and the guard every request passes: its parameters
// (only those the route takes, each valid UTF-8), then for a state-changing
// route a JSON body from a page of this very site, then the session, the
// role and the CSRF token.
#include "web/routes.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "backend/backend.h"
#include "web/service_state.h"

namespace frtgn::web {

namespace {

constexpr std::optional<Role> kAnybody = std::nullopt;
constexpr Role kAnalyst = Role::Analyst, kApprover = Role::Approver, kAdmin = Role::Admin;
constexpr bool kChanges = true, kReads = false;
constexpr Method GET = Method::Get, POST = Method::Post, DELETE = Method::Delete;

// clang-format off
const std::array kRoutes{
//  method  path                                    role      state     parameters                                   handler
    Route{GET,    "/",                                   kAnybody,  kReads,   "",                                          route::Index},
    Route{GET,    R"(/assets/([A-Za-z0-9_.-]{1,64}))",   kAnybody,  kReads,   "",                                          route::AssetFile},
    Route{GET,    "/api/texts",                          kAnybody,  kReads,   "",                                          route::PageTexts},
    Route{POST,   "/api/signin",                         kAnybody,  kChanges, "",                                          route::SignIn},
    Route{POST,   "/api/signout",                        kAnalyst,  kChanges, "",                                          route::SignOut},
    Route{GET,    "/api/me",                             kAnalyst,  kReads,   "",                                          route::Me},
    Route{GET,    "/api/session",                        kAnybody,  kReads,   "",                                          route::Session},
    Route{POST,   "/api/me/password",                    kAnalyst,  kChanges, "",                                          route::ChangeOwnPassword},
    Route{POST,   "/api/me/language",                    kAnalyst,  kChanges, "",                                          route::ChangeOwnLanguage},
    Route{GET,    "/api/processes",                      kAnalyst,  kReads,   "",                                          route::Processes},
    Route{GET,    "/api/periods",                        kAnalyst,  kReads,   "process",                                   route::PayingPeriods},
    Route{POST,   "/api/runs",                           kAnalyst,  kChanges, "",                                          route::StartRun},
    Route{GET,    "/api/jobs",                           kAnalyst,  kReads,   "",                                          route::Jobs},
    Route{GET,    R"(/api/jobs/(\d{1,18}))",             kAnalyst,  kReads,   "",                                          route::Job},
    Route{GET,    R"(/api/jobs/(\d{1,18})/events)",      kAnalyst,  kReads,   "",                                          route::JobEvents},
    Route{POST,   R"(/api/jobs/(\d{1,18})/stop)",        kAnalyst,  kChanges, "",                                          route::StopJob},
    Route{GET,    "/api/register",                       kAnalyst,  kReads,   "limit offset explains",                     route::Register},
    Route{GET,    R"(/api/runs/(\d{1,18}))",             kAnalyst,  kReads,   "",                                          route::RunEntry},
    Route{GET,    R"(/api/runs/(\d{1,18})/novelties)",   kAnalyst,  kReads,   "page size sort dir q concept operation",    route::Novelties},
    Route{GET,    R"(/api/runs/(\d{1,18})/totals)",      kAnalyst,  kReads,   "",                                          route::Totals},
    Route{GET,    R"(/api/runs/(\d{1,18})/trace)",       kAnalyst,  kReads,   "offset limit",                              route::Trace},
    Route{GET,    R"(/api/runs/(\d{1,18})/explain)",     kAnalyst,  kReads,   "employee",                                  route::Explain},
    Route{GET,    R"(/api/runs/(\d{1,18})/compare)",     kAnalyst,  kReads,   "with",                                      route::Compare},
    Route{GET,    R"(/api/runs/(\d{1,18})/novelties\.csv)", kAnalyst, kReads, "q concept operation spreadsheet",         route::NoveltiesCsv},
    Route{GET,    R"(/api/runs/(\d{1,18})/text)",        kAnalyst,  kReads,   "",                                          route::TextFile},
    Route{GET,    R"(/api/runs/(\d{1,18})/report\.pdf)", kAnalyst,  kReads,   "",                                          route::ReportPdf},
    Route{POST,   R"(/api/runs/(\d{1,18})/approve)",     kApprover, kChanges, "",                                          route::ApproveRun},
    Route{POST,   R"(/api/runs/(\d{1,18})/undo)",        kApprover, kChanges, "",                                          route::UndoRun},
    Route{GET,    "/api/users",                          kAdmin,    kReads,   "",                                          route::ListUsers},
    Route{POST,   "/api/users",                          kAdmin,    kChanges, "",                                          route::AddUser},
    Route{DELETE, R"(/api/users/([A-Za-z0-9._-]{1,20}))", kAdmin,   kChanges, "",                                          route::RemoveUser},
    Route{POST,   R"(/api/users/([A-Za-z0-9._-]{1,20})/role)", kAdmin, kChanges, "",                                        route::ChangeRole},
    Route{POST,   R"(/api/users/([A-Za-z0-9._-]{1,20})/password)", kAdmin, kChanges, "",                                    route::ResetPassword},
    Route{GET,    "/api/audit",                          kApprover, kReads,   "limit offset",                              route::AuditLog},
};
// clang-format on

bool TakesParameter(const Route& r, const std::string& name) {
    std::istringstream names(r.params);
    for (std::string n; names >> n;)
        if (n == name) return true;
    return false;
}

// Every query parameter is one the route takes, given once, and valid
// UTF-8: a filter the route would not apply is refused, never dropped.
void CheckParameters(const Route& r, const httplib::Request& req) {
    for (const auto& [name, value] : req.params) {
        if (!ValidUtf8(name)) throw UsageError(_("a parameter's name is not valid UTF-8"));
        if (!TakesParameter(r, name))
            throw UsageError(Say(N_("parameter '{parameter}' is not one this route takes"), fmt::arg("parameter", LogSafe(name))));
        if (!ValidUtf8(value)) throw UsageError(Say(N_("parameter '{parameter}' is not valid UTF-8"), fmt::arg("parameter", LogSafe(name))));
        if (req.params.count(name) > 1)
            throw UsageError(Say(N_("parameter '{parameter}' is given more than once"), fmt::arg("parameter", LogSafe(name))));
    }
}

// A state-changing request: a JSON body (a form of another site cannot
// send one without the browser asking first) sent by a page of this site.
bool FromThisSite(const ServiceState& s, const httplib::Request& req, httplib::Response& res) {
    const std::string type = req.get_header_value("Content-Type");
    if (type.substr(0, type.find(';')) != "application/json") {
        SendError(res, 415, _("Requests that change data are sent as JSON (Content-Type: application/json)."));
        return false;
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    const std::string origin = req.get_header_value("Origin");
    const bool sameSite = site.empty() ? !origin.empty() && origin == RequestOrigin(s, req) : site == "same-origin";
    if (!sameSite || (!origin.empty() && origin != RequestOrigin(s, req))) {
        SendError(res, 403, _("The request does not come from a page of this site."));
        return false;
    }
    return true;
}

// A route whose path holds a run's or a job's number.
bool NumberedPath(const Route& r) { return std::string_view(r.path).find(R"((\d{1,18}))") != std::string_view::npos; }

std::optional<int64_t> PathNumberOf(const httplib::Request& req) {
    if (req.matches.size() < 2) return std::nullopt;
    return WholeNumber(req.matches[1], 1, INT64_MAX);
}

}  // namespace

int64_t PathNumber(const httplib::Request& req) {
    auto n = PathNumberOf(req);
    if (!n) throw std::logic_error("a numbered route's handler ran without its number");
    return *n;
}

namespace {

void Answer(Exchange& x, const Route& r, std::optional<Session> session);

// The guard and the handler of one request.
// The request's language is decided here once its user is known: the
// signed-in user's choice, else the browser's (what is refused before, a bad
// parameter or a request from another site, is said in the browser's).
void Guarded(ServiceState& s, const Route& r, const httplib::Request& req, httplib::Response& res) {
    Exchange x{s, req, res, std::nullopt, ClientAddress(s, req)};
    std::optional<Session> session;
    if (r.role || !CookieValue(req, kSessionCookie).empty()) session = FindSession(s, req);
    LanguageScope language(session && session->language ? *session->language : CurrentLanguage());
    try {
        Answer(x, r, std::move(session));
    } catch (const UsageError& e) {
        SendRefusal(res, 400, e, CurrentLanguage());
    }
}

void Answer(Exchange& x, const Route& r, std::optional<Session> session) {
    const httplib::Request& req = x.req;
    httplib::Response& res = x.res;
    if (r.role) {
        x.session = std::move(session);
        if (!x.session) return SendError(res, 401, _("Sign in."));
        if (!Allows(x.session->role, *r.role))
            return SendError(res, 403,
                             Say(N_("Your role does not allow this (it takes the role of {role})."),
                                 fmt::arg("role", RoleForPeople(*r.role))));
        if (r.changesState && !SameToken(req.get_header_value("X-CSRF-Token"), x.session->csrf))
            return SendError(res, 403, _("The session's CSRF token is missing or does not match: reload the page."));
    }
    if (NumberedPath(r) && !PathNumberOf(req)) {
        const std::string shown = LogSafe(std::string(req.matches[1]).substr(0, 20));
        return SendError(res, 404, Say(N_("There is no run {run}."), fmt::arg("run", shown)));
    }
    r.handler(x);
}

void Serve(ServiceState& s, const Route& r, const httplib::Request& req, httplib::Response& res) {
    LanguageScope language(RequestLanguage(req));
    // a form's body is parsed as parameters too: it is refused before them
    if (r.changesState && !FromThisSite(s, req, res)) return;
    CheckParameters(r, req);
    const httplib::Response before = res;
    try {
        Guarded(s, r, req, res);
    } catch (const ConnectionError&) {
        // the database server dropped a connection in the middle of the
        // request (a pooled one it had dropped before is found when it is
        // lent, DbPool::Borrow): the idle ones are likely gone too. A read
        // is tried once more on new connections; a change is not, since it
        // may have been done (its commit may have reached the server): its
        // answer is a server error, and the page shows what is there.
        s.db.DropIdle();
        s.store.DropIdle();
        if (r.method != Method::Get) throw;
        res = before;
        Guarded(s, r, req, res);
    }
}

}  // namespace

std::span<const Route> Routes() { return kRoutes; }

void InstallRoutes(ServiceState& s) {
    for (const Route& r : kRoutes) {
        auto handler = [&s, &r](const httplib::Request& req, httplib::Response& res) { Serve(s, r, req, res); };
        switch (r.method) {
            case Method::Get: s.server->Get(r.path, handler); break;
            case Method::Post: s.server->Post(r.path, handler); break;
            case Method::Delete: s.server->Delete(r.path, handler); break;
        }
    }
}

}  // namespace frtgn::web
