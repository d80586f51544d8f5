// The payroll library's operations, on the data library's backend.
#include "external/payroll_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/values.h"

namespace frtgn {

namespace {
std::string_view Clipped(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return s.substr(0, n);
}
// Keys are compared ignoring the case of ASCII letters (the program runs in
// the "C" locale, where that is what toupper does).
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a stored payment date lies in [first, last] as the database
// compares it with the window's dates (bound as yyyymmdd integers): a date
// by its day, any other number as the number it is, and a text, a blob or
// no value never (SQLite orders them after every number, or not at all).
bool InPaymentWindow(const Cell& paid, int32_t first, int32_t last) {
    switch (paid.type) {
        case Cell::Type::Integer:
            if (paid.kind == ColumnKind::Date) return paid.i >= first && paid.i <= last;
            return paid.i >= YmdFromDate(first) && paid.i <= YmdFromDate(last);
        case Cell::Type::Real: {
            const double lo = static_cast<double>(YmdFromDate(first)), hi = static_cast<double>(YmdFromDate(last));
            return paid.d >= lo && paid.d <= hi;
        }
        default: return false;
    }
}

}  // namespace

std::string_view PayrollLibrary::KeyOf(std::string_view key) {
    std::string_view k = Clipped(key);
    key_.resize(k.size());
    for (size_t i = 0; i < k.size(); ++i) key_[i] = UpperAscii(k[i]);
    return key_;
}

const PayrollLibrary::Params* PayrollLibrary::ConceptParams(std::string_view conceptCode) {
    const std::string_view code = Clipped(conceptCode);
    if (lastParams_ && code == lastConcept_) return lastParams_;
    auto c = vcp_.find(code);
    lastConcept_.assign(code);
    lastParams_ = c == vcp_.end() ? &none_ : &c->second;
    return lastParams_;
}

void PayrollLibrary::LoadParameters() {
    vsv_.clear();
    vcp_.clear();
    lastParams_ = nullptr;
    sumMemo_.valid = false;
    conceptsEvaluated_ = 0;
    auto& be = db_.backend();
    std::vector<Cell> row;
    {
        auto c = be.query("SELECT CLAVE, VALOR FROM VSV");
        while (c->next(row)) {
            std::string key(KeyOf(row[0].asText()));
            if (!vsv_.count(key)) vsv_[key] = Clip(row[1].asText());
        }
    }
    {
        auto c = be.query("SELECT CONCEPTO, CLAVE, VALOR FROM VCP");
        while (c->next(row)) {
            auto& m = vcp_[Clip(row[0].asText())];
            std::string key(KeyOf(row[1].asText()));
            if (!m.count(key)) m[key] = Clip(row[2].asText());
        }
    }
}

std::string PayrollLibrary::LEERVSV(std::string_view key, std::string_view, std::string_view,
                                    std::string_view defaultValue) {
    auto it = vsv_.find(KeyOf(key));
    return it == vsv_.end() ? std::string(defaultValue) : it->second;
}

std::string PayrollLibrary::VARCPTGEN(std::string_view conceptCode, std::string_view, std::string_view,
                                      std::string_view key) {
    const std::string_view k = KeyOf(key);
    if (k == "FRT:DEBUG") ++conceptsEvaluated_;
    const Params* params = ConceptParams(conceptCode);
    auto it = params->find(k);
    return it == params->end() ? "" : it->second;
}

bool PayrollLibrary::HasRunParameter(std::string_view key) { return vsv_.count(KeyOf(key)) > 0; }

bool PayrollLibrary::HasConceptParameter(std::string_view conceptCode, std::string_view key) {
    const std::string k(KeyOf(key));
    return ConceptParams(conceptCode)->count(k) > 0;
}

std::string PayrollLibrary::FNSQLFMT(std::string_view text) {
    std::string r = "'";
    for (char ch : Clip(text)) {
        if (ch == '\'') r += '\'';
        r += ch;
    }
    return r + "'";
}

std::string PayrollLibrary::FNSQLFMT_DATE(int32_t dayNumber) { return FNSQLFMT(DateYmd(dayNumber)); }

int PayrollLibrary::O_CNSHSL() {
    auto& be = db_.backend();
    db_.Reading("HSL");
    Cell params[] = {Cell::text(Clip(db_.EMP.rec.EMPLEADO)), Cell::date(db_.EMP.rec.F_ULT_SALAR)};
    auto c = be.query("SELECT * FROM HSL WHERE EMPLEADO = ? AND F_AUMENTO <= ? ORDER BY F_AUMENTO DESC", params);
    std::vector<Cell> row;
    while (c->next(row)) {
        MapColumns<HslRecord>(c->columns(), hslColumns_, hslMap_);
        RefusedValue refused;
        if (FillRecord(db_.HSL.rec, db_.HSL.nulls, hslMap_, row, &refused)) return 0;
        db_.RefuseRow("HSL", refused);
    }
    return 1;
}

template <class R>
bool PayrollLibrary::SoundRow(const std::vector<std::string>& columns, const std::vector<Cell>& row,
                              SummedRows<R>& rows) {
    MapColumns<R>(columns, rows.columns, rows.map);
    rows.nulls.resize(R::fields().size());
    RefusedValue refused;
    if (FillRecord(rows.rec, rows.nulls, rows.map, row, &refused)) return true;
    db_.RefuseRow(R::TABLE, refused);
    return false;
}

template <class R>
bool PayrollLibrary::NextSound(Cursor& c, SummedRows<R>& rows, std::vector<Cell>& row) {
    while (c.next(row))
        if (SoundRow(c.columns(), row, rows)) return true;
    return false;
}


uint64_t PayrollLibrary::StatementsIssued() const {
    uint64_t n = 0;
    for (const auto& [kind, count] : db_.backend().statementCounts())
        if (kind != "compiled") n += count;
    return n;
}

double PayrollLibrary::O_SALPRO(std::string_view grouping, std::string_view employee, std::string_view type,
                                std::string_view klass, int32_t first, int32_t last, int flag) {
    db_.Reading("LIQ");
    if (first > last) return 0;
    // The hours and the value of one grouping over one window are asked for
    // one after the other (the payments already made): one statement gives
    // both sums, and the second call takes its sum from it, provided that
    // nothing else went to the database in between.
    const std::string_view g = Clipped(grouping), e = Clipped(employee), t = Clipped(type), k = Clipped(klass);
    SumMemo& m = sumMemo_;
    if (m.valid && m.stamp == StatementsIssued() && m.first == first && m.last == last && m.grouping == g &&
        m.employee == e && m.type == t && m.klass == k) {
        m.valid = false;
        return flag == 1 ? m.hours : m.value;
    }
    m.hours = 0.0;
    m.value = 0.0;
    // Dates of 0 compare with no row (they are bound as no date).
    if (first != 0 && last != 0) {
        // The grouping's members, and the employee's rows of the payroll in
        // the order of the LIQ index (payment date, then stored order): the
        // order the rows of one window are summed in. Both reads are the
        // same for every window and grouping of the employee, so within the
        // run's transaction the backend answers them again from memory; the
        // window and the membership are applied here, row by row, as the
        // database compares them (see InPaymentWindow).
        Cell group[] = {Cell::text(std::string(g))};
        auto members = db_.backend().query("SELECT CAD.CONCEPTO FROM CAD WHERE CAD.AGRUPACION = ?", group);
        std::vector<Cell> row;
        liqMembers_.clear();
        while (members->next(row))
            if (!row.empty() && row[0].type == Cell::Type::Text) liqMembers_.push_back(Clip(row[0].s));
        members.reset();
        if (!liqMembers_.empty()) {
            Cell params[] = {Cell::text(std::string(e)), Cell::text(std::string(t)), Cell::text(std::string(k))};
            auto c = db_.backend().query(
                "SELECT LIQ.EMPLEADO, LIQ.TIPO_NOM, LIQ.CLASE_NOM, LIQ.CONCEPTO, LIQ.F_PAGO, LIQ.HORAS, LIQ.VALOR "
                "FROM LIQ WHERE LIQ.EMPLEADO = ? AND LIQ.TIPO_NOM = ? AND LIQ.CLASE_NOM = ? ORDER BY LIQ.F_PAGO",
                params);
            while (c->next(row)) {
                if (row.size() < 7 || !InPaymentWindow(row[4], first, last)) continue;
                if (row[3].type != Cell::Type::Text ||
                    std::find(liqMembers_.begin(), liqMembers_.end(), Clipped(row[3].s)) == liqMembers_.end())
                    continue;
                if (!SoundRow(c->columns(), row, liqRows_)) continue;
                m.hours += liqRows_.rec.HORAS;
                m.value += liqRows_.rec.VALOR;
            }
        }
    }
    m.grouping.assign(g);
    m.employee.assign(e);
    m.type.assign(t);
    m.klass.assign(k);
    m.first = first;
    m.last = last;
    m.stamp = StatementsIssued();
    m.valid = true;
    return flag == 1 ? m.hours : m.value;
}

double PayrollLibrary::O_SALEMPM(std::string_view employee, std::string_view link, std::string_view type,
                                 std::string_view grouping) {
    db_.Reading("EMPM");
    Cell params[] = {Cell::text(Clip(link)), Cell::text(Clip(employee)), Cell::text(Clip(grouping))};
    auto c = db_.backend().query(
        "SELECT * FROM EMPM WHERE CNSEMPH = ? AND EMPLEADO = ? AND MARCA = '1' "
        "AND EXISTS (SELECT 1 FROM CAD WHERE CAD.AGRUPACION = ? AND CAD.CONCEPTO = EMPM.ASIGNATRURA)",
        params);
    std::vector<Cell> row;
    double sum = 0.0;
    while (NextSound(*c, empmRows_, row)) sum += empmRows_.rec.VALOR;
    c.reset();
    if (ClipUpper(type) == "D") return sum;
    Cell emp[] = {Cell::text(Clip(employee))};
    auto t = db_.backend().query(
        "SELECT TNM.* FROM EMP, TNM WHERE EMP.EMPLEADO = ? AND TNM.TIPO_NOM = EMP.TIPO_NOM", emp);
    double hours = NextSound(*t, tnmRows_, row) ? tnmRows_.rec.HORS_POR_MES : 0.0;
    return SafeDiv(sum, hours);
}

double PayrollLibrary::O_SALEMPC(std::string_view employee, std::string_view link, std::string_view,
                                 std::string_view grouping) {
    db_.Reading("EMPC");
    Cell params[] = {Cell::text(Clip(link)), Cell::text(Clip(employee)), Cell::text(Clip(grouping))};
    auto c = db_.backend().query(
        "SELECT * FROM EMPC WHERE CNSEMPB = ? AND EMPLEADO = ? "
        "AND EXISTS (SELECT 1 FROM CAD WHERE CAD.AGRUPACION = ? AND CAD.CONCEPTO = EMPC.CONCEPTO)",
        params);
    std::vector<Cell> row;
    double sum = 0.0;
    while (NextSound(*c, empcRows_, row)) sum += empcRows_.rec.VALOR;
    return sum;
}

int32_t PayrollLibrary::O_FCHCOMERCIAL(int32_t date, int64_t days, std::string_view direction) {
    if (date <= 0) return date;
    int y, m, d;
    YearMonthDay(date, y, m, d);
    if (d == 31) d = 30;
    // A count of days beyond the calendar's span is kept to it (the caller
    // has refused such a count already): the arithmetic stays in range.
    const int64_t span = int64_t{kLastDayNumber} * 2;
    days = std::clamp<int64_t>(days, -span, span);
    int64_t serial = int64_t{y} * 360 + (m - 1) * 30 + (d - 1);
    serial += Clip(direction) == "-" ? -days : days;
    // floor division, so that a day before year 0 still has a month and day
    int64_t ny = serial >= 0 ? serial / 360 : -((-serial + 359) / 360);
    const int64_t inYear = serial - ny * 360;
    int nm = static_cast<int>(inYear / 30) + 1;
    int nd = static_cast<int>(inYear % 30) + 1;
    int last = LastDayOfMonth(static_cast<int>(ny), nm);
    if (nd > last) nd = last;
    return DayNumber(static_cast<int>(ny), nm, nd);
}

int PayrollLibrary::O_LASTDAY(int32_t date) {
    int y, m, d;
    YearMonthDay(date, y, m, d);
    return LastDayOfMonth(y, m);
}

double PayrollLibrary::O_TBTAG(std::string_view table, std::string_view control, int32_t end, int32_t seniority,
                               int32_t, int32_t, int32_t, std::string_view, int, double daysPerYear, int) {
    double years = SafeDiv(static_cast<double>(end) - seniority, daysPerYear);
    std::vector<Cell> params{Cell::text(Clip(table)), Cell::real(years), Cell::real(years)};
    std::string sql = "SELECT * FROM TAG WHERE TABLA = ? AND DESDE <= ? AND HASTA > ?";
    if (!IsBlank(control)) {
        sql += " AND TIPO_CTL = ?";
        params.push_back(Cell::text(Clip(control)));
    }
    sql += " ORDER BY DESDE, HASTA";
    auto c = db_.backend().query(sql, params);
    std::vector<Cell> row;
    db_.TAG.Clear();
    if (!c->next(row)) return 0;
    MapColumns<TagRecord>(c->columns(), tagColumns_, tagMap_);
    RefusedValue refused;
    if (!FillRecord(db_.TAG.rec, db_.TAG.nulls, tagMap_, row, &refused)) {
        db_.RefuseRow("TAG", refused);
        db_.TAG.Clear();
        return 0;
    }
    return std::trunc(years);
}

}  // namespace frtgn
