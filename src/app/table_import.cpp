// CSV files in and out of the payroll tables. The file is parsed by libcsv
// (RFC 4180 quoting, strict), fed one line at a time so that each record
// knows the line it starts on; the separator, "," or ";", is the one the
// header row uses. The file is read twice: first for the decimal mark of
// each number column (app/column_values.h: from the values that show it,
// else from the file's other columns, else "." when "," parts the values),
// then to load it. Rows go to the database as they are read (PostgreSQL:
// one COPY) until a value is refused; from then on the file is only read on,
// to name every refused value, and the transaction is rolled back.
#include "app/table_import.h"

#include <csv.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <array>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <unordered_map>

#include "app/column_values.h"
#include "app/listing.h"
#include "app/row_reader.h"
#include "platform/values.h"
#include "platform/language.h"

namespace frtgn {

namespace {

// Tables frtgn writes itself; a file never replaces them.
constexpr std::array<std::string_view, 5> kWrittenByFrtgn = {"NVN", "RRU", "RUN", "RNV", "USR"};

bool WrittenByFrtgn(std::string_view table) {
    return std::find(kWrittenByFrtgn.begin(), kWrittenByFrtgn.end(), table) != kWrittenByFrtgn.end();
}

std::string TableNames(bool withNovelties) {
    std::string names;
    for (const TableDef& t : schemaTables())
        if (!WrittenByFrtgn(t.name) || (withNovelties && t.name == "NVN")) names += (names.empty() ? "" : ", ") + t.name;
    return names;
}

const TableDef* NamedTable(const std::string& name, bool withNovelties, std::string& why) {
    const std::string upper = Upper(name);
    const TableDef* t = findTable(upper);
    if (t && (!WrittenByFrtgn(upper) || (withNovelties && upper == "NVN"))) return t;
    why = Say(t ? N_("table {table} is written by frtgn itself, not from a file (the tables: {tables})")
                : N_("there is no table '{table}' in the payroll database (the tables: {tables})"),
              fmt::arg("table", t ? upper : name), fmt::arg("tables", TableNames(withNovelties)));
    return nullptr;
}

std::string Quoted(std::string_view v) {
    std::string q = "'";
    for (char c : CharCount(v) > 60 ? CutChars(v, 57) + "..." : std::string(v)) q += c == '\0' ? std::string("\\0") : std::string(1, c);
    return q + "'";
}

// The columns that say which row is which: the primary key and every
// unique index, and for the run parameters their key (compared ignoring
// case, as the run reads it).
std::vector<std::vector<std::string>> KeysOf(const TableDef& t) {
    std::vector<std::vector<std::string>> keys;
    if (!t.primaryKey.empty()) keys.push_back(t.primaryKey);
    for (const IndexDef& i : t.indexes)
        if (i.unique) keys.push_back(i.columns);
    if (t.name == "VSV") keys.push_back({"CLAVE"});
    return keys;
}

// A file column that is required: one of a key or an index (the columns by
// which the procedure finds the table's rows).
bool Required(const TableDef& t, const std::string& column) {
    auto in = [&](const std::vector<std::string>& cols) {
        return std::find(cols.begin(), cols.end(), column) != cols.end();
    };
    if (in(t.primaryKey)) return true;
    return std::any_of(t.indexes.begin(), t.indexes.end(), [&](const IndexDef& i) { return in(i.columns); });
}

// Reads the file's records and loads them.
class Importer {
public:
    Importer(Backend& be, const TableDef& t) : be_(be), t_(t), keys_(KeysOf(t)), seen_(keys_.size()) {}

