// The connections of the web host and their limits. cpp-httplib gives each
// connection a thread for as long as it lasts and waits on a slow client as
// long as it keeps sending; here every connection gets a thread of its own
// (none waits for a pool a few slow clients can fill), a cap on how many
// connections one address and all addresses may hold, and a deadline for a
// request's head and body (a client sending a byte now and then is cut
// off), so that idle or slow connections never keep the service from
// answering the others.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace frtgn::web {

struct ConnectionLimits {
    int perAddress = 128;                       // connections one client address may hold
    int total = 1024;                           // connections in all
    std::chrono::milliseconds request{5000};    // a request's head and body must come within this
    std::chrono::milliseconds keepAlive{5000};  // a connection may wait this long for its next request
    std::string exempt;                         // an address without the per-address cap (the trusted proxy)
};

// The connections open now, per client address.
class ConnectionGate {
public:
    explicit ConnectionGate(ConnectionLimits limits) : limits_(std::move(limits)) {}
    // A place for a connection of `address`; false when a cap is reached.
    bool Enter(const std::string& address);
    void Leave(const std::string& address);
    const ConnectionLimits& limits() const { return limits_; }

private:
    ConnectionLimits limits_;
    std::mutex mutex_;
    int open_ = 0;
    std::map<std::string, int> perAddress_;
};

// The HTTP (or, with a certificate and key, HTTPS) server whose
// connections pass the gate. `tlsCert` empty: plain HTTP.
std::unique_ptr<httplib::Server> MakeGuardedServer(ConnectionGate& gate, const std::string& tlsCert,
                                                   const std::string& tlsKey);

// A task queue that runs every connection on a thread of its own and
// waits for them at shutdown.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int running_ = 0;
};

}  // namespace frtgn::web
