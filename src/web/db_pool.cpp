#include "web/db_pool.h"

#include <vector>

namespace frtgn::web {

DbPool::Lease::~Lease() {
    if (!be_) return;
    // a connection left inside a transaction (an error half-way) is rolled
    // back before it is reused; one whose rollback fails is not reused
    if (be_->inTransaction()) {
        try {
            be_->rollback();
        } catch (...) {
            return;
        }
    }
    std::lock_guard lock(pool_.mutex_);
    if (pool_.idle_.size() < 8) pool_.idle_.push_back(std::move(be_));
}

void DbPool::DropIdle() {
    std::vector<std::unique_ptr<Backend>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(idle_);
}

// An idle connection is tried before it is lent: one the database server
// dropped (a restart, a failover, an ended session) is found here, before a
// request's statement could be half done on it, and it and the other idle
// ones are let go.
DbPool::Lease DbPool::Borrow() {
    std::unique_ptr<Backend> be;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            be = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (be) {
        try {
            std::vector<Cell> row;
            be->query("SELECT 1")->next(row);
            return Lease(*this, std::move(be));
        } catch (const ConnectionError&) {
            be.reset();
            DropIdle();
        }
    }
    return Lease(*this, openBackend(target_, true));
}

}  // namespace frtgn::web
