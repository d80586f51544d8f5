// Listings as tables, CSV and JSON.
#include "app/listing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/run_types.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// Characters, not bytes: names are UTF-8.
size_t Width(std::string_view s) {
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, and these are not
    // counted: "año" is 4 bytes but 3 characters.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// JSON text of a value on one line, with a blank after each comma of an
// array (the listings' layout); bytes that are not UTF-8 become U+FFFD.
std::string Dumped(const nlohmann::json& j) {
    // Arrays are put together by hand because dump's one-line form has no blank after the comma;
    // nested arrays go through the same path, so [1,[2,3]] becomes "[1, [2, 3]]". With the
    // library's default error handler a byte that is not UTF-8 would throw instead of being
    // replaced.
    if (!j.is_array()) return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out = "[";
    for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + Dumped(j[i]);
    return out + "]";
}

// An explicit JSON value wins over the text, which is how a flag shown as "yes" becomes true and a
// missing date null. A number cell's text must be a valid JSON number, since parse throws on
// anything else.
std::string JsonValue(const ListingCell& c) {
    if (c.json) return Dumped(*c.json);
    // a number's plain text read as the JSON number it spells: the same
    // digits out (a plain decimal of at most 15 digits is its double's
    // shortest form)
    return c.number ? Dumped(nlohmann::json::parse(c.text)) : JsonString(c.text);
}

}  // namespace

ListingFormat ParseListingFormat(std::string_view text) {
    if (EqualsNoCase(text, "table")) return ListingFormat::Table;
    if (EqualsNoCase(text, "csv")) return ListingFormat::Csv;
    if (EqualsNoCase(text, "json")) return ListingFormat::Json;
    throw UsageError(Say(N_("--format must be table, csv or json, got '{value}'"), fmt::arg("value", text)));
}

ListingCell TextCell(std::string text) { return {std::move(text), false, {}, {}}; }
// The value travels along as the figure, and WriteTable spells it for people when it needs it.
// CountCell, by contrast, makes its grouped form at once.
ListingCell NumberCell(double value) { return {TraceNumber(value), true, {}, {}, value}; }
ListingCell IntegerCell(long long value) { return {std::to_string(value), true, {}, {}}; }
ListingCell CountCell(long long value) {
    return {std::to_string(value), true, {}, WholeForPeople(value, CurrentLanguage())};
}
ListingCell FlagCell(bool on) { return {on ? "yes" : "", false, nlohmann::json(on), {}}; }

std::string FigureForPeople(double value) {
    // As rounding comes first, 2.999 counts as whole and shows as 3, while 0.5 is shown with two
    // decimals.
    const double r = RoundDecimal(value, 2);
    return DecimalForPeople(r, r == std::trunc(r) ? 0 : 2, CurrentLanguage());
}

ListingCell DateCell(int dayNumber) {
    // Zero and negative day numbers both mean no date. The explicit null is needed because the
    // blank text alone would come out in JSON as "".
    if (dayNumber <= 0) return {"", false, nlohmann::json(nullptr), {}};
    return {DateIso(dayNumber), false, {}, {}};
}

std::string JsonString(std::string_view text) { return Dumped(nlohmann::json(std::string(text))); }

CsvStyle SpreadsheetCsv() {
    // Spanish decimals use the comma, so the fields need another separator; with "," for both,
    // each decimal amount would have to be quoted.
    if (CurrentLanguage() == Language::Spanish) return {true, ';', ',', true};
    return {true, ',', '.', true};
}