    ImportOutcome run(std::istream& in, bool replace) {
        const std::optional<Cell> count = FirstValue(be_, "SELECT COUNT(*) FROM " + t_.name);
        const int64_t held = count ? count->asInteger() : 0;
        if (held > 0 && !replace) {
            refuse(Say(held == 1 ? N_("table {table} already holds {count} row: --replace replaces it (in the same "
                                      "transaction)")
                                 : N_("table {table} already holds {count} rows: --replace replaces them (in the same "
                                      "transaction)"),
                       fmt::arg("table", t_.name), fmt::arg("count", held)));
            return finish();
        }
        if (held > 0) {
            be_.execute("DELETE FROM " + t_.name);
            out_.replaced = held;
        }
        parse(in);
        return finish();
    }

private:
    void refuse(std::string what) {
        if (out_.refusals.size() < kShownRefusals) out_.refusals.push_back(std::move(what));
        ++out_.refused;
        sink_.reset();  // nothing more goes to the database
    }

    // One pass over the file's text: the survey of the decimal marks, or the load.
    enum class Pass { Survey, Load };

    void parse(std::istream& in) {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        read(text, Pass::Survey);
        decideMarks();
        header_ = false;
        fields_.clear();
        fileColumns_.clear();
        read(text, Pass::Load);
    }

    void read(std::string_view text, Pass pass) {
        pass_ = pass;
        csv_parser p{};
        csv_init(&p, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&p, [](unsigned char) { return 0; });  // blanks are part of the values
        std::unique_ptr<csv_parser, void (*)(csv_parser*)> owned(&p, csv_free);
        std::string line;
        size_t at = 0;
        for (line_ = 1; at < text.size(); ++line_) {
            const size_t end = std::min(text.find('\n', at), text.size());
            line.assign(text.substr(at, end - at));
            at = end + 1;
            if (line_ == 1) {
                if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a byte-order mark
                separator_ = Separator(line);
                csv_set_delim(&p, separator_);
            }
            line += '\n';
            if (csv_parse(&p, line.data(), line.size(), &Importer::OnField, &Importer::OnRecord, this) != line.size()) {
                if (pass == Pass::Load) {
                    const int64_t opened = OpenedAt(p, false);
                    // the CSV library's own message, in the user's language
                    [[maybe_unused]] constexpr const char* kCsvErrors[] = {
                        N_("error parsing data while strict checking enabled"),
                        N_("memory exhausted while increasing buffer size"), N_("data size too large")};
                    const char* error = _(csv_strerror(csv_error(&p)));
                    refuse(opened < line_
                               ? Say(N_("line {line}: {error} (the value quoted here runs to line {to}, where text "
                                        "follows its closing quote)"),
                                     fmt::arg("line", opened), fmt::arg("error", error), fmt::arg("to", line_))
                               : Say(N_("line {line}: {error} (a quote that is not closed, or text after a closing "
                                        "quote)"),
                                     fmt::arg("line", opened), fmt::arg("error", error)));
                }
                return;
            }
        }
        --line_;
        const int64_t opened = OpenedAt(p, true);
        if (csv_fini(&p, &Importer::OnField, &Importer::OnRecord, this) != 0 || csv_error(&p) != CSV_SUCCESS) {
            if (pass == Pass::Load)
                refuse(opened < line_ ? Say(N_("line {line}: a quote that is not closed at the end of the file (line {to})"),
                                            fmt::arg("line", opened), fmt::arg("to", line_))
                                      : Say(N_("line {line}: a quote that is not closed at the end of the file"),
                                            fmt::arg("line", opened)));
            return;
        }
        if (!header_ && pass == Pass::Load)
            refuse(Say(N_("the file is empty: its first line names the columns of {table}"), fmt::arg("table", t_.name)));
    }

    // The line where the value the parser holds began: the current line
    // less the line ends inside it (with the current line's own when it was
    // read whole).
    int64_t OpenedAt(const csv_parser& p, bool wholeLine) const {
        if (!p.quoted || !p.entry_buf) return line_;
        const auto ends = static_cast<int64_t>(std::count(p.entry_buf, p.entry_buf + p.entry_pos, '\n'));
        return std::max<int64_t>(1, line_ - ends + (wholeLine ? 1 : 0));
    }

