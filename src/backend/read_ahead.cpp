// Reads of the employees to come, made ahead (see read_ahead.h).
#include "backend/read_ahead.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "backend/statement_shape.h"
#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {
namespace {

// Changes the text byte for byte, so an offset found in the upper-cased copy also holds in the
// original. shapeOf relies on this when it cuts head, tail and order out of the text as written.
std::string UpperText(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `shape` with its "?" given back their literals, quoted as a statement
// writes them (a quote doubled).
std::string WithLiterals(std::string_view shape, const std::vector<std::string>& literals) {
    std::string out;
    size_t next = 0;
    for (char c : shape) {
        // A mark beyond the last literal stays a "?". With the one literal O'B, the shape "A = ?"
        // becomes "A = 'O''B'".
        if (c != '?' || next >= literals.size()) {
            out += c;
            continue;
        }
        out += '\'';
        for (char l : literals[next]) {
            if (l == '\'') out += '\'';
            out += l;
        }
        out += '\'';
        ++next;
    }
    return out;
}

// The values but the employee's, as a key.
std::string OthersKey(const std::string& text, const std::vector<Cell>& values, size_t employeeAt) {
    // Each value goes in behind a separator and a digit for its type, so the text 5 and the
    // integer 5 give different keys. The closing separator keeps the employee code, which the
    // caller appends, apart from the last value.
    std::string key = text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == employeeAt) continue;
        key += '\x1f';
        key += static_cast<char>('0' + static_cast<int>(values[i].type));
        key += values[i].type == Cell::Type::Text ? values[i].s
               : values[i].type == Cell::Type::Real ? std::to_string(values[i].d)
                                                     : std::to_string(values[i].i);
    }
    return key + '\x1e';
}

}  // namespace

void ReadAhead::setUpcoming(std::vector<std::string> codes) {
    codes_ = std::move(codes);
    position_.clear();
    windowed_.clear();
    // A code listed twice keeps its first place, because emplace does not replace. The shapes
    // already analysed stay, with the row counts they have learned.
    for (size_t i = 0; i < codes_.size(); ++i) position_.emplace(codes_[i], i);
}

