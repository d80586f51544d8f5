// The options of `frtgn serve`: the database, the address to listen on,
// TLS, the session and sign-in limits and where the request log goes.
#pragma once

#include <chrono>
#include <functional>
#include <iostream>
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

}  // namespace frtgn::web
