// The data library's non-template part: the error state, the trace log,
// key reads, adds and row counts, all through the backend.
#include "external/data_library.h"

#include <map>
#include <optional>
#include <set>

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {

void DataLibrary::RefuseRow(std::string_view table, const RefusedValue& value) {
    std::string line = DescribeRefusedValue(table, value);
    if (!employeeInHand_.empty() && Clip(value.employee) == employeeInHand_) unreadRowMet_ = true;
    // every read names it (a trace reads alike however the employees before
    // were processed); the summary counts the row once
    if (refusedLines_.insert(line).second) ++refusedRows;
    AddTrace(line);
}

void DataLibrary::FindUnreadableRows() {
    unreadable_.clear();
    for (const char* table : EmployeeTablesTheRunReads()) {
        // a table that cannot be read is met by the run as the refused
        // statement it is, where the procedure reads it
        try {
            auto c = backend_.query(std::string("SELECT * FROM ") + table);
            std::vector<Cell> row;
            std::vector<std::string> columns;
            std::optional<RowJudge> judge;  // the columns matched once
            while (c->next(row)) {
                if (!judge) {
                    columns = c->columns();
                    judge.emplace(table, columns);
                }
                std::vector<RefusedValue> problems = judge->Problems(row);
                if (problems.empty()) continue;
                const std::string employee = problems.front().employee;
                unreadable_[employee].push_back({table, std::move(problems)});
            }
        } catch (const DatabaseError&) {
        }
    }
}

void DataLibrary::EmployeeInHand(std::string_view employee) {
    employeeInHand_.assign(Clip(employee));
    unreadTablesInHand_.clear();
    unreadRowMet_ = false;
    auto it = unreadable_.find(employeeInHand_);
    if (it == unreadable_.end()) return;
    // every value a row cannot be read by is named, each time the employee
    // is met; the row counts once
    const bool counted = !countedEmployees_.insert(employeeInHand_).second;
    for (const UnreadableRow& r : it->second) {
        unreadTablesInHand_.insert(r.table);
        if (!counted) ++refusedRows;
        for (const RefusedValue& v : r.problems) {
            std::string line = DescribeRefusedValue(r.table, v);
            refusedLines_.insert(line);
            AddTrace(line);
        }
    }
}

void DataLibrary::AnnounceEmployees(std::string_view employeeStatement,
                                    const std::function<bool(const std::string&)>& wanted) {
    if (!backend_.readsAhead()) return;
    const size_t select = employeeStatement.find_first_not_of(' ');
    constexpr std::string_view kAll = "SELECT * FROM EMP ";
    if (select == std::string_view::npos || employeeStatement.substr(select, kAll.size()) != kAll) return;
    const std::string codesOnly =
        "SELECT EMP.EMPLEADO FROM EMP " + std::string(employeeStatement.substr(select + kAll.size()));
    std::vector<std::string> codes;
    try {
        auto c = backend_.query(codesOnly);
        std::vector<Cell> row;
        while (c->next(row))
            if (!row.empty() && row[0].type == Cell::Type::Text) {
                std::string code = Clip(row[0].s);
                if (wanted(code)) codes.push_back(std::move(code));
            }
    } catch (const DatabaseError&) {
        return;  // the run's own statement says what is wrong
    }
    backend_.upcomingEmployees(std::move(codes));
}

DataLibrary::DataLibrary(Backend& backend) : backend_(backend) {
    GLO.DRIVERPEGAR = std::string(backend.concatOperator());
}

void DataLibrary::SetError(int code, std::string text, std::string fileText) {
    errorCode_ = code;
    errorText_ = std::move(text);
    fileErrorText_ = std::move(fileText);
}

void DataLibrary::AddTrace(std::string_view text) {
    // a trace row holds 1500 characters of valid UTF-8
    std::string line = CutChars(text, 1500);
    // The tap runs before the filter and the trimming, so it also sees lines that are never
    // stored, with their trailing blanks.
    if (traceTap) traceTap(line);
    if (traceFilter && !traceFilter(line)) return;
    // stored without its trailing blanks (Clip), in place
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\0')) --n;
    line.resize(n);
    // The cells follow the order of traceColumns_, RUN_ID then TEXTO. The text is moved out, so
    // line must not be read after this.
    Cell values[] = {Cell::integer(runId), Cell::text(std::move(line))};
    // a failing add to the trace log is ignored
    backend_.insertLater("RRU", traceColumns_, values, true);
}

// Returns 0 both for an empty table and for a refused statement; only the error state tells them
// apart.
int64_t TableBase::Records() {
    try {
        auto c = lib_.backend().query(std::string("SELECT COUNT(*) FROM ") + name_);
        std::vector<Cell> row;
        lib_.ClearError();
        return c->next(row) && !row.empty() ? row[0].asInteger() : 0;
    } catch (const DatabaseError& e) {
        lib_.SetError(kStatementRefused, e.what(), e.detail());
        return 0;
    }
}

// An unknown table gets a shared empty list. The references stay valid for later calls because the
// map is static and not changed once built.
const std::vector<std::string>& TableKeyColumns(const char* table) {
    static const std::map<std::string, std::vector<std::string>> keys = [] {
        std::map<std::string, std::vector<std::string>> m;
        for (const auto& t : schemaTables()) m[t.name] = t.primaryKey;
        return m;
    }();
    static const std::vector<std::string> none;
    auto it = keys.find(table);
    return it == keys.end() ? none : it->second;
}

bool TableGetByKey(DataLibrary& lib, const char* table, std::vector<Cell>& key, std::vector<Cell>& row,
                   std::vector<std::string>& columns) {
    const auto& kc = TableKeyColumns(table);
    std::string sql = std::string("SELECT * FROM ") + table + " WHERE ";
    // Two key columns A and B give "A = ? AND B = ?", so the cells in key must come in primary key
    // order, as GetByKey pushes them.
    for (size_t k = 0; k < kc.size(); ++k) sql += (k ? " AND " : "") + kc[k] + " = ?";
    try {
        auto c = lib.backend().query(sql, key);
        // Taken before the row is read; GetByKey needs these names to map the cells of row to
        // fields.
        columns = c->columns();
        if (!c->next(row)) {
            lib.SetError(kRecordNotFound, "Record Not Found", "");
            return false;
        }
    } catch (const DatabaseError& e) {
        lib.SetError(kStatementRefused, e.what(), e.detail());
        return false;
    }
    lib.ClearError();
    return true;
}

bool TableAdd(DataLibrary& lib, const char* table, const std::vector<std::string>& columns,
              const std::vector<Cell>& values) {
    try {
        lib.backend().insert(table, columns, values);
    } catch (const DatabaseError& e) {
        // The database's own code is kept when there is one; a code of 0 would read as kNoError,
        // so kStatementRefused replaces it.
        lib.SetError(e.code() ? e.code() : kStatementRefused, e.what(), e.detail());
        return false;
    }
    lib.ClearError();
    return true;
}

}  // namespace frtgn
