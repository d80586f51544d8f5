// The web host's service: options, binding, TLS, response headers, the
// request log, and the guard every route passes through.
#include "web/server.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/run_options.h"
#include "app/run_request.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/routes.h"
#include "web/audit.h"
#include "web/connections.h"
#include "web/host_store.h"
#include "web/service_state.h"
#include "platform/language.h"

namespace frtgn::web {

namespace {

// An empty option means the current directory. A folder that is missing or not writable is refused
// here, during start-up, instead of when the first run needs it.
std::filesystem::path AppFolder(const std::string& appPath) {
    std::filesystem::path p = appPath.empty() ? std::filesystem::current_path() : std::filesystem::path(appPath);
    if (!std::filesystem::is_directory(p)) throw UsageError("--app-path '" + appPath + "' is not a folder");
    if (access(p.c_str(), W_OK) != 0) throw UsageError("--app-path '" + appPath + "' is not writable");
    return p;
}

void CheckDatabase(const std::string& db) {
    OpenDatabase(db, DatabaseUse::Write, {"PRT", "CPR", "EMP", "CPT", "NVN", "RUN", "RRU", "RNV"});
    OpenHostStore(db);
}

void CheckTlsFiles(const ServeOptions& o) {
    // The two differ only when exactly one was given; both empty means plain HTTP and passes.
    if (o.tlsCert.empty() != o.tlsKey.empty()) throw UsageError("--tls-cert and --tls-key go together");
    for (const auto& f : {o.tlsCert, o.tlsKey})
        if (!f.empty() && !std::filesystem::is_regular_file(f)) throw UsageError(Say(N_("TLS file '{file}' does not exist"), fmt::arg("file", f)));
}

std::unique_ptr<httplib::Server> MakeServer(ConnectionGate& gate, const ServeOptions& o) {
    auto s = MakeGuardedServer(gate, o.tlsCert, o.tlsKey);
    if (!s->is_valid())
        throw UsageError("the certificate '" + o.tlsCert + "' and key '" + o.tlsKey + "' could not be loaded");
    return s;
}

// requestTime sets two limits here, so raising it also lengthens how long an idle connection is
// kept.
ConnectionLimits LimitsOf(const ServeOptions& o) {
    ConnectionLimits l;
    l.perAddress = o.connectionsPerAddress;
    l.total = o.connections;
    l.request = o.requestTime;
    l.keepAlive = o.requestTime;
    l.exempt = o.trustedProxy;
    return l;
}

}  // namespace

// After the first initialiser `o` has been moved from, so the others read `options`, which
// therefore has to be declared before them.
ServiceState::ServiceState(ServeOptions o)
    : options(std::move(o)),
      db(options.db),
      store(HostStoreTarget(options.db)),
      sessions(store, options.idle, options.absolute),
      gate(LimitsOf(options)),
      runs(options.db, AppFolder(options.appPath)) {
    namespace fs = std::filesystem;
    // Keeps a path both as given and with its links resolved, since a message may hold either. A
    // form that could not be worked out is empty and is dropped; so is the root folder, which
    // would match every slash.
    auto add = [this](const fs::path& p, const char* shown) {
        std::error_code ec;
        for (const fs::path& q : {fs::absolute(p, ec), fs::weakly_canonical(p, ec)})
            if (q.is_absolute() && q.string().size() > 1) paths.emplace_back(q.string(), shown);
    };
    // Called on the run's own thread, where an exception that got out would end the process. A
    // failure to write the audit entry is therefore caught and only logged.
    runs.ended = [this](const Job& job) {
        const RunProgress p = job.Snapshot();
        AuditEntry e{0, "", job.user, job.address, job.reviewedRun ? "approval" : "dry run", p.runId, job.reviewedRun,
                     ""};
        e.detail = p.state == JobState::Refused ? "refused: " + p.error : !p.summary.empty() ? p.summary : p.error;
        try {
            auto be = store.Borrow();
            Audit(*be, e);
        } catch (const std::exception& error) {
            if (options.log) options.log("frtgn serve: error: the audit log did not take run " +
                                         std::to_string(p.runId) + ": " + LogSafe(error.what()));
        }
    };
    // a run's messages are made without the server's paths (its trace
    // lines are hidden where the trace page is made)
    runs.hidePaths = [this](const std::string& text) { return HidePaths(*this, text); };
    add(runs.appPath(), "[carpeta de la aplicación]");
    if (!options.db.empty() && IsDatabaseFile(options.db)) add(options.db, "[base de datos]");
    // Longest first, so that a database inside the application folder is replaced as a whole. With
    // the folder first, "/srv/app/pay.db" would lose "/srv/app" and leave the file's name in the
    // text.
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Only whole absolute paths are left out (a relative --db such as "nomina"
// is a word any text may hold), each place once, the search going on after
// what replaced it.
std::string HidePaths(const ServiceState& s, std::string text) {
    // Tells whether a path ends at this position and is not just the start of a longer name:
    // "/srv/app" is replaced in "/srv/app/runs" and in "/srv/app: denied", but not in "/srv/app2"
    // or "/srv/app-old".
    auto boundary = [&](size_t at) {
        if (at >= text.size()) return true;
        const unsigned char c = text[at];
        return !(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80) || c == '/';
    };
    for (const auto& [path, shown] : s.paths) {
        for (size_t at = 0; (at = text.find(path, at)) != std::string::npos;) {
            if (!boundary(at + path.size())) {
                at += path.size();
                continue;
            }
            text.replace(at, path.size(), shown);
            at += shown.size();
        }
    }
    return text;
}

void SendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // With the replace handler a byte that is not valid UTF-8 becomes the replacement character;
    // the default handler would throw while the answer is being made.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
    SendJson(res, status, {{"error", message}});
}

void SendRefusal(httplib::Response& res, int status, const UsageError& e, Language language) {
    SendJson(res, status, {{"error", e.Text(language, Naming::Controls)}, {"field", ControlKey(e.control())}});
}

Language RequestLanguage(const httplib::Request& req) {
    return LanguageFromAcceptLanguage(req.get_header_value("Accept-Language"));
}

nlohmann::json JsonBody(const httplib::Request& req) {
    // Parsing without exceptions yields a discarded value for malformed text, which is not an
    // object either, so bad syntax and a bare list or number get the same refusal.
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object()) throw UsageError(_("the request body must be a JSON object"));
    return body;
}

// An absent or null field is an empty text, and callers cannot tell the two apart. A whole number
// is accepted as its digits, 7 as "7"; 7.5, true, lists and objects are refused.
std::string TextField(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return "";
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (!it->is_string()) throw UsageError(Say(N_("field '{field}' must be text"), fmt::arg("field", name)));
    return it->get<std::string>();
}

bool FlagField(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return false;
    // The text "true" and the number 1 are refused too, not converted.
    if (!it->is_boolean())
        throw UsageError(Say(N_("field '{field}' must be true or false"), fmt::arg("field", name)));
    return it->get<bool>();
}

// The entry must hold every key read here with a text value: operator[] on a const object does not
// check that a key exists, and a value of another type throws.
RunRequest RegisterRequest(const nlohmann::json& entry) {
    RunRequest r;
    r.process = entry["process"];
    r.payrollType = entry["payrollType"];
    r.payrollClass = entry["payrollClass"];
    r.year = entry["year"];
    r.month = entry["month"];
    r.period = entry["period"];
    r.employees = ParseRunOptions(entry["options"].get<std::string>()).employees;
    return r;
}

std::optional<Session> FindSession(ServiceState& s, const httplib::Request& req) {
    return s.sessions.Find(CookieValue(req, kSessionCookie));
}

namespace {

bool FromTrustedProxy(const ServiceState& s, const httplib::Request& req) {
    // The addresses are compared as text, so the option must be spelled the way the connection
    // reports it. Without a configured proxy no request qualifies.
    return !s.options.trustedProxy.empty() && req.remote_addr == s.options.trustedProxy;
}

std::string Trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

}  // namespace

// Behind the trusted proxy, the address it put last in X-Forwarded-For (the
// one it saw: the earlier ones are the client's own word).
std::string ClientAddress(const ServiceState& s, const httplib::Request& req) {
    if (!FromTrustedProxy(s, req)) return req.remote_addr;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    // "a, b" gives " b" after the last comma and "b" once trimmed; with no comma the whole header
    // is taken. When nothing is left the connection's own address serves, and a long value is cut
    // to 64 characters.
    const std::string last = Trimmed(forwarded.substr(forwarded.rfind(',') == std::string::npos ? 0 : forwarded.rfind(',') + 1));
    return last.empty() ? req.remote_addr : last.substr(0, 64);
}

// True when this server speaks TLS itself or the proxy says the client's side did. From anyone
// else the header is ignored, as a client can write whatever it likes there.
bool SecureRequest(const ServiceState& s, const httplib::Request& req) {
    if (!s.options.tlsCert.empty()) return true;
    return FromTrustedProxy(s, req) && Trimmed(req.get_header_value("X-Forwarded-Proto")) == "https";
}

std::string RequestOrigin(const ServiceState& s, const httplib::Request& req) {
    // Behind a proxy that ends TLS this gives https although the connection here is plain, which
    // is the origin the browser sees.
    return std::string(SecureRequest(s, req) ? "https" : "http") + "://" + req.get_header_value("Host");
}

// The Host a browser names must be this service's (a page of another site
// whose name was made to point here, DNS rebinding, names its own): behind
// the trusted proxy the proxy's word; listening on every address, any name;
// otherwise the address listened on (for a loopback address, localhost and
// the loopback addresses too), with the port listened on.
bool HostIsOurs(const ServiceState& s, const httplib::Request& req) {
    auto Lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    if (FromTrustedProxy(s, req)) return true;
    const std::string& listen = s.options.host;
    if (listen.empty() || listen == "0.0.0.0" || listen == "::") return true;
    std::string host = Lower(req.get_header_value("Host")), port;
    const size_t colon = host.rfind(':');
    // The last colon starts a port only when no bracket closes after it: "[::1]:8080" has port
    // 8080, while in "[::1]" the colon belongs to the address and the port stays empty.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const int defaultPort = s.options.tlsCert.empty() ? 80 : 443;
    // Browsers leave the scheme's default port out of Host, so a missing port is accepted only
    // when the service listens on 80, or on 443 with TLS.
    if (port.empty() ? s.port != defaultPort : port != std::to_string(s.port)) return false;
    const bool loopback = listen == "localhost" || listen == "::1" || listen.rfind("127.", 0) == 0;
    return host == Lower(listen) || (loopback && (host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0));
}

bool ValidUtf8(const std::string& text) {
    // nlohmann's strict dump checks every sequence (overlong forms and
    // surrogates included)
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Escapes what could break or forge a log line: a newline becomes %0A, so one entry stays one
// line, and % itself becomes %25, so an escape can be told from the same characters in the input.
// Valid UTF-8 passes as it is; if any part is invalid, every byte from 0x80 up is escaped.
std::string LogSafe(const std::string& text) {
    std::string out;
    const bool utf8 = ValidUtf8(text);
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '%' || (!utf8 && c >= 0x80)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void AuditRequest(Exchange& x, const std::string& action, int64_t run, const std::string& detail,
                  const std::string& user) {
    AuditEntry e;
    // A name passed in wins over the session's, which lets a caller record a user where there is
    // no session. With neither, the entry has an empty user.
    e.user = !user.empty() ? user : x.session ? x.session->user : "";
    e.address = x.client;
    e.action = action;
    e.run = run;
    e.detail = detail;
    auto be = x.s.store.Borrow();
    Audit(*be, e);
}

// The detail goes only to the log; the client gets a random reference, the same one as in the log
// line, by which the two can be matched.
void SendServerError(const ServiceState& s, httplib::Response& res, const std::string& detail) {
    const std::string id = RandomToken(4);
    if (s.options.log) s.options.log("frtgn serve: error " + id + ": " + LogSafe(detail));
    SendJson(res, 500, {{"error", Say(N_("Server error (reference {id})."), fmt::arg("id", id))}, {"id", id}});
}

std::string SessionCookie(const ServiceState& s, const httplib::Request& req, const std::string& token,
                          bool expire) {
    std::string c = std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
    if (SecureRequest(s, req)) c += "; Secure";
    // Max-Age=0 makes the browser drop the cookie, which works only if name and path equal those
    // it was set with; both cases therefore share the text above. Without it the cookie lasts as
    // long as the browser's session.
    if (expire) c += "; Max-Age=0";
    return c;
}

std::string CookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        size_t start = part.find_first_not_of(' ');
        if (start != std::string::npos) part = part.substr(start);
        // The name must open the part and be followed by "=", so looking for "sid" does not match
        // "xsid=1" or "sid2=1". The first match wins.
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
        pos = end + 1;
    }
    return "";
}

std::optional<int64_t> WholeNumber(const std::string& text, int64_t min, int64_t max) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: for "80x" reading stops before the x and the result is
    // empty. Leading blanks, a plus sign and values beyond 64 bits are refused as well.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty() || v < min || v > max) return std::nullopt;
    return v;
}

