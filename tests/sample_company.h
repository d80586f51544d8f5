// The sample company (`frtgn demo`) in a database of the environment's
// engine: an SQLite file in the test's folder, or a schema of its own on
// the PostgreSQL server of FRTGN_TEST_BACKEND=postgresql.
#pragma once

#include <memory>
#include <stdexcept>

#include "cli_harness.h"
#include "fixture.h"

namespace frtgn::test {

inline std::unique_ptr<TestDb> SampleCompany(const clitest::TempDir& dir) {
    auto db = FixturesOnPostgres() ? TestDb::Postgres(*PostgresTestUri())
                                   : TestDb::Sqlite((dir.path() / "company.db").string());
    const clitest::Result r = clitest::Frtgn({"demo", "--db", db->target()}, dir.path());
    if (r.status != 0) throw std::runtime_error("frtgn demo failed: " + r.all());
    return db;
}

}  // namespace frtgn::test
