// The column reference of docs/schema.md, made from the table layout
// (backend/tables.def) and what each column is for (backend/column_uses.def):
// per table its key and indexes, per column its type, width, key and use.
// The build writes docs/schema.md with this part made anew into the build
// folder; a test keeps the committed file current.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// The lines that enclose the part of docs/schema.md made from the layout.
inline constexpr std::string_view kSchemaReferenceBegin =
    "<!-- made from src/backend/tables.def and src/backend/column_uses.def: edit those, not this part -->";
inline constexpr std::string_view kSchemaReferenceEnd = "<!-- end of the part made from the table layout -->";

// The reference, in Markdown.
std::string SchemaReference();
// `doc` with its part between the two lines replaced by SchemaReference();
// throws std::runtime_error when `doc` lacks them.
std::string WithSchemaReference(std::string_view doc);
// "EMP.EMPLEADO" of each column of the layout without a use, and of each use
// that names no column of the layout.
std::vector<std::string> SchemaUseProblems();

}  // namespace frtgn
