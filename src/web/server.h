// `frtgn serve`: the web host as a service. It binds to 127.0.0.1 unless
// told otherwise, speaks HTTPS when given a certificate and key, serves the
// pages built into the program and the JSON routes behind them, and runs
// the procedure on worker threads.
#pragma once

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace frtgn::web {

struct ServeOptions {
    std::string db;  // SQLite file or postgresql:// URI
    std::string host = "127.0.0.1";
    int port = 8080;                           // 0: any free port (see WebService::port)
    std::string appPath;                       // folder of the runs' files (default: current directory)
    std::string tlsCert, tlsKey;               // both or neither
    std::chrono::seconds idle{30 * 60};        // a session ends after this long unused
    std::chrono::seconds absolute{12 * 3600};  // ... and this long after sign-in
    int signInFailures = 5;                    // failed sign-ins per user name in the window
    std::chrono::seconds signInWindow{300};
    // Where the request log goes, a line at a time (stderr; none when empty).
    std::function<void(const std::string&)> log = [](const std::string& line) { std::cerr << line << "\n"; };
};

// "host:port", "[v6]:port" or ":port"; throws UsageError.
void ParseListen(const std::string& text, ServeOptions& options);

class WebService {
public:
    // Checks the options (UsageError): the database with its schema, the
    // application folder, the certificate and key.
    explicit WebService(ServeOptions options);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Binds the address; throws UsageError when it cannot.
    void Bind();
    int port() const;
    // Serves until Stop (blocking).
    void Listen();
    void Stop();
    bool tls() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The serve command: binds, says where, serves until SIGINT/SIGTERM; then
// stops the runs in progress gracefully. Returns the exit status.
int RunServe(const ServeOptions& options);

}  // namespace frtgn::web
