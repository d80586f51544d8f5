// The statements that create the schema of the table layout on an engine.
#pragma once

#include <string>
#include <vector>

namespace frtgn {

enum class Engine { Sqlite, Postgres };

// CREATE TABLE / CREATE INDEX ... IF NOT EXISTS for every table of the
// layout, in order: run on a database, they add what is missing and change
// nothing that is there.
std::vector<std::string> SchemaStatements(Engine engine);

}  // namespace frtgn
