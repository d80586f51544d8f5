// The transaction guard (backend/backend.h): leaving its scope by an
// exception rolls the transaction back; commit() keeps the rows; a normal
// exit without commit leaves the transaction as it was, for its owner to
// end.
#include <gtest/gtest.h>

#include "backend_support.h"
#include "fixture.h"

namespace frtgn::test {
namespace {

int64_t Rows(Backend& be) { return Count(be, "SELECT COUNT(*) FROM CFG WHERE CLAVE LIKE 'guard%'"); }

void Add(Backend& be, const std::string& key) {
    Cell v[] = {Cell::text(key), Cell::text("1")};
    be.execute("INSERT INTO CFG (CLAVE, VALOR) VALUES (?, ?)", v);
}

TEST(TransactionGuard, RollsBackWhatAnExceptionLeavesAndKeepsWhatIsCommitted) {
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    be.begin();
    EXPECT_THROW(
        {
            TransactionGuard guard(be);
            Add(be, "guard-thrown");
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_FALSE(be.inTransaction());
    EXPECT_EQ(Rows(be), 0);

    be.begin();
    {
        TransactionGuard guard(be);
        Add(be, "guard-kept");
        guard.commit();
    }
    EXPECT_FALSE(be.inTransaction());
    EXPECT_EQ(Rows(be), 1);

    be.begin();
    {
        TransactionGuard guard(be);
        Add(be, "guard-left-open");
    }
    EXPECT_TRUE(be.inTransaction());  // not the guard's to end
    be.rollback();
    EXPECT_EQ(Rows(be), 1);
}

// Made while another exception is already unwinding (a guard in a
// destructor), it still acts only on its own scope's exception.
TEST(TransactionGuard, MadeDuringUnwindingActsOnlyOnItsOwnException) {
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    struct Probe {
        Backend& be;
        ~Probe() {
            be.begin();
            TransactionGuard guard(be);
            Add(be, "guard-during-unwind");
            guard.commit();
        }
    };
    try {
        Probe p{be};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(Rows(be), 1);
}

}  // namespace
}  // namespace frtgn::test
