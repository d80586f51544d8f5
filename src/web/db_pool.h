// The connections that the web host's request threads read and write
// through: each request borrows one for its duration (a backend serves one
// thread at a time) and gives it back; runs open connections of their own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace frtgn::web {

class DbPool {
public:
    explicit DbPool(std::string target) : target_(std::move(target)) {}

    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<Backend> be) : pool_(pool), be_(std::move(be)) {}
        ~Lease();
        Lease(Lease&& other) noexcept : pool_(other.pool_), be_(std::move(other.be_)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Backend& operator*() const { return *be_; }
        Backend* operator->() const { return be_.get(); }

    private:
        DbPool& pool_;
        std::unique_ptr<Backend> be_;
    };

    // A connection of its own until the lease ends.
    Lease Borrow();
    // Closes the idle connections: the database server dropped one (it
    // restarted, failed over, or ended the session), so the others are
    // likely gone too; the next Borrow opens a new one.
    void DropIdle();
    const std::string& target() const { return target_; }

private:
    std::string target_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Backend>> idle_;
};

}  // namespace frtgn::web
