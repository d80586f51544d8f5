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
    // Connections: at most this many per client address and in all; a
    // request's head and body within `requestTime`.
    int connectionsPerAddress = 128, connections = 1024;
    std::chrono::milliseconds requestTime{5000};
    int streamsPerSession = 8;  // progress streams one session may hold open
    // The reverse proxy in front (an address): its requests' client address
    // and scheme are taken from X-Forwarded-For and X-Forwarded-Proto.
    std::string trustedProxy;
    // Where the request log goes, a line at a time (stderr; none when empty).
    std::function<void(const std::string&)> log = [](const std::string& line) { std::cerr << line << "\n"; };
};

// "host:port", "[v6]:port" or ":port"; throws UsageError.
void ParseListen(const std::string& text, ServeOptions& options);

}  // namespace frtgn::web
