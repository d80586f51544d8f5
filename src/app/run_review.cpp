// The review's reads. Every value from a request is bound; the sort column
// is chosen from a fixed list, never taken from the request.
#include "app/run_review.h"

#include <array>

#include "app/row_reader.h"
#include "app/run_novelties.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "external/payroll_library.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// Answers what a front end asks about runs: which processes and paying periods there are, and what
// novelties a run recorded, as a sorted page, as totals per concept or as CSV. Tables of
// ColumnRead describe each result once; SelectList makes the query's columns from them and ReadAll
// turns the rows into structs. The page and the CSV both take their WHERE clause from Filter, so
// the same filter picks the same rows in either. Filter also fills the list of bound values, whose
// order must follow the placeholders in the finished SQL.
std::string TextOf(const Cell& c) { return Clip(c.asText()); }
// A null day becomes 0 rather than being read as a number.
int32_t DayOf(const Cell& c) { return c.isNull() ? 0 : static_cast<int32_t>(c.asInteger()); }

// A macro because the member name has to be pasted into the lambda. It serves the tables below and
// is undefined after the last of them.
#define FRTGN_TEXT(T, column, source, member) \
    ColumnRead<T> { column, source, [](T& x, const Cell& c) { x.member = TextOf(c); } }

// NOM_DESCRIPCION names its own source because it comes from the joined NOM (alias N), not from
// PRT. Its separate name keeps it apart from the process's own DESCRIPCION.
const ColumnRead<ProcessChoice> kProcessReads[] = {
    FRTGN_TEXT(ProcessChoice, "PROCESO", "", process),
    FRTGN_TEXT(ProcessChoice, "DESCRIPCION", "", description),
    FRTGN_TEXT(ProcessChoice, "NOMINA", "", payroll),
    FRTGN_TEXT(ProcessChoice, "NOM_DESCRIPCION", "N.DESCRIPCION", payrollDescription),
    FRTGN_TEXT(ProcessChoice, "AGRUP_CPT", "", conceptGrouping),
    FRTGN_TEXT(ProcessChoice, "CPT_RET", "", retroConcept),
    FRTGN_TEXT(ProcessChoice, "AGRUP_OCUP", "", occupationGrouping),
    FRTGN_TEXT(ProcessChoice, "VALOR_OCUP", "", occupationValue),
    FRTGN_TEXT(ProcessChoice, "ANO_INI", "", yearFrom),
    FRTGN_TEXT(ProcessChoice, "MES_INI", "", monthFrom),
    FRTGN_TEXT(ProcessChoice, "PER_INI", "", periodFrom),
    FRTGN_TEXT(ProcessChoice, "ANO_FIN", "", yearTo),
    FRTGN_TEXT(ProcessChoice, "MES_FIN", "", monthTo),
    FRTGN_TEXT(ProcessChoice, "PER_FIN", "", periodTo),
    FRTGN_TEXT(ProcessChoice, "ORIGEN", "", origin),
};

// The two dates are day numbers, so they have setters of their own in place of the text macro.
const ColumnRead<PayingPeriodChoice> kPeriodReads[] = {
    FRTGN_TEXT(PayingPeriodChoice, "TIPO_NOM", "", payrollType),
    FRTGN_TEXT(PayingPeriodChoice, "CLASE_NOM", "", payrollClass),
    FRTGN_TEXT(PayingPeriodChoice, "ANO", "", year),
    FRTGN_TEXT(PayingPeriodChoice, "MES", "", month),
    FRTGN_TEXT(PayingPeriodChoice, "PERIODO", "", period),
    {"F_INICIAL", "", [](PayingPeriodChoice& p, const Cell& c) { p.from = DayOf(c); }},
    {"F_FINAL", "", [](PayingPeriodChoice& p, const Cell& c) { p.to = DayOf(c); }},
    FRTGN_TEXT(PayingPeriodChoice, "TIPO_PERIODO", "", periodType),
};

