// Whole tables checked by the data rules.
#include "validation/data_scan.h"

#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {

namespace {

constexpr const char* kReadTables[] = {"EMP",  "HSL",  "CPT",  "CAD",  "TNM", "NOM", "CPR", "PRT", "OGR", "HCP",
                                       "EMPM", "EMPC", "PTUD", "PTLQ", "VAC", "HVA", "EMR", "VLD", "TAG", "LIQ"};

// The columns that name a row of a process-level table: its key, else its
// first index.
std::vector<std::string> NamingColumns(const TableDef& t) {
    if (!t.primaryKey.empty()) return t.primaryKey;
    if (!t.indexes.empty()) return t.indexes.front().columns;
    return {};
}

std::string Quoted(const Cell& v) { return v.isNull() ? "NULL" : "'" + Clip(v.asText()) + "'"; }

}  // namespace

std::string DescribeProblem(const DataProblem& p) {
    return p.text + (p.action == OnBadValue::SkipRow ? ": row not read (the run pays no novelty computed without it)"
                                                     : ": the run is refused (nothing written)");
}

std::span<const char* const> TablesTheRunReads() { return kReadTables; }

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
    bool mapped = false;
    while (c->next(row)) {
        if (!mapped) {
            columns = c->columns();
            for (const auto& n : NamingColumns(*t))
                for (size_t i = 0; i < columns.size(); ++i)
                    if (EqualsNoCase(columns[i], n)) naming.push_back(static_cast<int>(i));
            mapped = true;
        }
        // the one decision the run reads its rows by
        for (RefusedValue& v : RowProblems(t->name, columns, row)) {
            if (v.employee.empty() && !naming.empty() && !HoldsEmployeeRows(t->name)) {
                v.key = "row";
                for (int k : naming) v.key += " " + ClipUpper(columns[static_cast<size_t>(k)]) + "=" + Quoted(row[k]);
            }
            out.push_back({t->name, v.column, DescribeValue(t->name, v), action});
        }
    }
    return out;
}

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
        for (size_t i = 0; i < key.size(); ++i) shown += (i ? ", " : "") + key[i] + " " + Quoted(row[i]);
        out.push_back({std::string(table), key.back(),
                       std::string(table) + " holds " + row[key.size()].asText() + " rows of the key " + shown +
                           ", which the run reads by key",
                       OnBadValue::RefuseRun});
    }
    return out;
}

std::vector<DataProblem> DatesAsTextOf(Backend& be, std::string_view table) {
    std::vector<DataProblem> out;
    const TableDef* t = findTable(table);
    if (!t) return out;
    for (const auto& col : t->columns) {
        if (col.kind != ColumnKind::Date || !ComparedAsDate(t->name, col.name)) continue;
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