void ParseListen(const std::string& text, ServeOptions& o) {
    // The last colon separates the port, so an IPv6 address needs its brackets. ":9000" has an
    // empty host and becomes the loopback address, not every address. The options are changed only
    // after both parts were accepted.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw UsageError("--listen must be HOST:PORT, got '" + text + "'");
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    auto port = WholeNumber(text.substr(colon + 1), 0, 65535);
    if (!port)
        throw UsageError(Say(N_("--listen: the port must be 0 to 65535, got '{value}'"), fmt::arg("value", text.substr(colon + 1))));
    o.host = host.empty() ? "127.0.0.1" : host;
    o.port = static_cast<int>(*port);
}

WebService::WebService(ServeOptions options) {
    // Both checks come before the state is built, because building it already opens the host's
    // store and makes the runs folder. From the move on, only s.options may be read.
    CheckDatabase(options.db);
    CheckTlsFiles(options);
    state_ = std::make_unique<State>(std::move(options));
    State& s = *state_;
    s.server = MakeServer(s.gate, s.options);
    auto& svr = *s.server;
    svr.new_task_queue = [] { return new ThreadPerConnection(); };
    // 1 << 20 is 1,048,576 bytes; a larger body is answered with 413, which the error handler
    // below puts into words.
    svr.set_payload_max_length(1 << 20);
    httplib::Headers headers{
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
         "frame-ancestors 'none'; form-action 'self'; base-uri 'none'"}};
    // Sent only when this server itself speaks TLS, not on the word of a proxy. The value is 365
    // days in seconds.
    if (tls()) headers.emplace("Strict-Transport-Security", "max-age=31536000");
    svr.set_default_headers(headers);
    // Answers are sent gzip-compressed or plain, never with brotli: the
    // library flushes brotli at every chunk of a download, and a 20,000
    // novelty CSV took 28 s in a browser (0.9 s gzipped). The request's own
    // object is a plain one of the library's: its header is rewritten before
    // the answer picks its encoding.
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        auto& request = const_cast<httplib::Request&>(req);
        const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
        request.headers.erase("Accept-Encoding");
        if (gzip) request.headers.emplace("Accept-Encoding", "gzip");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // the path only: a query may hold what the user typed, a body never shows
    if (s.options.log)
        svr.set_logger([&s](const httplib::Request& req, const httplib::Response& res) {
            s.options.log("frtgn serve: " + LogSafe(ClientAddress(s, req)) + " " + LogSafe(req.method) + " " +
                          LogSafe(req.path) + " " + std::to_string(res.status));
        });
    // an answer of the server itself (an unknown address, a request it
    // could not read such as a malformed multipart body) is JSON too
    svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // A route that answered with an error has already set its own body; it is left alone, so
        // only bare errors get the general text.
        if (!res.body.empty() || res.content_provider_) return httplib::Server::HandlerResponse::Unhandled;
        LanguageScope language(RequestLanguage(req));
        SendError(res, res.status,
                  res.status == 404   ? _("There is nothing at this address.")
                  : res.status == 413 ? _("The request is too large.")
                                      : _("The request could not be read."));
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Whatever a route throws ends here. UsageError has to be caught before std::exception: it is
    // the user's mistake and its text is shown with a 400, while everything else becomes a 500
    // that shows only a reference.
    svr.set_exception_handler([&s](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        LanguageScope language(RequestLanguage(req));
        try {
            std::rethrow_exception(ep);
        } catch (const UsageError& e) {
            SendRefusal(res, 400, e, RequestLanguage(req));
        } catch (const std::exception& e) {
            SendServerError(s, res, e.what());
        } catch (...) {
            SendServerError(s, res, "an exception of unknown type");
        }
    });
    InstallRoutes(s);
}