    // Per number column: the marks its values show; the file's marks where
    // they show none; "." in a file parted by ",".
    void decideMarks() {
        std::array<int64_t, 2> file{};
        for (const auto& [column, shown] : shown_) {
            file[0] += shown[0];
            file[1] += shown[1];
        }
        auto decided = [](const std::array<int64_t, 2>& n) {
            if (n[0] > 0 && n[1] == 0) return DecimalMark::Point;
            if (n[1] > 0 && n[0] == 0) return DecimalMark::Comma;
            return DecimalMark::Unknown;
        };
        const DecimalMark fileMark = decided(file);
        marks_.assign(t_.columns.size(), DecimalMark::Unknown);
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            if (t_.columns[i].kind != ColumnKind::Real) continue;
            const auto it = shown_.find(static_cast<int>(i));
            const std::array<int64_t, 2> n = it == shown_.end() ? std::array<int64_t, 2>{} : it->second;
            if (n[0] > 0 || n[1] > 0)
                marks_[i] = decided(n);
            else if (fileMark != DecimalMark::Unknown)
                marks_[i] = fileMark;
            else if (separator_ == ',')
                marks_[i] = DecimalMark::Point;
        }
    }

    void survey() {
        for (size_t i = 0; i < fields_.size() && i < fileColumns_.size(); ++i) {
            if (fileColumns_[i] < 0 || t_.columns[static_cast<size_t>(fileColumns_[i])].kind != ColumnKind::Real)
                continue;
            const DecimalMark m = MarkShownBy(fields_[i]);
            if (m != DecimalMark::Unknown) ++shown_[fileColumns_[i]][m == DecimalMark::Point ? 0 : 1];
        }
    }

    // The header's separator: ";" when it has more of them than of ",".
    static unsigned char Separator(std::string_view header) {
        return std::count(header.begin(), header.end(), ';') > std::count(header.begin(), header.end(), ',') ? ';'
                                                                                                             : ',';
    }

    static void OnField(void* data, size_t len, void* self) {
        auto* me = static_cast<Importer*>(self);
        std::string_view v(static_cast<const char*>(data), len);
        // a quoted value that spans lines started that many lines before
        if (me->fields_.empty()) me->recordLine_ = me->line_ - std::count(v.begin(), v.end(), '\n');
        me->fields_.emplace_back(v);
    }
    static void OnRecord(int, void* self) {
        auto* me = static_cast<Importer*>(self);
        if (me->pass_ == Pass::Survey) {
            if (!me->header_) {
                me->header_ = true;
                for (const std::string& f : me->fields_) me->fileColumns_.push_back(me->ColumnOf(f));
            } else {
                me->survey();
            }
        } else if (!me->header_) {
            me->header();
        } else {
            me->record();
        }
        me->fields_.clear();
    }

