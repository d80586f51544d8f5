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

// The program's own register tables (RUN, RRU, RNV) gain columns from one
// version to the next: a column of theirs missing from a database made
// before is added by init (PostgreSQL: in SchemaStatements, ADD COLUMN IF
// NOT EXISTS). The payroll tables are never altered: other programs read
// them.
// The web host's own tables (USR, SES, AUD), their index and the triggers
// that refuse to change or delete a row of the audit log, CREATE ... IF NOT
// EXISTS (PostgreSQL: CREATE OR REPLACE for the function and triggers).
std::vector<std::string> HostSchemaStatements(Engine engine);

struct ColumnAdd {
    std::string table, column, statement;  // ALTER TABLE ... ADD COLUMN ...
};
std::vector<ColumnAdd> RegisterColumnAdds(Engine engine);
// The columns the web host's tables gained after they were first made, for
// SQLite, which has no ADD COLUMN IF NOT EXISTS (PostgreSQL's form is in
// HostSchemaStatements).
std::vector<ColumnAdd> HostColumnAdds();

}  // namespace frtgn
