// What every backend shares: the values crossing the boundary, and the choice
// of backend from a database target.
#include "backend/backend.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/values.h"

namespace frtgn {

// Reads a Cell, whichever type the engine delivered, as a number, a text or a day number, and
// picks the engine from the target string. The conversions switch on the cell's type; a null gives
// 0 or an empty text, and of them only StoredDate reports a value it cannot read. The target's
// prefix alone decides between PostgreSQL and SQLite, and a backend that does not override addRows
// loads rows through its own insert.
double Cell::asReal() const {
    switch (type) {
        case Type::Integer: return static_cast<double>(i);
        case Type::Real: return d;
        case Type::Text: return NumberOf(s);
        default: return 0;
    }
}

bool StoredDate(const Cell& v, int32_t& day) {
    day = 0;
    switch (v.type) {
        case Cell::Type::Null: return true;
        case Cell::Type::Integer:
            // The kind tells two integers apart: a Date cell holding 4 is already day 4, while any
            // other integer is taken as yyyymmdd, such as 20240131.
            if (v.kind == ColumnKind::Date) {
                day = static_cast<int32_t>(v.i);
                return true;
            }
            return StoredYmd(v.i, day);
        case Cell::Type::Real:
            // The comparison is negated so that NaN fails it too. The bound must come before the
            // cast, since converting a double outside int64_t's range is undefined; 20240131.5 is
            // refused for its fraction.
            if (!(std::fabs(v.d) <= 99991231.0) || v.d != std::trunc(v.d)) return false;
            return StoredYmd(static_cast<int64_t>(v.d), day);
        case Cell::Type::Text: return StoredDateText(v.s, day);
    }
    return false;
}

int64_t Cell::asInteger() const {
    switch (type) {
        case Type::Integer: return i;
        case Type::Real: return TruncInt64(d);
        case Type::Text: return TruncInt64(NumberOf(s));
        default: return 0;
    }
}

std::string Cell::asText() const {
    switch (type) {
        case Type::Integer: return std::to_string(i);
        case Type::Real:
            // a stored NaN or infinity (PostgreSQL keeps them) is shown as it is, never as a number
            if (std::isnan(d)) return "NaN";
            if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
            return TraceNumber(d);
        case Type::Text: return s;
        default: return "";
    }
}

bool IsPostgresTarget(std::string_view target) {
    return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

bool LooksLikeConnectionString(std::string_view target) {
    if (IsPostgresTarget(target)) return false;
    std::string lower;
    for (char c : target) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.starts_with("postgres") || lower.find("://") != std::string::npos) return true;
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user", "password", "passfile", "sslmode", "options",
                            "service", "application_name", "connect_timeout"}) {
        // a key of a key/value connection string: at the start or after a blank, then "="
        for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
            // Skips a key found inside a longer word: in "ghost=1" the "host" at position 1
            // follows a "g". The search then goes on, as a later occurrence may still count.
            if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != '\t') continue;
            // Blanks may stand before the "=", so "dbname = x" matches as "dbname=x" does.
            size_t p = lower.find_first_not_of(" \t", at + std::strlen(key));
            if (p != std::string::npos && lower[p] == '=') return true;
        }
    }
    return false;
}

namespace {
// One add a row, each refused at once.
class InsertEach final : public RowSink {
public:
    InsertEach(Backend& be, std::string_view table, std::vector<std::string> columns)
        : be_(be), table_(table), columns_(std::move(columns)) {}
    // A refusal leaves here as the exception insert throws, so finish has nothing left to send or
    // report. Rows added earlier stay in the open transaction until the caller ends it.
    void add(std::span<const Cell> values) override { be_.insert(table_, columns_, values); }
    void finish() override {}

private:
    Backend& be_;
    std::string table_;
    std::vector<std::string> columns_;
};
}  // namespace

std::unique_ptr<RowSink> Backend::addRows(std::string_view table, std::vector<std::string> columns) {
    return std::make_unique<InsertEach>(*this, table, std::move(columns));
}

std::unique_ptr<Backend> openBackend(const std::string& target, bool mustExist) {
    if (IsPostgresTarget(target)) return openPostgres(target);
    // mustExist matters only here; a PostgreSQL target ignores it.
    return openSqlite(target, mustExist);
}

}  // namespace frtgn