// A row of the totals per concept and operation.
struct OperationTotal {
    std::string conceptCode, operation;
    int64_t novelties = 0;
    double hours = 0, value = 0;
};
// The aggregates go with the GROUP BY in ConceptTotalsOf: CONCEPTO and OPERACION are the only
// plain columns and must both be grouped there.
const ColumnRead<OperationTotal> kOperationTotalReads[] = {
    FRTGN_TEXT(OperationTotal, "CONCEPTO", "", conceptCode),
    FRTGN_TEXT(OperationTotal, "OPERACION", "", operation),
    {"NOVEDADES", "COUNT(*)", [](OperationTotal& t, const Cell& c) { t.novelties = c.asInteger(); }},
    {"HORAS", "SUM(HORAS)", [](OperationTotal& t, const Cell& c) { t.hours = c.asReal(); }},
    {"VALOR", "SUM(VALOR)", [](OperationTotal& t, const Cell& c) { t.value = c.asReal(); }},
};
#undef FRTGN_TEXT

// Runs `sql` and returns a T for each row, in the query's order; no rows give an empty vector.
// `reads` should be the table the select list was made from, so that each setter finds its column.
template <class T>
std::vector<T> ReadAll(Backend& be, const std::string& sql, std::span<const ColumnRead<T>> reads,
                       std::span<const Cell> params = {}) {
    std::vector<T> out;
    auto c = be.query(sql, params);
    RowReader<T> read(*c, reads);
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(read(row));
    return out;
}

