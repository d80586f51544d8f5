// Queries of the review pages. Every value from a request is bound; the
// sort column is chosen from a fixed list, never taken from the request.
#include "web/review.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "app/listing.h"
#include "app/register_model.h"
#include "app/run_options.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "external/payroll_library.h"
#include "platform/values.h"

namespace frtgn::web {

namespace {

std::string Text(const Cell& c) { return Clip(c.asText()); }

std::string Date(const Cell& c) {
    if (c.isNull() || c.asInteger() == 0) return "";
    return DateSlashes(static_cast<int32_t>(c.asInteger()));
}

// Hundredths as the novelties hold them, without binary tails.
double Amount(const Cell& c) { return RoundDecimal(c.asReal(), 2); }

// A plain decimal for CSV: "1234.5", never an exponent or a thousands mark.
std::string Plain(double x) { return TraceNumber(RoundDecimal(x, 2)); }

// The letters a Spanish reader takes for their plain ones when searching a
// name: "pena" finds PEÑA, "angel" Ángel, "GOMEZ" Gómez.
constexpr std::pair<const char*, const char*> kPlainLetters[] = {
    {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"ñ", "n"},
    {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ü", "U"}, {"Ñ", "N"},
};

// `text` as a search compares it: those letters plain, in upper case.
std::string Folded(std::string text) {
    for (const auto& [letter, plain] : kPlainLetters)
        for (size_t at = 0; (at = text.find(letter, at)) != std::string::npos; at += std::string_view(plain).size())
            text.replace(at, std::string_view(letter).size(), plain);
    return Upper(text);
}

// The SQL of `expression` folded as Folded() folds a text, on either engine.
std::string FoldedSql(const std::string& expression) {
    std::string sql = expression;
    for (const auto& [letter, plain] : kPlainLetters)
        sql = "replace(" + sql + ", " + PayrollLibrary::FNSQLFMT(letter) + ", " + PayrollLibrary::FNSQLFMT(plain) + ")";
    return "upper(" + sql + ")";
}

// A LIKE pattern that finds `text` anywhere (folded), its own % and _ taken literally.
std::string Contains(const std::string& text) {
    std::string p = "%";
    for (char c : Folded(text)) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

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

const char* SortColumn(const std::string& key) {
    for (const auto& [k, col] : kSortColumns)
        if (key == k) return col;
    return nullptr;
}

// The WHERE clause of a novelty query on RNV alone (alias R) and its bound
// values: a text is looked for in the employees' codes and names first, so
// that the run's rows are then read by employee through RNV's index.
std::string Filter(Backend& be, int64_t runId, const NoveltyQuery& q, std::vector<Cell>& params) {
    std::string where = " WHERE R.RUN_ID = ?";
    params.push_back(Cell::integer(runId));
    if (!q.text.empty()) {
        const std::string cat(be.concatOperator());
        where += " AND R.EMPLEADO IN (SELECT EMPLEADO FROM EMP WHERE upper(EMPLEADO) LIKE ? ESCAPE '\\' OR " +
                 FoldedSql("APELLIDO " + cat + " ' ' " + cat + " NOMBRE") + " LIKE ? ESCAPE '\\' OR " +
                 FoldedSql("NOMBRE " + cat + " ' ' " + cat + " APELLIDO") + " LIKE ? ESCAPE '\\')";
        for (int i = 0; i < 3; ++i) params.push_back(Cell::text(Contains(q.text)));
    }
    if (!q.conceptCode.empty()) {
        where += " AND R.CONCEPTO = ?";
        params.push_back(Cell::text(q.conceptCode));
    }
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

const char* kFrom = " FROM RNV R LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO LEFT JOIN CPT C ON C.CONCEPTO = R.CONCEPTO";

}  // namespace

json Processes(Backend& be) {
    json out = json::array();
    auto c = be.query(
        "SELECT P.PROCESO, P.DESCRIPCION, P.NOMINA, N.DESCRIPCION, P.AGRUP_CPT, P.CPT_RET, "
        "P.AGRUP_OCUP, P.VALOR_OCUP, P.ANO_INI, P.MES_INI, P.PER_INI, P.ANO_FIN, P.MES_FIN, "
        "P.PER_FIN, P.ORIGEN FROM PRT P LEFT JOIN NOM N ON N.NOMINA = P.NOMINA ORDER BY P.PROCESO");
    std::vector<Cell> row;
    while (c->next(row)) {
        out.push_back({{"process", Text(row[0])},
                       {"description", Text(row[1])},
                       {"payroll", Text(row[2])},
                       {"payrollDescription", Text(row[3])},
                       {"conceptGrouping", Text(row[4])},
                       {"retroConcept", Text(row[5])},
                       {"occupationGrouping", Text(row[6])},
                       {"occupationValue", Text(row[7])},
                       {"from", Text(row[8]) + "-" + Text(row[9]) + " per. " + Text(row[10])},
                       {"to", Text(row[11]) + "-" + Text(row[12]) + " per. " + Text(row[13])},
                       {"origin", Text(row[14])}});
    }
    return out;
}

json PayingPeriods(Backend& be, const std::string& process) {
    json out = json::array();
    Cell key[] = {Cell::text(process)};
    std::vector<Cell> row;
    std::string nomina;
    {
        auto c = be.query("SELECT NOMINA FROM PRT WHERE PROCESO = ?", key);
        if (!c->next(row)) return out;
        nomina = Clip(row[0].asText());
    }
    const std::string cat(be.concatOperator());
    Cell p[] = {Cell::text(nomina)};
    auto c = be.query(
        "SELECT TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR "
        "WHERE TIPO_NOM " +
            cat + " CLASE_NOM = ? ORDER BY ANO, MES, PERIODO",
        p);
    while (c->next(row))
        out.push_back({{"payrollType", Text(row[0])},
                       {"payrollClass", Text(row[1])},
                       {"year", Text(row[2])},
                       {"month", Text(row[3])},
                       {"period", Text(row[4])},
                       {"from", Date(row[5])},
                       {"to", Date(row[6])},
                       {"periodType", Text(row[7])}});
    return out;
}

namespace {
json RegisterJson(Backend& be, const RegisteredRun& r) {
    const RunOptions options = r.Options();
    return {{"id", r.id},
            {"process", r.process},
            {"payrollType", r.payrollType},
            {"payrollClass", r.payrollClass},
            {"year", r.year},
            {"month", r.month},
            {"period", r.period},
            {"user", r.user},
            {"started", r.started},
            {"ended", r.ended},
            {"mode", r.mode},
            {"status", r.StatusShown()},
            {"novelties", r.novelties.value_or(0)},
            {"value", RoundDecimal(r.value.value_or(0), 2)},
            {"hours", RoundDecimal(r.hours.value_or(0), 2)},
            {"failed", r.notAdded.value_or(0)},
            {"options", r.options},
            {"explain", options.explain},
            {"employees", options.employees.size()},
            {"approves", options.approves},
            {"approvedBy", r.ApprovableDryRun() ? ApprovingRun(be, r.id) : 0},
            {"replacedBy", ReplacingRun(be, r)}};
}
}  // namespace

json RegisterPage(Backend& be, int64_t limit, int64_t offset, bool explains) {
    json out = json::array();
    for (const RegisteredRun& r : RegisteredRunsNewestFirst(be, limit, offset, explains))
        out.push_back(RegisterJson(be, r));
    const int64_t explained = CountRegistered(be, true);
    return {{"runs", out},
            {"count", CountRegistered(be, false) + (explains ? explained : 0)},
            {"explains", explained},
            {"limit", limit},
            {"offset", offset}};
}

std::optional<json> RegisterEntry(Backend& be, int64_t runId) {
    const std::optional<RegisteredRun> run = FindRegisteredRun(be, runId);
    if (!run) return std::nullopt;
    json entry = RegisterJson(be, *run);
    entry["alreadyThere"] = NoveltiesInPeriod(be, *run);
    return entry;
}

json NoveltyPage(Backend& be, int64_t runId, const NoveltyQuery& q, std::optional<int64_t> knownCount) {
    const char* column = SortColumn(q.sort);
    if (!column) throw UsageError(Say(N_("unknown sort key '{key}'"), fmt::arg("key", q.sort)));
    if (q.page < 1) throw UsageError(_("page must be at least 1"));
    if (q.size < 1 || q.size > 1000) throw UsageError(_("page size must be 1 to 1000"));
    std::vector<Cell> params;
    const std::string where = Filter(be, runId, q, params);
    int64_t count = knownCount.value_or(0);
    if (!knownCount) {
        auto c = be.query("SELECT COUNT(*) FROM RNV R" + where, params);
        std::vector<Cell> row;
        if (c->next(row)) count = row[0].asInteger();
    }
    // The page is chosen by its keys alone (employee and number, which name
    // one row of a run) from RNV, joined to EMP only to sort by name; then
    // only its rows are read whole, by RNV's index of run and employee, and
    // joined to their names and descriptions.
    const bool byName = q.sort == "name";
    const std::string dir = q.descending ? " DESC" : " ASC";
    const std::string inner = std::string("SELECT R.EMPLEADO, R.CONSECUTIVO, ") + (byName ? "E.APELLIDO" : column) +
                              " AS ORDEN FROM RNV R" + (byName ? " LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO" : "") +
                              where + " ORDER BY " + column + dir + ", R.CONSECUTIVO" + dir + " LIMIT ? OFFSET ?";
    const std::string sql =
        "SELECT P.EMPLEADO, E.APELLIDO, E.NOMBRE, P.CONCEPTO, C.DESCRIPCION, P.F_INICIAL, "
        "P.F_FINAL, P.HORAS, P.VLRPGD, P.VLRTTL, P.VALOR, P.OPERACION FROM (" +
        inner +
        ") K JOIN RNV P ON P.RUN_ID = ? AND P.EMPLEADO = K.EMPLEADO AND P.CONSECUTIVO = "
        "K.CONSECUTIVO LEFT JOIN EMP E ON E.EMPLEADO = P.EMPLEADO LEFT JOIN CPT C ON "
        "C.CONCEPTO = P.CONCEPTO ORDER BY K.ORDEN" +
        dir + ", K.CONSECUTIVO" + dir;
    params.push_back(Cell::integer(q.size));
    params.push_back(Cell::integer((q.page - 1) * q.size));
    params.push_back(Cell::integer(runId));
    json rows = json::array();
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    while (c->next(row))
        rows.push_back({{"employee", Text(row[0])},
                        {"name", Text(row[1]) + " " + Text(row[2])},
                        {"concept", Text(row[3])},
                        {"description", Text(row[4])},
                        {"from", Date(row[5])},
                        {"to", Date(row[6])},
                        {"hours", Amount(row[7])},
                        {"paid", Amount(row[8])},
                        {"total", Amount(row[9])},
                        {"value", Amount(row[10])},
                        {"operation", Text(row[11])}});
    return {{"count", count}, {"page", q.page}, {"size", q.size}, {"rows", rows}};
}

std::optional<int64_t> CountFromTotals(const json& totals, const NoveltyQuery& q) {
    if (!q.text.empty()) return std::nullopt;
    int64_t n = 0;
    for (const auto& c : totals["concepts"]) {
        if (!q.conceptCode.empty() && c["concept"] != q.conceptCode) continue;
        for (const auto& o : c["operations"])
            if (q.operation.empty() || o["operation"] == Clip(q.operation)) n += o["novelties"].get<int64_t>();
    }
    return n;
}

json ConceptTotals(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    // per concept and operation, from RNV alone; the descriptions after
    auto c = be.query(
        "SELECT CONCEPTO, OPERACION, COUNT(*), SUM(HORAS), SUM(VALOR) FROM RNV WHERE RUN_ID = ? "
        "GROUP BY CONCEPTO, OPERACION ORDER BY CONCEPTO, OPERACION",
        p);
    json concepts = json::array();
    int64_t novelties = 0;
    double hours = 0, value = 0;
    std::vector<double> conceptHours, conceptValue;
    std::vector<Cell> row;
    while (c->next(row)) {
        const std::string code = Text(row[0]);
        if (concepts.empty() || concepts.back()["concept"] != code) {
            concepts.push_back(
                {{"concept", code}, {"description", ""}, {"novelties", 0}, {"operations", json::array()}});
            conceptHours.push_back(0);
            conceptValue.push_back(0);
        }
        json& entry = concepts.back();
        entry["novelties"] = entry["novelties"].get<int64_t>() + row[2].asInteger();
        entry["operations"].push_back({{"operation", Text(row[1])}, {"novelties", row[2].asInteger()}});
        conceptHours.back() += row[3].asReal();
        conceptValue.back() += row[4].asReal();
        novelties += row[2].asInteger();
        hours += row[3].asReal();
        value += row[4].asReal();
    }
    c.reset();
    for (size_t i = 0; i < concepts.size(); ++i) {
        concepts[i]["hours"] = RoundDecimal(conceptHours[i], 2);
        concepts[i]["value"] = RoundDecimal(conceptValue[i], 2);
        Cell k[] = {Cell::text(concepts[i]["concept"].get<std::string>())};
        auto d = be.query("SELECT DESCRIPCION FROM CPT WHERE CONCEPTO = ?", k);
        if (d->next(row)) concepts[i]["description"] = Text(row[0]);
    }
    return {{"concepts", concepts},
            {"novelties", novelties},
            {"hours", RoundDecimal(hours, 2)},
            {"value", RoundDecimal(value, 2)}};
}

json TracePage(Backend& be, int64_t runId, int64_t offset, int64_t limit) {
    TraceLines page = TracePageOf(be, runId, offset, limit);
    return {{"count", page.count}, {"offset", offset}, {"lines", std::move(page.lines)}};
}

NoveltyCsv::NoveltyCsv(Backend& be, int64_t runId, const NoveltyQuery& filter) {
    std::vector<Cell> p;
    const std::string where = Filter(be, runId, filter, p);
    cursor_ = be.query(
        "SELECT R.CONSECUTIVO, R.EMPLEADO, E.APELLIDO, E.NOMBRE, R.CONCEPTO, C.DESCRIPCION, "
        "R.F_INICIAL, R.F_FINAL, R.HORAS, R.VALOR, R.OPERACION, R.HORANT, R.HORACT, R.HORPGD, "
        "R.VLRPGD, R.VLRTTL, R.VLRRET, R.SLRANT, R.SLRACT" +
            std::string(kFrom) + where + " ORDER BY R.CONSECUTIVO",
        p);
}

NoveltyCsv::~NoveltyCsv() = default;

bool NoveltyCsv::Next(std::string& out, size_t rows) {
    if (!headerDone_) {
        out +=
            "consecutivo,empleado,nombre,concepto,descripcion,desde,hasta,horas,valor,operacion,"
            "horas_antes,horas_despues,horas_pagadas,valor_pagado,valor_total,valor_retroactivo,"
            "salario_anterior,salario_actual\r\n";
        headerDone_ = true;
    }
    auto ymd = [](const Cell& d) {
        return d.isNull() ? std::string() : DateIso(static_cast<int32_t>(d.asInteger()));
    };
    std::vector<Cell> row;
    for (size_t n = 0; n < rows; ++n) {
        if (!cursor_->next(row)) return false;
        out += TraceNumber(row[0].asReal()) + "," + CsvField(Text(row[1])) + "," +
               CsvField(Text(row[2]) + " " + Text(row[3])) + "," + CsvField(Text(row[4])) + "," +
               CsvField(Text(row[5])) + "," + ymd(row[6]) + "," + ymd(row[7]);
        for (int i : {8, 9}) out += "," + Plain(row[i].asReal());
        out += "," + CsvField(Text(row[10]));
        for (int i = 11; i <= 18; ++i) out += "," + Plain(row[i].asReal());
        out += "\r\n";
    }
    return true;
}

}  // namespace frtgn::web
