#include "web/db_pool.h"

namespace frtgn::web {

DbPool::Lease::~Lease() {
    if (!be_) return;
    // a connection left inside a transaction (an error half-way) is not reused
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

DbPool::Lease DbPool::Borrow() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto be = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(be));
        }
    }
    return Lease(*this, openBackend(target_, true));
}

}  // namespace frtgn::web