// The letters a Spanish reader takes for their plain ones when searching a
// name: "pena" finds PEÑA, "angel" Ángel, "GOMEZ" Gómez.
constexpr std::pair<const char*, const char*> kPlainLetters[] = {
    {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"ñ", "n"},
    {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ü", "U"}, {"Ñ", "N"},
};

// `text` as a search compares it: those letters plain, in upper case.
std::string Folded(std::string text) {
    // After each replacement the search resumes past the plain letter, and the accented one is
    // removed by its own byte length, which can be more than one. "Peña" becomes "Pena" here and
    // "PENA" on return.
    for (const auto& [letter, plain] : kPlainLetters)
        for (size_t at = 0; (at = text.find(letter, at)) != std::string::npos; at += std::string_view(plain).size())
            text.replace(at, std::string_view(letter).size(), plain);
    return Upper(text);
}

// The SQL of `expression` folded as Folded() folds a text, on either engine.
std::string FoldedSql(const std::string& expression) {
    // Each pass wraps the previous text in one more replace(), so the 14 pairs give 14 nested
    // calls inside upper(). `expression` enters the SQL as it stands: pass column expressions
    // only, and bind the searched text.
    std::string sql = expression;
    for (const auto& [letter, plain] : kPlainLetters)
        sql = "replace(" + sql + ", " + PayrollLibrary::FNSQLFMT(letter) + ", " + PayrollLibrary::FNSQLFMT(plain) + ")";
    return "upper(" + sql + ")";
}

// A LIKE pattern that finds `text` anywhere (folded), its own % and _ taken literally.
std::string Contains(const std::string& text) {
    // The text "5%_a" gives the pattern "%5\%\_A%". The backslash is escaped as well, since the
    // queries name it in their ESCAPE clause.
    std::string p = "%";
    for (char c : Folded(text)) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

// The aliases R and E are those of the inner query in ReviewNovelties. Sorting by a column of
// another table would need a join there, as the name has.
const std::array<std::pair<const char*, const char*>, 8> kSortColumns{{
    {"employee", "R.EMPLEADO"},
    {"name", "E.APELLIDO"},
    {"concept", "R.CONCEPTO"},
    {"hours", "R.HORAS"},
    {"paid", "R.VLRPGD"},
    {"total", "R.VLRTTL"},
    {"value", "R.VALOR"},
    {"operation", "R.OPERACION"},
}};

// Returns null for a key not in the list, which the caller must refuse before building any SQL.
// The match is exact, case included.
const char* SortColumn(const std::string& key) {
    for (const auto& [k, col] : kSortColumns)
        if (key == k) return col;
    return nullptr;
}

// The WHERE clause of a novelty query on RNV alone (alias R) and its bound
// values: a text is looked for in the employees' codes and names first, so
// that the run's rows are then read by employee through RNV's index.
std::string Filter(Backend& be, int64_t runId, const NoveltyFilter& q, std::vector<Cell>& params) {
    // Each condition appends its values to `params` as it adds its placeholders, so the two stay
    // in step. A caller whose SQL has more placeholders after this clause pushes their values
    // afterwards.
    std::string where = " WHERE R.RUN_ID = ?";
    params.push_back(Cell::integer(runId));
    if (!q.text.empty()) {
        // The name is tried in both orders, so "gomez ana" and "ana gomez" find the same employee.
        const std::string cat(be.concatOperator());
        where += " AND R.EMPLEADO IN (SELECT EMPLEADO FROM EMP WHERE upper(EMPLEADO) LIKE ? ESCAPE '\\' OR " +
                 FoldedSql("APELLIDO " + cat + " ' ' " + cat + " NOMBRE") + " LIKE ? ESCAPE '\\' OR " +
                 FoldedSql("NOMBRE " + cat + " ' ' " + cat + " APELLIDO") + " LIKE ? ESCAPE '\\')";
        // One pattern for each of the three LIKEs above: the code, surname first, and first name
        // first.
        for (int i = 0; i < 3; ++i) params.push_back(Cell::text(Contains(q.text)));
    }
    if (!q.conceptCode.empty()) {
        where += " AND R.CONCEPTO = ?";
        params.push_back(Cell::text(q.conceptCode));
    }
    // An operation has three cases: empty sets no condition, one with text is matched after Clip,
    // and one that Clip leaves empty (a single space, say) asks for the novelties whose operation
    // is blank.
    if (!q.operation.empty() && !Clip(q.operation).empty()) {
        where += " AND R.OPERACION = ?";
        params.push_back(Cell::text(Clip(q.operation)));
    } else if (!q.operation.empty()) {
        // the blank operation, however an engine keeps it
        where += " AND (R.OPERACION IN (?, ?) OR R.OPERACION IS NULL)";
        params.push_back(Cell::text(""));
        params.push_back(Cell::text(" "));
    }
    return where;
}

}  // namespace

// The left join keeps a process whose payroll has no row in NOM.
std::vector<ProcessChoice> ProcessesToRun(Backend& be) {
    return ReadAll<ProcessChoice>(
        be,
        "SELECT " + SelectList<ProcessChoice>(kProcessReads, "P.") +
            " FROM PRT P LEFT JOIN NOM N ON N.NOMINA = P.NOMINA ORDER BY P.PROCESO",
        kProcessReads);
}

// The same columns and join as ProcessesToRun, for one code; nullopt when PRT has no such process.
std::optional<ProcessChoice> ProcessNamed(Backend& be, const std::string& code) {
    Cell p[] = {Cell::text(code)};
    std::vector<ProcessChoice> found = ReadAll<ProcessChoice>(
        be,
        "SELECT " + SelectList<ProcessChoice>(kProcessReads, "P.") +
            " FROM PRT P LEFT JOIN NOM N ON N.NOMINA = P.NOMINA WHERE P.PROCESO = ?",
        kProcessReads, p);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Goes from the process to its payroll in PRT, then to that payroll's periods in CPR. An unknown
// process gives an empty list, not an error.
std::vector<PayingPeriodChoice> PayingPeriodsOf(Backend& be, const std::string& process) {
    Cell key[] = {Cell::text(process)};
    const std::optional<Cell> payroll = FirstValue(be, "SELECT NOMINA FROM PRT WHERE PROCESO = ?", key);
    if (!payroll) return {};
    const std::string cat(be.concatOperator());
    // PRT holds the payroll as one code, while CPR splits it into type and class. The query joins
    // them to compare: type "AB" and class "C" match the payroll "ABC".
    Cell p[] = {Cell::text(Clip(payroll->asText()))};
    return ReadAll<PayingPeriodChoice>(be,
                                       "SELECT " + SelectList<PayingPeriodChoice>(kPeriodReads) +
                                           " FROM CPR WHERE TIPO_NOM " + cat +
                                           " CLASE_NOM = ? ORDER BY ANO, MES, PERIODO",
                                       kPeriodReads, p);
}

// Refuses a bad sort key, page or size before any query, then counts the filtered rows and reads
// one page of them. `knownCount` spares the count and is returned as given, so it must come from
// the same run and filter.
NoveltyPageRows ReviewNovelties(Backend& be, int64_t runId, const NoveltyQuery& q, std::optional<int64_t> knownCount) {
    const char* column = SortColumn(q.sort);
    if (!column) throw UsageError(Say(N_("unknown sort key '{key}'"), fmt::arg("key", q.sort)));
    if (q.page < 1) throw UsageError(_("page must be at least 1"));
    if (q.size < 1 || q.size > 1000) throw UsageError(_("page size must be 1 to 1000"));
    std::vector<Cell> params;
    // The clause serves the count and the page alike. The count runs while `params` holds only the
    // filter's values, before those of the page are added.
    const std::string where = Filter(be, runId, q, params);
    NoveltyPageRows out;
    out.count = knownCount ? *knownCount : 0;
    if (!knownCount)
        if (const std::optional<Cell> n = FirstValue(be, "SELECT COUNT(*) FROM RNV R" + where, params))
            out.count = n->asInteger();
    // The page is chosen by its keys alone (employee and number, which name
    // one row of a run) from RNV, joined to EMP only to sort by name; then
    // only its rows are read whole, by RNV's index of run and employee, and
    // joined to their names and descriptions.
    const bool byName = q.sort == "name";
    // The direction applies to the sort column and to the number that breaks ties, so a descending
    // list reverses both.
    const std::string dir = q.descending ? " DESC" : " ASC";
    // The sort value is carried out as ORDEN because the outer query has to sort again: the joins
    // need not keep the order of the inner rows.
    const std::string inner = std::string("SELECT R.EMPLEADO, R.CONSECUTIVO, ") + (byName ? "E.APELLIDO" : column) +
                              " AS ORDEN FROM RNV R" + (byName ? " LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO" : "") +
                              where + " ORDER BY " + column + dir + ", R.CONSECUTIVO" + dir + " LIMIT ? OFFSET ?";
    const std::string sql =
        "SELECT " +
        NoveltyColumns({"EMPLEADO", "APELLIDO", "NOMBRE", "CONCEPTO", "DESCRIPCION", "F_INICIAL", "F_FINAL", "HORAS",
                        "VLRPGD", "VLRTTL", "VALOR", "OPERACION"}) +
        " FROM (" + inner +
        ") K JOIN RNV R ON R.RUN_ID = ? AND R.EMPLEADO = K.EMPLEADO AND R.CONSECUTIVO = "
        "K.CONSECUTIVO LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO LEFT JOIN CPT C ON "
        "C.CONCEPTO = R.CONCEPTO ORDER BY K.ORDEN" +
        dir + ", K.CONSECUTIVO" + dir;
    // These three follow the filter's values in the order of the SQL text: LIMIT and OFFSET close
    // the inner query, and the run id belongs to the join after it.
    params.push_back(Cell::integer(q.size));
    // Pages count from 1: page 3 of size 50 skips 100 rows.
    params.push_back(Cell::integer((q.page - 1) * q.size));
    params.push_back(Cell::integer(runId));
    ForEachRecordedNovelty(be, sql, params, [&out](const RecordedNovelty& n) { out.rows.push_back(n); });
    return out;
}

// Folds the rows per concept and operation into one entry per concept. With rows A "+" 3, A "-" 2
// and B "+" 1, A gets 5 novelties and two operations, B gets 1, and the run 6.
RunConceptTotals ConceptTotalsOf(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    // per concept and operation, from RNV alone; the descriptions after
    const std::vector<OperationTotal> rows = ReadAll<OperationTotal>(
        be,
        "SELECT " + SelectList<OperationTotal>(kOperationTotalReads) +
            " FROM RNV WHERE RUN_ID = ? GROUP BY CONCEPTO, OPERACION ORDER BY CONCEPTO, OPERACION",
        kOperationTotalReads, p);
    RunConceptTotals out;
    // The run's sums add up the unrounded figures and are rounded once at the end. Three concepts
    // of 0.004 each show 0.00, yet the total is 0.012 and shows 0.01.
    double hours = 0, value = 0;
    for (const OperationTotal& t : rows) {
        // A change of code starts a new concept. This relies on the query's ORDER BY, which puts
        // the rows of one concept next to each other.
        if (out.concepts.empty() || out.concepts.back().conceptCode != t.conceptCode)
            out.concepts.push_back({t.conceptCode, "", 0, {}, 0, 0});
        ConceptTotal& c = out.concepts.back();
        c.novelties += t.novelties;
        c.operations.emplace_back(t.operation, t.novelties);
        c.hours += t.hours;
        c.value += t.value;
        out.novelties += t.novelties;
        hours += t.hours;
        value += t.value;
    }
    for (ConceptTotal& c : out.concepts) {
        c.hours = RoundDecimal(c.hours, 2);
        c.value = RoundDecimal(c.value, 2);
        // A concept without a row in CPT keeps its empty description and still counts in the
        // totals.
        Cell k[] = {Cell::text(c.conceptCode)};
        if (const std::optional<Cell> d = FirstValue(be, "SELECT DESCRIPCION FROM CPT WHERE CONCEPTO = ?", k))
            c.description = TextOf(*d);
    }
    out.hours = RoundDecimal(hours, 2);
    out.value = RoundDecimal(value, 2);
    return out;
}

// What the stream keeps between calls of Next: the open read of the novelties and whether the
// header has gone out. The constructor fills it by position, so the order of these members
// matters.
struct NoveltyCsvStream::Rows {
    Listing layout = NoveltyListing();
    CsvStyle style;
    RecordedNovelties novelties;
    bool headerDone = false;
};

NoveltyCsvStream::NoveltyCsvStream(Backend& be, int64_t runId, const NoveltyFilter& filter, CsvStyle style) {
    std::vector<Cell> p;
    const std::string where = Filter(be, runId, filter, p);
    // The whole filtered run is listed by number, with no page limit; rows are taken from this
    // read as Next asks for them.
    rows_.reset(new Rows{NoveltyListing(), style,
                         RecordedNovelties(be,
                                           "SELECT " + NoveltyColumns(kListedNoveltyColumns) + kNoveltiesFrom + where +
                                               " ORDER BY R.CONSECUTIVO",
                                           p),
                         false});
}

// Defined here, where Rows is a complete type, so that rows_ can delete it.
NoveltyCsvStream::~NoveltyCsvStream() = default;

// Appends the next `rows` lines to `out` without clearing it. False means that the novelties ran
// out, but `out` may have gained lines in that same call, so it must be written before stopping.
bool NoveltyCsvStream::Next(std::string& out, size_t rows) {
    // The header goes out with the first call even when no novelty matches, so an empty result is
    // still a CSV with its column names.
    if (!rows_->headerDone) {
        out += rows_->layout.CsvHeader(rows_->style);
        rows_->headerDone = true;
    }
    RecordedNovelty n;
    // With 100 novelties and 50 rows a call, the second call still returns true; the third adds
    // nothing and returns false.
    for (size_t i = 0; i < rows; ++i) {
        if (!rows_->novelties.Next(n)) return false;
        out += rows_->layout.CsvLine(NoveltyRow(n), rows_->style);
    }
    return true;
}

}  // namespace frtgn
