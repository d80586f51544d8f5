// What the routes of the web host share: the options, the HTTP server, the
// request connections, the sessions, the sign-in limiter and the runs; and
// the helpers every route uses to answer and to guard itself.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "web/connections.h"
#include "web/db_pool.h"
#include "web/run_manager.h"
#include "web/serve_options.h"
#include "web/sessions.h"
#include "web/throttle.h"
#include "web/users.h"

namespace frtgn::web {

struct Exchange;  // one request in hand (routes.h)

struct ServiceState {
    explicit ServiceState(ServeOptions o);

    ServeOptions options;
    std::unique_ptr<httplib::Server> server;
    DbPool db;     // the payroll database
    DbPool store;  // the web host's own tables (host_store.h)
    SessionStore sessions;
    SignInThrottle throttle;
    ConnectionGate gate;
    // The progress streams open now, per session (its CSRF token names it).
    std::mutex streamsMutex;
    std::map<std::string, int> streams;
    RunManager runs;
    int port = 0;
    // Listen and Stop meet here: a stop asked for before the server runs its
    // loop must not be lost (the server's own stop does nothing then, and its
    // loop would wait for connections for ever).
    std::mutex listenMutex;
    bool listening = false, stopped = false;
    std::mutex explainMutex;  // one explain at a time: it traces a whole selection
    std::mutex reportMutex;   // one report at a time: a large run's takes memory

    // The totals per concept of each finished run (a run's recorded
    // novelties do not change once it has ended): the review reads its
    // counts from them instead of counting a million rows each page.
    std::mutex totalsMutex;
    std::map<int64_t, nlohmann::json> totals;

    // The server's own paths, longest first (HidePaths).
    std::vector<std::pair<std::string, std::string>> paths;
};

// ---- answers ----
void SendJson(httplib::Response& res, int status, const nlohmann::json& body);
void SendError(httplib::Response& res, int status, const std::string& message);
// A refusal in `language`, naming the page's controls: {error, field}.
void SendRefusal(httplib::Response& res, int status, const UsageError& e, Language language);
// The language a request is answered in: its Accept-Language, Spanish when unknown.
Language RequestLanguage(const httplib::Request& req);

// ---- request bodies (JSON objects); a malformed one is bad input ----
nlohmann::json JsonBody(const httplib::Request& req);
// Field `name` as text ("" when absent; a whole number as its digits).
std::string TextField(const nlohmann::json& body, const char* name);
bool FlagField(const nlohmann::json& body, const char* name);

// Parameter `name` as a whole number in [min, max], `fallback` when
// absent; a malformed one is bad input.
int64_t Number(const httplib::Request& req, const char* name, int64_t fallback, int64_t min, int64_t max);

// The register row of the run the path names; otherwise answers 404.
[[nodiscard]] std::optional<nlohmann::json> RunOf(ServiceState& s, const httplib::Request& req, httplib::Response& res);

// The process and paying period of a register row (RegisterEntry).
RunRequest RegisterRequest(const nlohmann::json& entry);

// ---- requests ----
// The session of the request's cookie when it is live, with its user's
// present role.
[[nodiscard]] std::optional<Session> FindSession(ServiceState& s, const httplib::Request& req);
// The client's address: the peer's, or behind the trusted proxy the one it
// names.
std::string ClientAddress(const ServiceState& s, const httplib::Request& req);
// True when the request came over TLS (to this service, or to the trusted
// proxy that says so).
bool SecureRequest(const ServiceState& s, const httplib::Request& req);
// "scheme://host" of this service as the request reached it.
std::string RequestOrigin(const ServiceState& s, const httplib::Request& req);
// True when the request's Host names this service (see --listen and
// --trusted-proxy).
bool HostIsOurs(const ServiceState& s, const httplib::Request& req);
bool ValidUtf8(const std::string& text);
// `text` with control characters, quotes and bytes that are not UTF-8 as
// %XX escapes: one log line stays one line.
std::string LogSafe(const std::string& text);
// `text` with the server's folders and database file left out: a page
// never learns where the service keeps its files.
std::string HidePaths(const ServiceState& s, std::string text);
// Adds a row to the audit log by the request's user (or `user`) from its
// client's address.
void AuditRequest(Exchange& x, const std::string& action, int64_t run = 0, const std::string& detail = "",
                  const std::string& user = "");
// Answers 500 "error del servidor" with an id, and logs the id with `detail`.
void SendServerError(const ServiceState& s, httplib::Response& res, const std::string& detail);

// The session cookie's name and the cookie header that opens or ends it.
inline constexpr const char* kSessionCookie = "frtgn_session";
std::string SessionCookie(const ServiceState& s, const httplib::Request& req, const std::string& token,
                          bool expire = false);
std::string CookieValue(const httplib::Request& req, const std::string& name);

// The number a route's path holds (a run or a job, `(\d{1,18})` in the
// route table): the guard has checked it is a whole number from 1 up
// before the handler runs, and answered 404 otherwise.
int64_t PathNumber(const httplib::Request& req);

// A whole number from a request (path part or parameter) within [min, max];
// nothing when it is not one.
[[nodiscard]] std::optional<int64_t> WholeNumber(const std::string& text, int64_t min, int64_t max);

}  // namespace frtgn::web
