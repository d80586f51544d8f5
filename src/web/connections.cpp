// Connections with a gate, a deadline and a thread of their own; plain or
// TLS (OpenSSL on the socket, as cpp-httplib does).
#include "web/connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <type_traits>

namespace frtgn::web {

using Clock = std::chrono::steady_clock;

bool ConnectionGate::Enter(const std::string& address) {
    std::lock_guard lock(mutex_);
    // Creates the address's count at 0 when it has none; the refusal below removes it again, so
    // refused addresses do not pile up in the map.
    int& mine = perAddress_[address];
    // The exempt address skips only its own cap: its connections still count towards the total and
    // are refused when that is reached.
    if (open_ >= limits_.total || (address != limits_.exempt && mine >= limits_.perAddress)) {
        if (mine == 0) perAddress_.erase(address);
        return false;
    }
    ++open_;
    ++mine;
    return true;
}

// To be called once for each Enter that returned true, with the same address; an extra call would
// make open_ too low and let more connections in than the total.
void ConnectionGate::Leave(const std::string& address) {
    std::lock_guard lock(mutex_);
    --open_;
    if (--perAddress_[address] <= 0) perAddress_.erase(address);
}

void ThreadPerConnection::enqueue(std::function<void()> fn) {
    {
        // Counted before the thread starts, so that a shutdown coming in between already waits for
        // it.
        std::lock_guard lock(mutex_);
        ++running_;
    }
    std::thread([this, fn = std::move(fn)] {
        fn();
        // The lock is held through the notification: shutdown cannot see 0 and return, after which
        // the queue may be destroyed, while done_ is still in use here.
        std::lock_guard lock(mutex_);
        if (--running_ == 0) done_.notify_all();
    }).detach();
}

void ThreadPerConnection::shutdown() {
    std::unique_lock lock(mutex_);
    // The threads are detached, so this count is the only way to wait for them. There is no time
    // limit here: an idle connection ends when its keep-alive time runs out.
    done_.wait(lock, [this] { return running_ == 0; });
}

namespace {

// The text the gate counts by and compares with limits.exempt, so an IPv4 client on an IPv6 socket
// goes under its mapped form. For another address family the text is empty and the port untouched;
// both callers set it to 0 first.
std::string Address(const sockaddr_storage& a, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        *port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        *port = ntohs(v6->sin6_port);
    }
    return text;
}

std::string PeerAddress(int sock, int* port) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    *port = 0;
    return getpeername(sock, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? Address(a, port) : "";
}

// Waits until the socket can be read (or written), at most until `deadline`.
bool WaitFor(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out again on each round, so a signal that interrupts poll does not lengthen the
        // wait. Less than a whole millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, events, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        // Also true when poll reports an error or a hang-up; the read or write that follows then
        // meets it.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The TLS handshake, whole within `deadline` (a client trickling it a byte
// at a time is cut off when its time is up, not at each read's timeout).
bool Handshake(int sock, SSL* ssl, Clock::time_point deadline) {
    const int flags = fcntl(sock, F_GETFL, 0);
    // Without O_NONBLOCK, SSL_accept would wait inside its own reads, where the deadline is not
    // looked at.
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    bool done = false;
    for (;;) {
        const int r = SSL_accept(ssl);
        if (r == 1) {
            done = true;
            break;
        }
        // OpenSSL says which direction it needs before it can go on. Any other result, or a wait
        // that reaches the deadline, ends the handshake as failed.
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ ? !WaitFor(sock, POLLIN, deadline)
            : e == SSL_ERROR_WANT_WRITE ? !WaitFor(sock, POLLOUT, deadline)
                                        : true)
            break;
    }
    // Back to the earlier mode on success and failure alike; DeadlineStream works on the socket as
    // it was before.
    fcntl(sock, F_SETFL, flags);
    return done;
}

// A connection's stream: reads until the deadline of the request in hand,
// writes within the write timeout; plain or through OpenSSL.
class DeadlineStream : public httplib::Stream {
public:
    // Owns neither: Serve frees the SSL and process_and_close_socket closes the socket.
    DeadlineStream(int sock, SSL* ssl) : sock_(sock), ssl_(ssl) {}
    void SetReadDeadline(Clock::time_point d) { readDeadline_ = d; }