ReadAhead::Shape& ReadAhead::shapeOf(const std::string& text) {
    auto found = shapes_.find(text);
    if (found != shapes_.end()) return found->second;
    // The entry is made before the checks, so every early return below leaves it with usable
    // false, and the same text is next refused by the lookup alone.
    Shape& s = shapes_[text];
    const std::string u = UpperText(text);
    const size_t start = u.find_first_not_of(' ');
    if (start == std::string::npos || u.compare(start, 7, "SELECT ") != 0) return s;
    // A parenthesis may open a subquery, a call or a group of conditions, and quoted text could
    // hold words that the searches below would take for SQL. A statement with bound values that
    // also contains a quoted literal stops here too.
    if (u.find('(') != std::string::npos || u.find('\'') != std::string::npos || u.find('"') != std::string::npos)
        return s;
    // Each of these would change the result once the condition covers several employees: a LIMIT,
    // for one, would count the rows of the whole window and not those of each employee.
    for (const char* word : {" JOIN ", " UNION ", " GROUP ", " DISTINCT ", " LIMIT ", " OFFSET ", " OR "})
        if (u.find(word) != std::string::npos) return s;
    if (u.find("SELECT", start + 6) != std::string::npos) return s;
    const size_t from = u.find(" FROM ");
    const size_t where = u.find(" WHERE ");
    const size_t order = u.find(" ORDER BY ");
    if (from == std::string::npos || where == std::string::npos || order == std::string::npos ||
        !(from < where && where < order) || u.find(" ORDER BY ", order + 1) != std::string::npos)
        return s;
    // one table, named alone
    size_t t = from + 6;
    while (t < where && u[t] == ' ') ++t;
    size_t te = t;
    while (te < where && IsWord(u[te])) ++te;
    // Only blanks may stand between the table's name and WHERE, so an alias or a second table
    // after a comma is refused. `where` is the place of the blank before the word, hence the + 1.
    if (te == t || u.find_first_not_of(' ', te) != where + 1) return s;
    const std::string table = u.substr(t, te - t);
    const TableDef* def = findTable(table);
    if (!def || !def->storedOrder) return s;
    bool hasEmployee = false;
    for (const ColumnDef& c : def->columns) hasEmployee = hasEmployee || c.name == "EMPLEADO";
    if (!hasEmployee) return s;
    // the employee's column among the result's
    const std::string list = u.substr(start + 7, from - (start + 7));
    // Without the employee's column in the result the window's rows could not be dealt out to
    // their employees. Items are compared whole once trimmed, so a renamed column does not count.
    bool listed = false;
    size_t item = 0;
    while (item <= list.size()) {
        size_t comma = list.find(',', item);
        if (comma == std::string::npos) comma = list.size();
        std::string word = list.substr(item, comma - item);
        word.erase(0, word.find_first_not_of(' '));
        word.erase(word.find_last_not_of(' ') + 1);
        listed = listed || word == "*" || word == table + ".*" || word == "EMPLEADO" || word == table + ".EMPLEADO";
        item = comma + 1;
    }
    if (!listed) return s;
    // exactly one "EMPLEADO = ?" in the conditions
    const std::string conditions = u.substr(where, order - where);
    size_t at = conditions.find("EMPLEADO");
    // The search also finds the name inside longer ones. A second find is refused, and the checks
    // that follow turn away a longer name on either side: a word character before it, or anything
    // but blanks and "=" after it.
    if (at == std::string::npos || conditions.find("EMPLEADO", at + 1) != std::string::npos) return s;
    size_t column = where + at;  // the column as written, with its qualifier
    if (column >= table.size() + 1 && u[column - 1] == '.') {
        if (u.compare(column - 1 - table.size(), table.size(), table) != 0) return s;
        column -= table.size() + 1;
    }
    if (column == 0 || IsWord(u[column - 1]) || u[column - 1] == '.') return s;
    size_t eq = where + at + 8;
    while (eq < order && u[eq] == ' ') ++eq;
    if (eq >= order || u[eq] != '=') return s;
    size_t mark = eq + 1;
    while (mark < order && u[mark] == ' ') ++mark;
    if (mark >= order || u[mark] != '?') return s;
    // For "SELECT * FROM T WHERE A = ? AND EMPLEADO = ? ORDER BY B", one mark comes before the
    // employee's, so employeeAt is 1. head ends just before the "=", tail is " ORDER BY B", order
    // is "EMPLEADO, " and orderAt is 10, the length of " ORDER BY ".
    s.employeeAt = static_cast<size_t>(std::count(u.begin(), u.begin() + static_cast<long>(mark), '?'));
    s.head = text.substr(0, eq);
    s.tail = text.substr(mark + 1);
    s.order = text.substr(column, where + at + 8 - column) + ", ";
    s.orderAt = order + 10 - (mark + 1);
    s.usable = true;
    return s;
}