WebService::~WebService() {
    if (state_ && state_->server) state_->server->stop();
}

bool WebService::tls() const { return !state_->options.tlsCert.empty(); }

// Must come before Listen, which serves the port bound here. With port 0 the system picks one, and
// s.port then holds the real number, which HostIsOurs compares with the Host header.
void WebService::Bind() {
    State& s = *state_;
    if (s.options.port == 0) {
        s.port = s.server->bind_to_any_port(s.options.host);
        if (s.port <= 0) throw UsageError("cannot listen on " + s.options.host);
    } else {
        if (!s.server->bind_to_port(s.options.host, s.options.port))
            throw UsageError("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
                             " (in use, or not an address of this machine)");
        s.port = s.options.port;
    }
}

int WebService::port() const { return state_->port; }

void WebService::Listen() {
    {
        std::lock_guard lock(state_->listenMutex);
        // The two flags change under one mutex, so whichever of Listen and Stop comes second sees
        // the first: a Stop that came earlier makes this return without serving.
        if (state_->stopped) return;
        state_->listening = true;
    }
    state_->server->listen_after_bind();
}

// Runs are told to stop first, whether or not the service is listening. If Listen has not begun
// there is no loop to end, and the flag set here keeps it from starting.
void WebService::Stop() {
    state_->runs.StopAll();
    bool listening;
    {
        std::lock_guard lock(state_->listenMutex);
        state_->stopped = true;
        listening = state_->listening;
    }
    if (!listening) return;
    // The loop may not have started yet: wait for it (briefly) so the stop
    // reaches it.
    for (int i = 0; i < 5000 && !state_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state_->server->stop();
}

int RunServe(const ServeOptions& options) {
    // SIGINT and SIGTERM are taken by a thread of their own that stops the
    // service; the worker threads started later inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Has to come before the service is built: a thread started with the signals unblocked could
    // receive one and end the process without the orderly stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    WebService service(options);
    service.Bind();
    // An IPv6 address holds colons itself, so it is bracketed to keep the port readable in the
    // printed address.
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cout << "frtgn serve: " << (service.tls() ? "https" : "http") << "://" << host << ":" << service.port()
              << "/ (Ctrl+C stops)" << std::endl;
    std::thread waiter([&service, signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        std::cerr << "frtgn serve: stopping (runs in progress are stopped and rolled back)\n";
        service.Stop();
    });
    service.Listen();
    // the service stopped by itself: wake the waiter
    kill(getpid(), SIGTERM);
    // If a signal ended the service, the waiter is already past sigwait and the extra SIGTERM
    // stays pending behind the blocked mask. The join must come before `service` is destroyed,
    // since the waiter uses it by reference.
    waiter.join();
    return 0;
}

}  // namespace frtgn::web
