// Whole tables checked by the data rules.
#include "validation/data_scan.h"

#include <algorithm>
#include <map>
#include <optional>

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// Reads stored payroll tables through a Backend and turns what breaks the data rules into
// DataProblem entries, each with its text and what the run does about it. ValueProblemsOf judges
// single rows with a RowJudge, while the other three scans look for faults that no single row
// shows: a key held twice, periods of one payroll that overlap, date columns stored as text. Those
// three always give RefuseRun; ValueProblemsOf takes its action from WhatTheRunDoes for the table.
// The scans share no state, need no order among themselves, and return an empty list when nothing
// is found.
constexpr const char* kReadTables[] = {"EMP",  "HSL",  "CPT",  "CAD",  "TNM", "NOM", "CPR", "PRT", "OGR", "HCP",
                                       "EMPM", "EMPC", "PTUD", "PTLQ", "VAC", "HVA", "EMR", "VLD", "TAG", "LIQ"};

// The columns that name a row of a process-level table: its key, else its
// first index.
std::vector<std::string> NamingColumns(const TableDef& t) {
    if (!t.primaryKey.empty()) return t.primaryKey;
    if (!t.indexes.empty()) return t.indexes.front().columns;
    // With neither a key nor an index no column names the row, and ValueProblemsOf then leaves the
    // key as the judge gave it.
    return {};
}

// NULL stays without quotes, so a missing value can be told from the text 'NULL'.
std::string Quoted(const Cell& v) { return v.isNull() ? "NULL" : "'" + Clip(v.asText()) + "'"; }

}  // namespace

std::string DescribeProblem(const DataProblem& p) {
    return p.text + (p.action == OnBadValue::SkipRow ? ": row not read (the run pays no novelty computed without it)"
                                                     : ": the run is refused (nothing written)");
}

std::span<const char* const> TablesTheRunReads() { return kReadTables; }

// `where` goes into the statement as SQL text, and `params` fill its placeholders. A table the
// layout does not know gives no problems. One row can give several problems, one for each value or
// row rule it breaks.
std::vector<DataProblem> ValueProblemsOf(Backend& be, std::string_view table, const std::string& where,
                                         std::span<const Cell> params) {
    std::vector<DataProblem> out;
    const TableDef* t = findTable(table);
    if (!t) return out;
    const OnBadValue action = WhatTheRunDoes(table);
    auto c = be.query("SELECT * FROM " + t->name + (where.empty() ? "" : " WHERE " + where), params);
    std::vector<int> naming;
    std::vector<std::string> columns;
    std::vector<Cell> row;
    std::optional<RowJudge> judge;
    bool mapped = false;
    while (c->next(row)) {
        // Column names are taken from the cursor once the first row is there, so the judge and the
        // naming columns are set up once and serve every later row.
        if (!mapped) {
            columns = c->columns();
            judge.emplace(t->name, columns);
            for (const auto& n : NamingColumns(*t))
                for (size_t i = 0; i < columns.size(); ++i)
                    if (EqualsNoCase(columns[i], n)) naming.push_back(static_cast<int>(i));
            mapped = true;
        }
        // the one decision the run reads its rows by
        for (RefusedValue& v : judge->Problems(row)) {
            // Only a process-level row is renamed by its key, such as "row CONCEPTO='010'"; a row
            // that has an employee is already named by it.
            if (v.employee.empty() && !naming.empty() && !HoldsEmployeeRows(t->name)) {
                v.key = "row";
                for (int k : naming) v.key += " " + ClipUpper(columns[static_cast<size_t>(k)]) + "=" + Quoted(row[k]);
            }
            out.push_back({t->name, v.column, DescribeValue(t->name, v), action});
        }
    }
    return out;
}

// VSV and VCP are grouped by UPPER(CLAVE), so two keys that differ only in case count as one key
// held twice. Other tables use the layout's primary key, and a table without one gives no
// problems.
std::vector<DataProblem> DuplicatedKeysOf(Backend& be, std::string_view table, const std::string& where,
                                          std::span<const Cell> params) {
    std::vector<DataProblem> out;
    std::vector<std::string> key;
    if (table == "VSV")
        key = {"UPPER(CLAVE)"};
    else if (table == "VCP")
        key = {"CONCEPTO", "UPPER(CLAVE)"};
    else if (const TableDef* t = findTable(table))
        key = t->primaryKey;
    if (key.empty()) return out;
    std::string columns;
    for (const auto& k : key) columns += (columns.empty() ? "" : ", ") + k;
    auto c = be.query("SELECT " + columns + ", COUNT(*) FROM " + std::string(table) +
                          (where.empty() ? "" : " WHERE " + where) + " GROUP BY " + columns +
                          " HAVING COUNT(*) > 1 ORDER BY " + columns,
                      params);
    std::vector<Cell> row;
    while (c->next(row)) {
        std::string shown;
        // The row holds the key's cells first and the count last, so row[key.size()] below is the
        // number of rows sharing the key.
        for (size_t i = 0; i < key.size(); ++i) shown += (i ? ", " : "") + key[i] + " " + Quoted(row[i]);
        out.push_back({std::string(table), key.back(),
                       std::string(table) + " holds " + row[key.size()].asText() + " rows of the key " + shown +
                           ", which the run reads by key",
                       OnBadValue::RefuseRun});
    }
    return out;
}

