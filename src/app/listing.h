// The listings of the review commands (novelties, runs, trace) in the three
// forms a user asks for: a table for reading, CSV for a spreadsheet
// (RFC 4180: fields quoted where needed, CRLF line ends, plain decimals so
// numbers open as numbers) and JSON for programs (an array of objects).
#pragma once

#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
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
    bool number = false;                 // right-aligned; a number in JSON
    std::optional<nlohmann::json> json;  // the JSON value when it differs (true, null, an array, ...)
    std::string shown;    // the table's form when it differs (a count for people)
    // an amount's value, which a table shows as a figure for people: made
    // only by a table, so CSV and JSON of a million novelties never spell
    // the figures they leave out
    std::optional<double> figure{};
};
ListingCell TextCell(std::string text);
// An amount, hours or a rate: plain decimal in CSV and JSON, never an
// exponent; a figure for people in a table.
ListingCell NumberCell(double value);
ListingCell IntegerCell(long long value);  // a number that names (a line, a novelty): plain everywhere
ListingCell CountCell(long long value);    // a count: grouped in a table

// A figure for people, in the user's language: thousands grouped, two
// decimals unless it is whole ("683,141,909", "10,833.33"; in Spanish
// "683.141.909", "10.833,33"). Every figure a table or a summary line
// shows for people is written by it.
std::string FigureForPeople(double value);
ListingCell DateCell(int dayNumber);  // "2024-01-16"; blank (JSON null) for no date
ListingCell FlagCell(bool on);        // "yes" or blank; JSON true or false

// How CSV is written: plain RFC 4180 ("," between fields, "." decimals),
// or for a spreadsheet (SpreadsheetCsv) with a byte-order mark, so that it
// reads the texts as UTF-8, and in Spanish ";" between fields and ","
// decimals, which a spreadsheet of that locale reads as numbers.
struct CsvStyle {
    bool byteOrderMark = false;
    char separator = ',';
    char decimal = '.';
    // For a spreadsheet: a text cell that starts with =, +, -, @, a tab or
    // a carriage return is written after a ' (it would take it for a
    // formula); --raw keeps them as they are.
    bool neutralise = false;
};
// The spreadsheet's CSV in the current language.
CsvStyle SpreadsheetCsv();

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
    // The headings are message ids (N_), shown in the current language.
    explicit Listing(std::vector<ListingColumn> columns);
    void Add(ListingRow row) { rows_.push_back(std::move(row)); }
    // Rows read only as they are written, after those added: a listing of
    // a million novelties is never held whole (a table reads them twice,
    // first for the widths of its columns).
    void SetSource(ListingSource source) { source_ = std::move(source); }
    // Table: columns aligned (numbers to the right) and separated by two
    // blanks, the headings first. CSV: the keys first. JSON: an array.
    void Write(std::ostream& out, ListingFormat format, const CsvStyle& csv = {}) const;
    // CSV a piece at a time, as Write writes it: the header (with the
    // byte-order mark when the style asks for one), then a line a row.
    std::string CsvHeader(const CsvStyle& csv = {}) const;
    std::string CsvLine(const ListingRow& row, const CsvStyle& csv = {}) const;
    // The headings and the texts of the first `columns` columns, each line
    // joined by `separator` (the `|`-separated form of frtgn runs).
    void WriteSeparated(std::ostream& out, char separator, size_t columns) const;
    // The rows as a JSON array, its lines indented by `indent` blanks.
    void WriteJsonArray(std::ostream& out, int indent = 0) const;
    // One row as a JSON object of this listing's columns.
    std::string JsonObject(const ListingRow& row) const;

private:
    void ForEach(const ListingSink& sink) const;
    void WriteTable(std::ostream& out) const;

    std::vector<ListingColumn> columns_;
    std::vector<ListingRow> rows_;
    ListingSource source_;
};

// A JSON string literal, as nlohmann-json writes it (bytes that are not
// UTF-8 become U+FFFD).
std::string JsonString(std::string_view text);
// A CSV field as RFC 4180 writes it: in quotes, quotes doubled, when it
// holds the separator, a quote or a line end. `forImport` quotes a ';' and
// a leading blank too, which frtgn import would read as a separator or
// drop. The one CSV writer of the listings, the web host's downloads and
// frtgn export.
std::string CsvField(std::string_view text, char separator = ',', bool forImport = false);
// `text` as a spreadsheet shows it and never runs it: after a ' when it
// starts with =, +, -, @, a tab or a carriage return.
std::string SpreadsheetText(std::string_view text);

}  // namespace frtgn