namespace {

// CsvField's text appended to `out`.
void AppendCsvField(std::string& out, std::string_view text, char separator, bool forImport) {
    // An import also gets quotes around a field with ';' or a leading blank, whatever the
    // separator. Other fields are appended as they are, which spares a temporary string per cell.
    // A quoted one has its quotes doubled: say "hi" becomes "say ""hi""".
    const bool plain = text.find_first_of("\"\r\n") == std::string_view::npos &&
                       text.find(separator) == std::string_view::npos &&
                       !(forImport && (text.find(';') != std::string_view::npos || text.starts_with(' ')));
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string CsvField(std::string_view text, char separator, bool forImport) {
    std::string out;
    AppendCsvField(out, text, separator, forImport);
    return out;
}

// Headings are translated once, here, so the language has to be set before the listing is built.
// Blank ones are left alone.
Listing::Listing(std::vector<ListingColumn> columns) : columns_(std::move(columns)) {
    for (auto& c : columns_)
        if (!c.heading.empty()) c.heading = _(c.heading.c_str());
}

std::string SpreadsheetText(std::string_view text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + std::string(text);
    return std::string(text);
}

// Rows added by hand come before those of the source. The source runs anew on each call, so it
// must be repeatable: WriteTable goes through it twice. Without a source the call is skipped, as
// an empty std::function would throw.
void Listing::ForEach(const ListingSink& sink) const {
    for (const auto& row : rows_) sink(row);
    if (source_) source_(sink);
}

void Listing::WriteSeparated(std::ostream& out, char separator, size_t columns) const {
    // Asking for more columns than there are gives them all. Each row needs at least that many
    // cells, and their plain text is written without quoting, not the form a table shows.
    columns = std::min(columns, columns_.size());
    for (size_t i = 0; i < columns; ++i) out << (i ? std::string(1, separator) : "") << columns_[i].heading;
    out << "\n";
    ForEach([&](const ListingRow& row) {
        for (size_t i = 0; i < columns; ++i) out << (i ? std::string(1, separator) : "") << row[i].text;
        out << "\n";
    });
}

// Cells are matched to keys by position, so a row must have one for each column, in the same
// order.
std::string Listing::JsonObject(const ListingRow& row) const {
    std::string s = "{";
    for (size_t i = 0; i < columns_.size(); ++i)
        s += (i ? ", " : "") + JsonString(columns_[i].key) + ": " + JsonValue(row[i]);
    return s + "}";
}

// The separator is written before each row, as a streamed source does not tell which row is the
// last. No rows gives "[]". With an indent of 2 the rows sit 4 blanks in and the closing bracket
// 2; the opening one is not indented, so it can follow a member name.
void Listing::WriteJsonArray(std::ostream& out, int indent) const {
    const std::string margin(static_cast<size_t>(indent), ' ');
    bool first = true;
    out << "[";
    ForEach([&](const ListingRow& row) {
        out << (first ? "\n" : ",\n") << margin << "  " << JsonObject(row);
        first = false;
    });
    out << (first ? "]" : "\n" + margin + "]");
}

std::string Listing::CsvHeader(const CsvStyle& csv) const {
    std::string out = csv.byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < columns_.size(); ++i)
        out += (i ? std::string(1, csv.separator) : "") + CsvField(columns_[i].key, csv.separator);
    return out + "\r\n";
}

std::string Listing::CsvLine(const ListingRow& row, const CsvStyle& csv) const {
    std::string out;
    // It is declared outside the loop body because `text` points into it until the field has been
    // appended.
    std::string changed;  // a field's text when the style changes it
    for (size_t i = 0; i < row.size(); ++i) {
        std::string_view text = row[i].text;
        if (row[i].number && csv.decimal != '.') {
            changed.assign(text);
            std::replace(changed.begin(), changed.end(), '.', csv.decimal);
            text = changed;
        }
        // Number cells are passed over, so -5 stays a number and gets no '. For texts this step
        // precedes the quoting, which puts the ' inside the quotes.
        if (!row[i].number && csv.neutralise) {
            changed = SpreadsheetText(text);
            text = changed;
        }
        if (i) out += csv.separator;
        AppendCsvField(out, text, csv.separator, false);
    }
    out += "\r\n";
    return out;
}

void Listing::Write(std::ostream& out, ListingFormat format, const CsvStyle& csv) const {
    switch (format) {
        case ListingFormat::Json:
            WriteJsonArray(out);
            out << "\n";
            return;
        case ListingFormat::Csv:
            out << CsvHeader(csv);
            ForEach([&](const ListingRow& row) { out << CsvLine(row, csv); });
            return;
        case ListingFormat::Table: WriteTable(out); return;
    }
}

void Listing::WriteTable(std::ostream& out) const {
    // first pass: the widths, and which columns hold numbers (their
    // headings sit to the right, over the numbers)
    std::vector<size_t> width(columns_.size());
    // One number cell is enough to move a column's heading to the right, even if other cells in it
    // are text.
    std::vector<bool> numeric(columns_.size(), false);
    for (size_t i = 0; i < columns_.size(); ++i) width[i] = Width(columns_[i].heading);
    // a cell's table form; an amount's figure is spelt into `figure` (the
    // callers' use of the reference ends before the next call)
    std::string figure;
    auto shown = [&figure](const ListingCell& c) -> const std::string& {
        if (c.figure) return figure = FigureForPeople(*c.figure);
        return c.shown.empty() ? c.text : c.shown;
    };
    // This pass also sets the limit on rows: one with more cells than there are columns would
    // index past both vectors.
    ForEach([&](const ListingRow& row) {
        for (size_t i = 0; i < row.size(); ++i) {
            width[i] = std::max(width[i], Width(shown(row[i])));
            numeric[i] = numeric[i] || row[i].number;
        }
    });
    auto line = [&](auto cellText, auto rightAligned) {
        std::string s;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const std::string& t = cellText(i);
            // The subtraction is unsigned and relies on the second pass giving the same texts as
            // the first; a wider cell would wrap it. A last column aligned left is not padded, so
            // lines do not end in blanks.
            const std::string gap(width[i] - Width(t), ' ');
            if (i) s += "  ";
            s += rightAligned(i) ? gap + t : (i + 1 == columns_.size() ? t : t + gap);
        }
        out << s << "\n";
    };
    line([&](size_t i) -> const std::string& { return columns_[i].heading; },
         [&](size_t i) { return static_cast<bool>(numeric[i]); });
    // Cells are aligned by their own kind and not by the column's, so a text in a numeric column
    // stays on the left.
    ForEach([&](const ListingRow& row) {
        line([&](size_t i) -> const std::string& { return shown(row[i]); }, [&](size_t i) { return row[i].number; });
    });
}

}  // namespace frtgn