    void header() {
        header_ = true;
        for (const std::string& f : fields_) {
            const int index = ColumnOf(f);
            if (index < 0) {
                refuse(Say(N_("line 1, column {column}: not a column of {table} (its columns: {columns})"),
                           fmt::arg("column", Quoted(f)), fmt::arg("table", t_.name), fmt::arg("columns", ColumnNames())));
                fileColumns_.push_back(-1);
                continue;
            }
            if (std::find(fileColumns_.begin(), fileColumns_.end(), index) != fileColumns_.end())
                refuse(Say(N_("line 1, column {column}: named twice"),
                           fmt::arg("column", t_.columns[static_cast<size_t>(index)].name)));
            fileColumns_.push_back(index);
        }
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            const ColumnDef& c = t_.columns[i];
            if (std::find(fileColumns_.begin(), fileColumns_.end(), static_cast<int>(i)) != fileColumns_.end()) continue;
            if (Required(t_, c.name))
                refuse(Say(N_("column {column}: missing from the header; it is required (a key or an index of {table} "
                              "holds it)"),
                           fmt::arg("column", c.name), fmt::arg("table", t_.name)));
        }
        // the values of the columns the file leaves out: blank, 0, no date
        std::vector<std::string> names;
        defaults_.resize(t_.columns.size());
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            names.push_back(t_.columns[i].name);
            ReadColumnValue(t_.name, t_.columns[i], "", defaults_[i]);
        }
        if (out_.refused == 0) sink_ = be_.addRows(t_.name, names);
    }

    // The column a header field names (blanks around it and case aside), -1 for none.
    int ColumnOf(const std::string& f) const {
        const size_t start = std::min(f.find_first_not_of(' '), f.size());
        const std::string name = Upper(Clip(std::string_view(f).substr(start)));
        auto it =
            std::find_if(t_.columns.begin(), t_.columns.end(), [&](const ColumnDef& c) { return c.name == name; });
        return it == t_.columns.end() ? -1 : static_cast<int>(it - t_.columns.begin());
    }

    std::string ColumnNames() const {
        std::string names;
        for (const ColumnDef& c : t_.columns) names += (names.empty() ? "" : ", ") + c.name;
        return names;
    }

    void record() {
        const std::string at = Say(N_("line {line}"), fmt::arg("line", recordLine_));
        if (fields_.size() != fileColumns_.size()) {
            refuse(at + ": " + Say(N_("{count} values where the header names {columns} columns"),
                                   fmt::arg("count", fields_.size()), fmt::arg("columns", fileColumns_.size())));
            return;
        }
        values_ = defaults_;
        bool ok = true;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fileColumns_[i] < 0) continue;
            const ColumnDef& c = t_.columns[static_cast<size_t>(fileColumns_[i])];
            Cell& v = values_[static_cast<size_t>(fileColumns_[i])];
            if (fields_[i].find('\0') != std::string::npos) {
                refuse(at + ", " + Say(N_("column {column}: {value} holds a NUL byte (\\0), which no value of the payroll "
                                          "database may hold"),
                                       fmt::arg("column", c.name), fmt::arg("value", Quoted(ValidUtf8(fields_[i])))));
                ok = false;
            } else if (std::string why = ReadColumnValue(t_.name, c, fields_[i], v,
                                                         marks_[static_cast<size_t>(fileColumns_[i])]);
                       !why.empty()) {
                refuse(at + ", " + Say(N_("column {column}: {value} {why}"), fmt::arg("column", c.name),
                                       fmt::arg("value", Quoted(ValidUtf8(fields_[i]))), fmt::arg("why", why)));
                ok = false;
            } else if (c.kind == ColumnKind::Text && v.s.empty() &&
                       std::find(t_.primaryKey.begin(), t_.primaryKey.end(), c.name) != t_.primaryKey.end()) {
                refuse(at + ", column " + c.name + ": blank, and it is part of the key of " + t_.name);
                ok = false;
            }
        }
        if (ok && (t_.name == "VSV" || t_.name == "VCP")) {
            const Cell& value = values_[ColumnIndex("VALOR")];
            if (std::string why = ParameterProblem(values_[ColumnIndex("CLAVE")].s, value.s); !why.empty()) {
                refuse(at + ", column VALOR: " + Quoted(value.s) + " " + why + " (parameter " +
                       values_[ColumnIndex("CLAVE")].s + ")");
                ok = false;
            }
        }
        if (!ok) return;
        for (size_t k = 0; k < keys_.size(); ++k) {
            std::string key;
            for (const std::string& col : keys_[k]) {
                const size_t i = ColumnIndex(col);
                const std::string& text = values_[i].type == Cell::Type::Text ? values_[i].s : values_[i].asText();
                key += (KeyIgnoresCase(t_.name, col) ? Upper(text) : text) + '\x1f';
            }
            auto [it, added] = seen_[k].try_emplace(std::move(key), recordLine_);
            if (!added) {
                std::string shown;
                for (const std::string& col : keys_[k])
                    shown += (shown.empty() ? "" : ", ") + Quoted(WrittenColumnValue(t_.columns[ColumnIndex(col)],
                                                                                       values_[ColumnIndex(col)]));
                refuse(at + ", " +
                       Say(keys_[k].size() > 1 ? N_("columns {columns}: {values} is a duplicated key (line {other} has it too)")
                                               : N_("column {columns}: {values} is a duplicated key (line {other} has it too)"),
                           fmt::arg("columns", Joined(keys_[k])), fmt::arg("values", shown), fmt::arg("other", it->second)));
                return;
            }
        }
        if (!sink_) return;
        sink_->add(values_);
        ++out_.rows;
    }

    static std::string Joined(const std::vector<std::string>& names) {
        std::string s;
        for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
        return s;
    }

    size_t ColumnIndex(const std::string& name) const {
        for (size_t i = 0; i < t_.columns.size(); ++i)
            if (t_.columns[i].name == name) return i;
        return 0;
    }

    ImportOutcome finish() {
        if (out_.refused == 0 && sink_) {
            sink_->finish();
            sink_.reset();
            be_.commit();
            return out_;
        }
        sink_.reset();
        be_.rollback();
        out_.rows = 0;
        out_.replaced = 0;
        return out_;
    }

    Backend& be_;
    const TableDef& t_;
    std::vector<std::vector<std::string>> keys_;
    std::vector<std::unordered_map<std::string, int64_t>> seen_;  // per key: its values and their line
    ImportOutcome out_;
    std::unique_ptr<RowSink> sink_;
    int64_t line_ = 0, recordLine_ = 0;
    bool header_ = false;
    Pass pass_ = Pass::Load;
    unsigned char separator_ = ',';
    std::map<int, std::array<int64_t, 2>> shown_;  // per number column: values showing "." and "," as the mark
    std::vector<DecimalMark> marks_;                // per column of the table: its decimal mark
    std::vector<std::string> fields_;
    std::vector<int> fileColumns_;  // per value of a record: the column's index, -1 for an unknown one
    std::vector<Cell> defaults_, values_;
};


}  // namespace