void ReadAhead::before(std::string_view sql, std::span<const Cell> params, ReadCache& cache, const Run& run) {
    if (codes_.empty()) return;
    std::string text;
    std::vector<Cell> values;
    std::vector<std::string> literals;
    const bool literal = params.empty();
    if (literal) {
        std::string shape;
        if (!ShapeOf(sql, shape, literals) || literals.empty()) return;
        // The rows are kept under the text that WithLiterals builds, so unless that text equals
        // `sql` byte for byte, the employee's own read would never find them.
        if (WithLiterals(shape, literals) != sql) return;  // a literal written another way
        text = std::move(shape);
        for (const auto& l : literals) values.push_back(Cell::text(l));
    } else {
        text.assign(sql);
        values.assign(params.begin(), params.end());
    }
    if (cache.clears() != cacheClears_) {
        windowed_.clear();  // what was fetched ahead is gone with the rest
        cacheClears_ = cache.clears();
    }
    Shape& s = shapeOf(text);
    if (!s.usable || s.employeeAt >= values.size() || values[s.employeeAt].type != Cell::Type::Text) return;
    const std::string& code = values[s.employeeAt].s;
    const auto place = position_.find(code);
    if (place == position_.end()) return;
    const std::string others = OthersKey(text, values, s.employeeAt);
    // Marked before anything is fetched, so a fetch that fails or is not worth making is not tried
    // again for this employee. The others of the window are marked only once their rows are there.
    if (!windowed_.insert(others + code).second) return;

    // a window of about 512 rows, of a power of two employees (few texts)
    size_t employees = 4;
    while (employees < 128 && static_cast<double>(employees * 2) * s.rowsPerEmployee <= 512) employees *= 2;
    // At 10 rows per employee the doubling stops at 32, as 64 would mean 640 rows; at 1 row it
    // goes on to the limit of 128. The window begins with the employee being read and passes over
    // later codes already fetched.
    std::vector<std::string> window;
    for (size_t i = place->second; i < codes_.size() && window.size() < employees; ++i)
        if (i == place->second || !windowed_.count(others + codes_[i])) window.push_back(codes_[i]);
    // For a single employee the window would save nothing over the read itself. A short window is
    // then filled up with its last code, which keeps the number of marks a power of two and adds
    // no rows to an IN list.
    if (window.size() < 2) return;
    while (window.size() < employees) window.push_back(window.back());

    std::string windowText = s.head + "IN (";
    for (size_t i = 0; i < window.size(); ++i) windowText += i ? ", ?" : "?";
    windowText += ")" + s.tail.substr(0, s.orderAt) + s.order + s.tail.substr(s.orderAt);
    // The values must follow the order of the marks: those before the employee's, then one for
    // each place in the window, then the rest. Each code is put into a copy of the employee's
    // cell, so its type and kind stay the same.
    std::vector<Cell> windowValues(values.begin(), values.begin() + static_cast<long>(s.employeeAt));
    for (const std::string& w : window) {
        Cell c = values[s.employeeAt];
        c.s = w;
        windowValues.push_back(std::move(c));
    }
    windowValues.insert(windowValues.end(), values.begin() + static_cast<long>(s.employeeAt) + 1, values.end());

    std::unordered_map<std::string, std::vector<std::vector<Cell>>> rows;
    std::vector<std::string> columns;
    std::vector<ColumnKind> kinds;
    size_t total = 0;
    try {
        std::unique_ptr<Cursor> cursor;
        if (literal) {
            // written with its literals, as the reads it answers are (a
            // backend binds a literal as it stands, a value as a text it
            // may clip)
            std::vector<std::string> written;
            for (const Cell& v : windowValues) written.push_back(v.s);
            cursor = run(WithLiterals(windowText, written), {});
        } else {
            cursor = run(windowText, windowValues);
        }
        columns = cursor->columns();
        kinds = cursor->kinds();
        size_t employeeColumn = columns.size();
        for (size_t i = 0; i < columns.size(); ++i)
            if (UpperText(columns[i]) == "EMPLEADO") employeeColumn = i;
        if (employeeColumn == columns.size()) return;
        std::vector<Cell> row;
        while (cursor->next(row)) {
            const Cell& e = row[employeeColumn];
            // A code that is not text, or more than 64 rows for each place in the window (2048 for
            // 32 places), gives up the whole window. Nothing has been put in the cache yet, so no
            // employee is left with part of his rows.
            if (e.type != Cell::Type::Text || ++total > 64 * window.size()) return;
            rows[Clip(e.s)].push_back(row);  // the codes compare without trailing blanks
        }
    } catch (const DatabaseError&) {
        return;  // each employee's read runs alone, and says what the database says
    }
    ++windows_;
    size_t distinct = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        const std::string& w = window[i];
        // The codes that fill up the window are passed over. Their rows have already been moved
        // out, so a second turn would replace the entry with an empty one and count the employee
        // twice.
        if (i > 0 && w == window[i - 1]) continue;
        ++distinct;
        windowed_.insert(others + w);
        auto e = std::make_shared<ReadCache::Entry>();
        e->columns = columns;
        e->kinds = kinds;
        // An employee with no rows still gets an entry, an empty one, so his read is also answered
        // from memory.
        if (auto it = rows.find(w); it != rows.end()) e->rows = std::move(it->second);
        if (literal) {
            literals[s.employeeAt] = w;
            cache.keep(WithLiterals(text, literals), {}, std::move(e));
        } else {
            // This overwrites the cell that `code` refers to, so `code` must not be used from here
            // on.
            values[s.employeeAt].s = w;
            cache.keep(sql, values, std::move(e));
        }
    }
    // The mean of the old estimate and this window's count: from 1, a window with 10 rows per
    // employee gives 5.5, and the next window takes 64 employees, not 128. The floor keeps the
    // estimate above zero.
    s.rowsPerEmployee = std::max(0.5, (s.rowsPerEmployee + static_cast<double>(total) / static_cast<double>(distinct)) / 2);
}

}  // namespace frtgn
