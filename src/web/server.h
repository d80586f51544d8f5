// `frtgn serve`: the web host as a service. It binds to 127.0.0.1 unless
// told otherwise, speaks HTTPS when given a certificate and key, serves the
// pages built into the program and the JSON routes behind them, and runs
// the procedure on worker threads.
#pragma once

#include <memory>

#include "web/serve_options.h"

namespace frtgn::web {

struct ServiceState;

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

    using State = ServiceState;  // what the routes share (web/service_state.h)

private:
    std::unique_ptr<State> state_;
};

// The serve command: binds, says where, serves until SIGINT/SIGTERM; then
// stops the runs in progress gracefully. Returns the exit status.
int RunServe(const ServeOptions& options);

}  // namespace frtgn::web
