// The listings of the review commands (novelties, runs, trace) in the three
// forms a user asks for: a table for reading, CSV for a spreadsheet
// (RFC 4180: fields quoted where needed, CRLF line ends, plain decimals so
// numbers open as numbers) and JSON for programs (an array of objects).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

class UsageError;

enum class ListingFormat { Table, Csv, Json };

// "table", "csv" or "json" (any case); throws UsageError naming the value.
ListingFormat ParseListingFormat(std::string_view text);

// One value of a listing: a text, or a number already in its plain form.
struct ListingCell {
    std::string text;
    bool number = false;  // right-aligned; unquoted in JSON
    std::string json;     // the JSON form when it differs (true, null, ...)
};
ListingCell TextCell(std::string text);
ListingCell NumberCell(double value);  // plain decimal, never an exponent
ListingCell IntegerCell(long long value);
ListingCell DateCell(int dayNumber);  // "2024-01-16"; blank (JSON null) for no date
ListingCell FlagCell(bool on);        // "yes" or blank; JSON true or false

struct ListingColumn {
    std::string key;      // CSV header and JSON member name
    std::string heading;  // table heading
};

using ListingRow = std::vector<ListingCell>;
using ListingSink = std::function<void(const ListingRow&)>;
// Gives the rows to the sink, in order; may be called more than once.
using ListingSource = std::function<void(const ListingSink&)>;

class Listing {
public:
    explicit Listing(std::vector<ListingColumn> columns) : columns_(std::move(columns)) {}
    void Add(ListingRow row) { rows_.push_back(std::move(row)); }
    // Rows read only as they are written, after those added: a listing of
    // a million novelties is never held whole (a table reads them twice,
    // first for the widths of its columns).
    void SetSource(ListingSource source) { source_ = std::move(source); }
    // Table: columns aligned (numbers to the right) and separated by two
    // blanks, the headings first. CSV: the keys first. JSON: an array.
    void Write(std::ostream& out, ListingFormat format) const;
    // The headings and the texts of the first `columns` columns, each line
    // joined by `separator` (the `|`-separated form of frtgn runs).
    void WriteSeparated(std::ostream& out, char separator, size_t columns) const;

private:
    void ForEach(const ListingSink& sink) const;
    void WriteTable(std::ostream& out) const;

    std::vector<ListingColumn> columns_;
    std::vector<ListingRow> rows_;
    ListingSource source_;
};

// A JSON string literal, escaped.
std::string JsonString(std::string_view text);
// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view text);

}  // namespace frtgn