const TableDef* ImportableTable(const std::string& name, std::string& why) { return NamedTable(name, false, why); }

const TableDef* ExportableTable(const std::string& name, std::string& why) { return NamedTable(name, true, why); }

ImportOutcome ImportTable(Backend& be, const TableDef& table, std::istream& in, bool replace) {
    Importer importer(be, table);
    TransactionGuard guard(be);  // the importer commits its own
    return importer.run(in, replace);
}

int64_t ExportTable(Backend& be, const TableDef& table, std::ostream& out, bool json) {
    auto c = be.query("SELECT * FROM " + table.name);
    // the layout's columns, by where the statement gives them
    std::vector<std::pair<const ColumnDef*, int>> shown;
    for (const ColumnDef& col : table.columns) {
        const auto& names = c->columns();
        auto it = std::find(names.begin(), names.end(), col.name);
        if (it != names.end()) shown.emplace_back(&col, static_cast<int>(it - names.begin()));
    }
    std::vector<Cell> row;
    int64_t rows = 0;
    if (json) {
        // an array of objects named by the columns: numbers as numbers, the rest as written in CSV
        out << "[";
        while (c->next(row)) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (const auto& [col, at] : shown) {
                const Cell& cell = row[static_cast<size_t>(at)];
                const std::string text = WrittenColumnValue(*col, cell);
                const bool number = (col->kind == ColumnKind::Real || col->kind == ColumnKind::Integer) &&
                                    !text.empty() && cell.type != Cell::Type::Text;
                object[col->name] = number ? nlohmann::ordered_json::parse(text, nullptr, false) : nlohmann::ordered_json(text);
                if (object[col->name].is_discarded()) object[col->name] = text;
            }
            out << (rows ? ",\n  " : "\n  ") << object.dump();
            ++rows;
        }
        out << (rows ? "\n]\n" : "]\n");
        return rows;
    }
    for (size_t i = 0; i < shown.size(); ++i) out << (i ? "," : "") << shown[i].first->name;
    out << "\n";
    while (c->next(row)) {
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i) out << ',';
            out << CsvField(WrittenColumnValue(*shown[i].first, row[static_cast<size_t>(shown[i].second)]), ',', true);
        }
        out << "\n";
        ++rows;
    }
    return rows;
}

}  // namespace frtgn
