// docs/schema.md is current: its column reference is what the table layout
// and the uses of its columns give today, and every column has its use.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/schema_reference.h"

namespace frtgn {
namespace {

TEST(SchemaDoc, CommittedReferenceIsCurrentWithTheLayout) {
    std::ifstream in(std::string(FRTGN_SOURCE_DIR) + "/docs/schema.md", std::ios::binary);
    std::stringstream doc;
    doc << in.rdbuf();
    EXPECT_EQ(WithSchemaReference(doc.str()), doc.str())
        << "docs/schema.md is not current with src/backend/tables.def and column_uses.def: the build made it anew "
           "in build/docs/schema.md; copy that over docs/schema.md";
}

TEST(SchemaDoc, EveryColumnHasItsUse) {
    EXPECT_EQ(SchemaUseProblems(), std::vector<std::string>{})
        << "write what each is for in src/backend/column_uses.def";
}

}  // namespace
}  // namespace frtgn
