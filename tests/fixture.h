// Test fixture: an in-memory SQLite database with the whole schema, a data
// library and a run object on it, helpers to add rows and read the trace.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "external/backend.h"
#include "external/data_library.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn::test {

// A date as a day number, from year, month, day.
inline int32_t D(int y, int m, int d) { return DayNumber(y, m, d); }

struct Col {
    std::string name;
    Cell value;
    Col(std::string n, const char* v) : name(std::move(n)), value(Cell::text(v)) {}
    Col(std::string n, std::string v) : name(std::move(n)), value(Cell::text(std::move(v))) {}
    Col(std::string n, double v) : name(std::move(n)), value(Cell::real(v)) {}
    Col(std::string n, int v) : name(std::move(n)), value(Cell::integer(v)) {}
    Col(std::string n, Cell v) : name(std::move(n)), value(std::move(v)) {}
};
inline Cell Date(int y, int m, int d) { return Cell::date(DayNumber(y, m, d)); }
inline Cell Time(int h, int m) { return Cell::time((h * 60 + m) * 6000); }

class RunFixture {
public:
    explicit RunFixture(const std::string& path = ":memory:")
        : backend(openSqlite(path, false)), db(std::make_unique<DataLibrary>(*backend)) {
        backend->createSchema();
        run = std::make_unique<FrtgnRun>(*db, RunHost{});
    }

    void Insert(const std::string& table, std::initializer_list<Col> cols) {
        std::vector<std::string> names;
        std::vector<Cell> values;
        for (const auto& c : cols) {
            names.push_back(c.name);
            values.push_back(c.value);
        }
        backend->insert(table, names, values);
    }
    // A concept parameter (VCP) and a run parameter (VSV).
    void Param(const std::string& conceptCode, const std::string& key, const std::string& value) {
        Insert("VCP", {{"CONCEPTO", conceptCode}, {"CLAVE", key}, {"VALOR", value}});
    }
    void RunParam(const std::string& key, const std::string& value) {
        Insert("VSV", {{"CLAVE", key}, {"VALOR", value}});
    }
    // Loads parameters into the payroll library (as a run does at start).
    void LoadParameters() { run->lib.LoadParameters(); }

    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        auto c = backend->query("SELECT TEXTO FROM RRU ORDER BY ID");
        std::vector<Cell> row;
        while (c->next(row)) lines.push_back(row[0].asText());
        return lines;
    }
    // The trace log holds its lines without trailing blanks.
    bool TraceHas(const std::string& line) {
        for (const auto& l : Trace())
            if (l == Clip(line)) return true;
        return false;
    }

    std::unique_ptr<Backend> backend;
    std::unique_ptr<DataLibrary> db;
    std::unique_ptr<FrtgnRun> run;
};

}  // namespace frtgn::test