// An empty `type` scans every payroll and ignores `klass`; otherwise both must match. Periods are
// compared only within the same type and class.
std::vector<DataProblem> OverlappingPeriodsOf(Backend& be, std::string_view type, std::string_view klass) {
    struct Period {
        std::string key;  // ANO 'yyyy', MES 'mm', PERIODO 'pp'
        int32_t first = 0, last = 0;
    };
    std::map<std::pair<std::string, std::string>, std::vector<Period>> payrolls;
    std::vector<Cell> params;
    std::string sql = "SELECT TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL FROM CPR";
    if (!type.empty()) {
        sql += " WHERE TIPO_NOM = ? AND CLASE_NOM = ?";
        params = {Cell::text(Clip(type)), Cell::text(Clip(klass))};
    }
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    while (c->next(row)) {
        Period p;
        // a period of no readable days is named by the rules of its values
        if (!StoredDate(row[5], p.first) || !StoredDate(row[6], p.last) || p.first == 0 || p.last == 0 ||
            p.first > p.last)
            continue;
        p.key = "ANO=" + Quoted(row[2]) + " MES=" + Quoted(row[3]) + " PERIODO=" + Quoted(row[4]);
        payrolls[{Clip(row[0].asText()), Clip(row[1].asText())}].push_back(std::move(p));
    }
    std::vector<DataProblem> out;
    for (auto& [payroll, periods] : payrolls) {
        // Sorting by first day means a period can only run into those before it, which the loop
        // below relies on.
        std::stable_sort(periods.begin(), periods.end(),
                         [](const Period& a, const Period& b) { return a.first < b.first; });
        // Comparing with the direct neighbour alone would miss overlaps. With days 1-31, 5-10 and
        // 20-25, the third starts after the second ends, yet lies inside the first; `reach` stays
        // at the first because 10 is not above 31, so 20 is tested against 31 and reported. Each
        // period is reported at most once.
        for (size_t i = 1; i < periods.size(); ++i) {
            // the period that reaches furthest among those before
            size_t reach = 0;
            for (size_t k = 1; k < i; ++k)
                if (periods[k].last > periods[reach].last) reach = k;
            const Period &p = periods[i], &q = periods[reach];
            // Both ends belong to a period, so one that starts on the day another ends overlaps
            // it; it must start at least a day later.
            if (p.first > q.last) continue;
            out.push_back({"CPR", "F_INICIAL",
                           "CPR row TIPO_NOM='" + payroll.first + "' CLASE_NOM='" + payroll.second + "' " + p.key +
                               ": CPR.F_INICIAL '" + DateYmd(p.first) + "' is inside the period " + q.key + " (" +
                               DateYmd(q.first) + " to " + DateYmd(q.last) + ") of the same payroll",
                           OnBadValue::RefuseRun});
        }
    }
    return out;
}

std::vector<DataProblem> DatesAsTextOf(Backend& be, std::string_view table) {
    std::vector<DataProblem> out;
    const TableDef* t = findTable(table);
    if (!t) return out;
    for (const auto& col : t->columns) {
        // Other date columns are passed over, since text there does not change what the
        // procedure's statements compare or sort.
        if (col.kind != ColumnKind::Date || !ComparedAsDate(t->name, col.name)) continue;
        // One problem stands for the whole column, with the count of text values and the least of
        // them as the example.
        if (const Backend::TextValues text = be.textValuesIn(t->name, col.name); text.count > 0)
            out.push_back({t->name, col.name,
                           t->name + "." + col.name + " holds " + std::to_string(text.count) +
                               " dates as text (such as '" + Clip(text.least) +
                               "'), which the procedure's statements compare as text; store them as yyyymmdd "
                               "integers",
                           OnBadValue::RefuseRun});
    }
    return out;
}

}  // namespace frtgn
