// A company's own data in and out: `frtgn import` loads one table of the
// payroll database from a CSV file, `frtgn export` writes one back in the
// same form. The file names its columns in a header row (any order, any
// case); each value is read by the kind and width the table layout gives its
// column (app/column_values.h). An import is one transaction: every row or
// none. A file with any refused value loads nothing, and each refusal names
// its line, its column and why.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/table_layout.h"

namespace frtgn {

// The tables a file may be loaded into: the ones the procedure reads. The
// novelties, the register, the trace log and the users are written by
// frtgn itself. Null, with `why` set, for any other name.
const TableDef* ImportableTable(const std::string& name, std::string& why);
// The tables `export` writes: the importable ones and the novelties.
const TableDef* ExportableTable(const std::string& name, std::string& why);

struct ImportOutcome {
    int64_t rows = 0;      // rows loaded (none when any value was refused)
    int64_t replaced = 0;  // rows the table held before, deleted (--replace)
    // "line 7, column SALARIO: 'abc' is not a number ...", the first
    // kShownRefusals of them, and the count of every one
    std::vector<std::string> refusals;
    int64_t refused = 0;
};
inline constexpr size_t kShownRefusals = 20;

// Loads the CSV text of `in` into `table` inside a transaction of `be`
// that the caller has begun and commits when nothing was refused (else
// rolls back). A table that already holds rows is refused unless
// `replace`: they are deleted first, in the same transaction.
ImportOutcome ImportTable(Backend& be, const TableDef& table, std::istream& in, bool replace);

// Writes every row of `table` in stored order, with a header row, "," and
// ".", in the form ImportTable reads back to the same values.
int64_t ExportTable(Backend& be, const TableDef& table, std::ostream& out, bool json = false);

}  // namespace frtgn