    bool is_readable() const override {
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll alone
        // could wait for data that is here.
        return (ssl_ && SSL_pending(ssl_) > 0) || WaitFor(sock_, POLLIN, readDeadline_);
    }
    // Each wait has its own 10 seconds, so a long response is not bound by the request's deadline.
    bool is_writable() const override { return WaitFor(sock_, POLLOUT, Clock::now() + kWriteTimeout); }
    ssize_t read(char* ptr, size_t size) override {
        for (;;) {
            if (!is_readable()) return -1;
            if (!ssl_) {
                const ssize_t n = recv(sock_, ptr, size, 0);
                // Goes back to waiting under the same deadline, so retries gain the client no
                // time.
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                return n;
            }
            const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
            if (n > 0) return n;
            const int e = SSL_get_error(ssl_, n);
            // A TLS close by the client is the end of the stream (0), other failures are errors
            // (-1). The two WANT results mean that no whole record has come yet, and the loop
            // waits again.
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!is_writable()) return -1;
            if (!ssl_) {
                // MSG_NOSIGNAL makes a write to a client that has gone return an error instead of
                // raising SIGPIPE. Fewer bytes than size may be written; the count returned says
                // how many.
                const ssize_t n = send(sock_, ptr, size, MSG_NOSIGNAL);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                return n;
            }
            const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
            if (n > 0) return n;
            // A retry passes the same buffer and length again, as OpenSSL requires after a WANT
            // result.
            const int e = SSL_get_error(ssl_, n);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = PeerAddress(sock_, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        port = 0;
        ip = getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? Address(a, &port) : "";
    }
    socket_t socket() const override { return sock_; }

private:
    static constexpr std::chrono::seconds kWriteTimeout{10};
    int sock_;
    SSL* ssl_;
    // Already past at the start: Serve must call SetReadDeadline before each request, or reads
    // from the socket fail at once.
    Clock::time_point readDeadline_ = Clock::now();
};

// The server of `Base` (httplib::Server or SSLServer) with the gate.
template <class Base>
class GuardedServer : public Base {
public:
    template <class... Args>
    explicit GuardedServer(ConnectionGate& gate, Args&&... args) : Base(std::forward<Args>(args)...), gate_(gate) {}

private:
    bool process_and_close_socket(socket_t sock) override {
        int port = 0;
        // Read once and kept, because Leave needs the text that Enter counted and getpeername can
        // fail once the client has gone.
        const std::string address = PeerAddress(sock, &port);
        bool ok = false;
        if (gate_.Enter(address)) {
            ok = Serve(sock);
            gate_.Leave(address);
        } else {
            // refused at once: too many connections
            static constexpr char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n";
            // A TLS client has had no handshake yet and could not read a plain answer, so its
            // connection is just closed.
            if constexpr (!std::is_same_v<Base, httplib::SSLServer>) (void)!::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    bool Serve(int sock) {
        const ConnectionLimits& l = gate_.limits();
        SSL* ssl = nullptr;
        if constexpr (std::is_same_v<Base, httplib::SSLServer>) {
            ssl = SSL_new(this->ssl_context());
            if (!ssl) return false;
            SSL_set_fd(ssl, sock);
            // Whole seconds and the rest in microseconds: 2500 ms gives 2 and 500000. After the
            // handshake the socket blocks again, and these timeouts bring SSL_read back from a
            // half-received record so that the deadline is checked.
            timeval tv{static_cast<time_t>(l.request.count() / 1000), static_cast<suseconds_t>(l.request.count() % 1000 * 1000)};
            setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            if (!Handshake(sock, ssl, Clock::now() + l.request)) {
                SSL_free(ssl);
                return false;
            }
        }
        DeadlineStream strm(sock, ssl);
        bool ok = false;
        // At most 100 requests a connection; on the last one, count == 1 tells process_request to
        // close it.
        for (int count = 100; count > 0; --count) {
            // the next request: its first byte within the keep-alive time,
            // then the whole head and body within the request's deadline
            if (!(ssl && SSL_pending(ssl) > 0) && !WaitFor(sock, POLLIN, Clock::now() + l.keepAlive)) break;
            // Set once for the whole request and not moved by the bytes that come. With the
            // defaults, a client whose first byte comes after 4 s has until about 9 s to send the
            // rest.
            strm.SetReadDeadline(Clock::now() + l.request);
            bool closed = false;
            ok = this->process_request(strm, count == 1, closed, nullptr);
            // The check of is_running keeps a busy client from holding up a shutdown with further
            // requests.
            if (!ok || closed || !this->is_running()) break;
        }
        if (ssl) {
            SSL_shutdown(ssl);
            // Leaves the socket open, as SSL_set_fd does not hand it over; the caller closes it.
            SSL_free(ssl);
        }
        return ok;
    }

    // Held by reference: the gate must outlive the server.
    ConnectionGate& gate_;
};

}  // namespace

std::unique_ptr<httplib::Server> MakeGuardedServer(ConnectionGate& gate, const std::string& tlsCert,
                                                   const std::string& tlsKey) {
    // Without a certificate the key is ignored. One that cannot be loaded does not throw here: the
    // server's is_valid() is then false.
    if (tlsCert.empty()) return std::make_unique<GuardedServer<httplib::Server>>(gate);
    return std::make_unique<GuardedServer<httplib::SSLServer>>(gate, tlsCert.c_str(), tlsKey.c_str());
}

}  // namespace frtgn::web
