// The unique keys a run's transaction has seen (see pg_known_keys.h).
#include "backend/postgresql/pg_known_keys.h"

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <cmath>

#include "backend/postgresql/pg_session.h"
#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn::pg {
namespace {

// A key value as the server compares it: a real as its number (-0 equals
// 0, NaN equals NaN), a text byte for byte (the columns' collation is "C").
bool Compared(const std::string& text, bool real, std::string& out) {
    if (!real) {
        out = text;
        return true;
    }
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (d == 0) d = 0;
    if (std::isnan(d)) {
        out = "nan";
        return true;
    }
    std::array<char, 64> buf{};
    auto [p, ec2] = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    if (ec2 != std::errc()) return false;
    out.assign(buf.data(), p);
    return true;
}

}  // namespace

KnownKeys::Plan& KnownKeys::planFor(const std::string& table, std::span<const std::string> columns) {
    std::string id = table;
    for (const auto& c : columns) id += "," + c;
    auto it = plans_.find(id);
    if (it != plans_.end()) return it->second;
    Plan plan;
    const TableDef* def = findTable(table);
    const IndexDef* unique = nullptr;
    int uniques = 0;
    if (def) {
        uniques = def->primaryKey.empty() ? 0 : 1;
        for (const IndexDef& ix : def->indexes)
            if (ix.unique && ++uniques == 1) unique = &ix;
    }
    if (uniques == 1 && unique && !unique->columns.empty()) {
        plan.usable = true;
        for (const std::string& name : unique->columns) {
            size_t at = 0;
            while (at < columns.size() && Upper(columns[at]) != name) ++at;
            const ColumnDef* col = nullptr;
            for (const ColumnDef& c : def->columns)
                if (c.name == name) col = &c;
            if (at == columns.size() || !col) plan.usable = false;
            plan.at.push_back(at);
            plan.real.push_back(col && col->kind == ColumnKind::Real);
        }
        plan.read = "SELECT " + unique->columns.back() + " FROM " + table;
        for (size_t k = 0; k + 1 < unique->columns.size(); ++k)
            plan.read += (k ? " AND " : " WHERE ") + unique->columns[k] + " = $" + std::to_string(k + 1);
    }
    return plans_.emplace(std::move(id), std::move(plan)).first->second;
}

bool KnownKeys::freeKey(Session& s, const std::string& table, std::span<const std::string> columns,
                        const std::vector<std::optional<std::string>>& values) {
    Plan& plan = planFor(table, columns);
    if (!plan.usable) return false;
    // The stretch: the table and every key value but the last, each as sent.
    std::string stretch = table;
    std::vector<std::optional<std::string>> leading;
    std::string last;
    for (size_t k = 0; k < plan.at.size(); ++k) {
        const auto& v = values[plan.at[k]];
        if (!v) return false;  // a key with a NULL is refused by no key: it goes as it is
        std::string compared;
        if (!Compared(*v, plan.real[k], compared)) return false;
        if (k + 1 == plan.at.size()) {
            last = std::move(compared);
            break;
        }
        stretch += '\x1f' + std::to_string(compared.size()) + ':' + compared;
        leading.push_back(*v);
    }
    auto it = stretches_.find(stretch);
    if (it == stretches_.end()) {
        std::unordered_set<std::string> taken;
        std::vector<std::optional<std::string>> lockKey{stretch};
        try {
            auto results = s.runGuarded(
                {Exec("SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(current_schema()), hashtext($1))) AS l",
                      &lockKey),
                 Exec(plan.read, &leading)});
            const PGresult* r = results.back().get();
            for (int row = 0; row < PQntuples(r); ++row) {
                std::string compared;
                if (PQgetisnull(r, row, 0)) continue;
                if (!Compared(PQgetvalue(r, row, 0), plan.real.back(), compared)) {
                    plan.usable = false;  // a key the server holds in a form not compared here
                    return false;
                }
                taken.insert(std::move(compared));
            }
        } catch (const DatabaseError&) {
            plan.usable = false;  // every add to it goes as it is, and says what the server says
            return false;
        }
        it = stretches_.emplace(std::move(stretch), std::move(taken)).first;
    }
    return it->second.insert(std::move(last)).second;
}

}  // namespace frtgn::pg
