// The web host's routes as one table: method, path, who may use it, whether
// it changes state, the query parameters it takes, and its handler. Every
// request passes the one guard the table's row asks for before its handler
// runs (routes.cpp), so a reviewer sees every route and its guard at once.
#pragma once

#include "web/review.h"

#include <httplib.h>

#include <optional>
#include <span>
#include <string>

#include "web/sessions.h"

namespace frtgn::web {

struct ServiceState;

// One request in hand: the service, the request and its answer, the
// session it came with (none on a public route) and the client's address.
struct Exchange {
    ServiceState& s;
    const httplib::Request& req;
    httplib::Response& res;
    std::optional<Session> session;
    std::string client;
};
using Handler = void (*)(Exchange&);

enum class Method { Get, Post, Delete };

struct Route {
    Method method;
    const char* path;           // a regular expression; groups are the path's numbers and names
    std::optional<Role> role;   // the least role; none: anybody, without a session
    bool changesState;          // JSON body, same origin, and with a session its CSRF token
    const char* params;         // the query parameters it takes, separated by spaces
    Handler handler;
};

std::span<const Route> Routes();
// Installs every route of the table on the service's HTTP server.
void InstallRoutes(ServiceState& s);

// The handlers, one named function each, in the files of their notion.
namespace route {
// pages (routes_pages.cpp)
void Index(Exchange& x);
void AssetFile(Exchange& x);
// sessions (routes_session.cpp)
void SignIn(Exchange& x);
void SignOut(Exchange& x);
void Me(Exchange& x);
void PageTexts(Exchange& x);
void Session(Exchange& x);
void ChangeOwnPassword(Exchange& x);
void ChangeOwnLanguage(Exchange& x);
// users and the audit log (routes_users.cpp)
void ListUsers(Exchange& x);
void AddUser(Exchange& x);
void RemoveUser(Exchange& x);
void ChangeRole(Exchange& x);
void ResetPassword(Exchange& x);
void AuditLog(Exchange& x);
// runs (routes_runs.cpp)
void Processes(Exchange& x);
void PayingPeriods(Exchange& x);
void StartRun(Exchange& x);
void Jobs(Exchange& x);
void Job(Exchange& x);
void JobEvents(Exchange& x);
void StopJob(Exchange& x);
void ApproveRun(Exchange& x);
void UndoRun(Exchange& x);
// review (routes_review.cpp)
void Register(Exchange& x);
void RunEntry(Exchange& x);
void Novelties(Exchange& x);
void Totals(Exchange& x);
void Compare(Exchange& x);
void Trace(Exchange& x);
void Explain(Exchange& x);
// downloads (routes_downloads.cpp)
void NoveltiesCsv(Exchange& x);
void TextFile(Exchange& x);
void ReportPdf(Exchange& x);
}  // namespace route

// The review's filters of a request (q, concept, operation), refused when too long.
void SetNoveltyFilter(const httplib::Request& req, NoveltyQuery& q);

}  // namespace frtgn::web
