// The random-company generator (see random_company.h). It follows the plan
// of the sample company of `frtgn demo`: payroll types with their periods,
// concepts configured through their parameters, processes over retroactive
// ranges, and employees with a salary history, payments, vacations,
// attendance and subjects. Everything is drawn from one seeded stream in a
// fixed order: payrolls, concepts, processes, employees, occupation
// groupings.
#include "random_company.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "platform/values.h"

namespace frtgn::test {

namespace {

// Numbers of the seeded stream mapped to ranges by plain integer arithmetic
// (the distributions of <random> are left to each library).
class Draw {
public:
    // The C++ standard fixes the sequence this engine gives for a seed, so a seed draws the same
    // numbers with every library.
    explicit Draw(uint64_t seed) : g_(seed) {}
    // Gives 0 to n - 1. When n is 1 or less the answer is 0 and no number is drawn, so the stream
    // does not advance; the choice among payrolls of a company that has just one costs no draw.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(g_() % static_cast<uint64_t>(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(30) holds for the draws 0 to 29. It takes one number from the stream whatever the
    // outcome.
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the vector, so the result of a pick from a temporary must be copied
    // in the same statement. The vector must not be empty. An entry listed twice is drawn twice as
    // often, which is how the lists below set their weights.
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
    }
    // Takes the braced lists of texts, from which the template cannot deduce a type. Lists of
    // numbers therefore name their vector type at the call.
    std::string pick(std::initializer_list<const char*> v) { return *(v.begin() + below(static_cast<int>(v.size()))); }

private:
    std::mt19937_64 g_;
};

Cell T(const std::string& s) { return Cell::text(s); }
Cell R(double d) { return Cell::real(d); }
// A day of 0 or less stands for a missing date and becomes null, so callers pass 0 to leave a date
// out.
Cell Day(int32_t day) { return day > 0 ? Cell::date(day) : Cell::null(); }
// The time cell counts hundredths of a second, 6000 to the minute: 7:00 is 420 minutes and gives
// 2520000.
Cell Hm(int minutes) { return Cell::time(int64_t{minutes} * 6000); }

std::string Two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}
std::string Ymd(int32_t day) { return DateYmd(day); }

// An apostrophe, blanks and accented letters are among the surnames, so the rows carry text that
// needs quoting in SQL and takes more bytes than letters in UTF-8.
const std::vector<std::string> kSurnames = {"Garcia",  "Rodriguez", "Martinez",  "Lopez",  "Gonzalez", "Perez",
                                            "Sanchez", "Ramirez",   "Torres",    "Flores", "Rivera",   "Gomez",
                                            "Diaz",    "Cruz",      "Morales",   "Reyes",  "Ortiz",    "Castro",
                                            "Muñoz",   "O'Brien",   "de la Hoz", "Peña"};
const std::vector<std::string> kNames = {"Ana",   "Luis",  "Maria", "Carlos", "Sofia",  "Jorge",
                                         "Lucia", "Pedro", "Elena", "Andres", "Camila", "Diego"};

// Calculation types, as administrators write them: every code of the
// table, some in other cases or with blanks, and codes of no row.
const std::vector<std::string> kTypes = {"V",  "VU", "VN",   "VH", "H",  "P",    "T",    "TN", "DS",  "DD", "DF",
                                         "HE", "PV", "BV",   "CW", "VD", "PTUD", "FLEX", "PP", "",    "XX", "vn",
                                         "V ", "ds", "ptud", "T",  "VU", "PV",   "DS",   "CW", "PTUD"};

// One payroll period; first and last are day numbers, both inside the period.
struct Period {
    std::string year, month, period;
    int32_t first = 0, last = 0;
};

// A payroll type with its class and its periods in date order. The position of a period in the
// vector matters, as processes refer to periods by index.
struct Payroll {
    std::string type, klass;
    double hoursPerDay = 8, daysPerPeriod = 30, hoursPerMonth = 240;
    std::vector<Period> periods;
    std::string code() const { return type + klass; }
};

// The payroll is an index into payrolls_, and the three periods are indexes into that payroll's
// own periods. They stay valid because the payrolls are complete before the first process is made.
struct Process {
    std::string code, origin;
    size_t payroll = 0;
    size_t firstPeriod = 0, lastPeriod = 0, payingPeriod = 0;
    std::string occupationGrouping, occupationValue;
};

// Builds one company in memory. Each choice is taken from the one stream, so adding, removing or
// moving a draw changes everything drawn after it, and with it the company that a known seed
// stands for.
class Generator {
public:
    // Whether the company has data at the edges is the first draw, true for one seed in four. In
    // the others edge() draws nothing at all.
    Generator(uint64_t seed, const RandomCompanyOptions& o)
        : rng_(seed), ties_(o.ties), nullDates_(o.nullDates), maxEmployees_(o.maxEmployees) {
        co_.seed = seed;
        edges_ = rng_.chance(25);
    }

    // The order is a dependency as well as a habit of the stream: employees read the processes to
    // place their novelties, processes read the payrolls, and occupation groupings read the
    // employees. The company is moved out at the end, so a Generator makes one company and no
    // more.
    RandomCompany Make() {
        Settings();
        Payrolls();
        Concepts();
        Processes();
        Employees();
        OccupationGroupings();
        Runs();
        return std::move(co_);
    }

private:
    // Names and values are stored side by side by position. Nothing checks for a row of the same
    // key, so the callers keep keys distinct.
    void row(const std::string& table, std::initializer_list<std::pair<const char*, Cell>> cols) {
        CompanyRow r;
        r.table = table;
        for (const auto& [name, value] : cols) {
            r.columns.emplace_back(name);
            r.values.push_back(value);
        }
        co_.rows.push_back(std::move(r));
    }
    // A concept parameter; a key the concept already has keeps its value
    // (false).
    bool param(const std::string& conceptCode, const std::string& key, const std::string& value) {
        // Keys are compared in upper case, so spellings that differ only in case are one
        // parameter. The first value given wins. The caller has drawn its value before this test,
        // so a refused parameter still advances the stream.
        if (!conceptKeys_.insert(conceptCode + "/" + Upper(key)).second) return false;
        row("VCP", {{"CONCEPTO", T(conceptCode)}, {"CLAVE", T(key)}, {"VALOR", T(value)}});
        return true;
    }
    // A parameter value the procedure gives a reading to (the number of a
    // text, a fallback when not above 0), which no run may refuse; and one
    // that no reading covers, which a run of the concept refuses.
    void readParam(const std::string& conceptCode, const std::string& key, const std::string& value) {
        // The description is recorded only when the row was written, so the list names no value
        // that another parameter of the same key displaced.
        if (param(conceptCode, key, value))
            co_.readParameters.push_back("concept " + conceptCode + " parameter " + key + " = '" + Clip(value) + "'");
    }
    // Kept apart from the readable values, so that a test can tell which concepts a run has to
    // refuse.
    void hostileParam(const std::string& conceptCode, const std::string& key, const std::string& value) {
        if (param(conceptCode, key, value))
            co_.hostileParameters.push_back("concept " + conceptCode + " parameter " + key + " = '" + Clip(value) + "'");
    }
    // Every parameter computed with, and a plain value for it.
    struct Computed {
        // A date has no plain value here, since a day is drawn for it instead. An entry that is no
        // date must have one: a null pointer cannot be made into a string.
        const char* key;
        bool date;
        const char* plain;
    };
    // The number of entries is the range of the draw in ConceptParams, so a new entry shifts the
    // stream of every seed.
    static constexpr Computed kComputed[] = {
        {"Frt:Factor", false, "1500"},        {"Frt:FactorPgd", false, "50"},      {"Frt:FactDiasPag", false, "1500"},
        {"Frt:FactDiasPer", false, "3000"},   {"FRT:FctInt", false, "50"},         {"FRT:DiasAno", false, "36000"},
        {"Frt:DiasPago", false, "60"},        {"Frt:Diaspromedio", false, "90"},   {"Frt:DiasAntes", false, "30"},
        {"Frt:DiasDespues", false, "30"},     {"Frt:DivAntes", false, "30"},       {"Frt:DivDespues", false, "45"},
        {"Frt:FIniRtr", true, nullptr},       {"Frt:FFinRtr", true, nullptr},      {"Frt:FFinPago", true, nullptr},
        {"Frt:FFinPromedio", true, nullptr},  {"Frt:FCorteAntes", true, nullptr},  {"Frt:FCorteDespues", true, nullptr},
        {"Frt:Debug", false, "1"},
    };
    // A value of a computed parameter the way administrators type them: a
    // text, a leading number, a negative, a zero, a blank, leading blanks.
    std::string definedValue(const Computed& p) {
        // The plain value is made before the form is chosen. For a date this takes one more draw
        // than for a number.
        const std::string plain = p.date ? someDay() : p.plain;
        // Of nine equal outcomes eight alter or replace the plain value. With a plain value of 30
        // they include "30 dias", "-30" and "  30"; the ninth leaves "30" as it is.
        switch (rng_.below(9)) {
            case 0: return rng_.pick({"ABC", "abc", "NaN", "S", "x1"});
            case 1: return plain + rng_.pick({"abc", "x", " dias", "e5"});
            case 2: return "-" + plain;
            case 3: return rng_.pick({"0", "0.0", "-0", "00"});
            case 4: return rng_.pick({"", " ", "   "});
            case 5: return "  " + plain;
            case 6: return rng_.pick({"-5", "-10", "-0.5"});
            case 7: return rng_.pick({"inf", "1e308", "0.5", ".5"});
            default: return plain;
        }
    }
    // Unlike param this does not look for an earlier row, so each key must be written from one
    // place or under a guard, as the two uses of Frt:Fecha are.
    void runParam(const std::string& key, const std::string& value) {
        row("VSV", {{"CLAVE", T(key)}, {"DESCRIPCION", T("")}, {"TIPO", T("")}, {"VALOR", T(value)}});
    }
    // A day of 2023-06 .. 2024-09, by an offset in days from 1 June 2023.
    int32_t dayFrom(int y, int m, int d, int spanDays) { return DayNumber(y, m, d) + rng_.below(spanDays); }

    // Now and then in a company at the edges.
    bool edge(int percent) { return edges_ && rng_.chance(percent); }

    // ---- company settings: run parameters, seniority, schedules ----
    void Settings() {
        row("CFG", {{"CLAVE", T("EMPRESA")}, {"VALOR", T("Compania " + std::to_string(co_.seed))}});
        if (rng_.chance(40)) runParam("Frt:IncRet", rng_.pick({"S", "S", "s", "N"}));
        if (rng_.chance(45)) runParam("Frt:SinFAum", rng_.pick({"N", "S", "E", "C", "X", ""}));
        if (rng_.chance(15)) runParam("Frt:RevSalPost", rng_.pick({"S", "S", "s"}));
        if (rng_.chance(55)) runParam("Tovu:GenPTUD_D", rng_.pick({"S", "S", "N"}));
        if (rng_.chance(30)) runParam("tovu:HorasMinutos", "S");
        // The value waits until the first employee is made, because it is that employee's change
        // date.
        fechaWanted_ = rng_.chance(6);
        // The wanted date is tested first, so a company never gets two rows for Frt:Fecha.
        if (!fechaWanted_ && rng_.chance(10)) {  // no date of the last raise: the report period selects
            const std::string fecha = rng_.pick({"ABC", "0", "-5", "", " ", "-20240101"});
            runParam("Frt:Fecha", fecha);
            co_.readParameters.push_back("run parameter Frt:Fecha = '" + Clip(fecha) + "'");
        }
        // seniority tables: percentages by whole years
        const double bounds[] = {0, 2, 5, 10, 99};
        // Neighbouring spans share their bound: 0 to 2, 2 to 5, 5 to 10 and 10 to 99. A seniority
        // of exactly 5 years therefore touches two rows.
        for (int i = 0; i < 4; ++i) {
            const int pct = rng_.between(1, 9);
            row("TAG", {{"TABLA", T("AN1")},
                        {"TIPO_CTL", T("")},
                        {"DESDE", R(bounds[i])},
                        {"HASTA", R(bounds[i + 1])},
                        {"PORCENTAJE", R(pct)}});
        }
        // This table is split by control value and starts at 1 to 4 years, so a shorter seniority
        // finds no row in it.
        for (const char* ctl : {"A", "B"}) {
            const int pct = rng_.between(2, 12);
            const int from = rng_.between(1, 4);
            row("TAG", {{"TABLA", T("AN2")},
                        {"TIPO_CTL", T(ctl)},
                        {"DESDE", R(from)},
                        {"HASTA", R(60)},
                        {"PORCENTAJE", R(pct)}});
        }
        if (edge(40))  // a span that ends before it starts
            row("TAG",
                {{"TABLA", T("AN1")}, {"TIPO_CTL", T("")}, {"DESDE", R(7)}, {"HASTA", R(3)}, {"PORCENTAJE", R(50)}});
        if (ties_ && rng_.chance(30))  // a second row of the same span: which one applies is the order's
            row("TAG",
                {{"TABLA", T("AN1")}, {"TIPO_CTL", T("")}, {"DESDE", R(2)}, {"HASTA", R(5)}, {"PORCENTAJE", R(11)}});
        // Draws 0 to 4 give S, 5 to 8 give N, and 9 leaves the table empty.
        const int vld = rng_.below(10);
        if (vld < 5)
            row("VLD", {{"INCLUYE_DIA", T("S")}});
        else if (vld < 9)
            row("VLD", {{"INCLUYE_DIA", T("N")}});
        // The second row says the opposite of the first, so the outcome depends on which of the
        // two is read.
        if (ties_ && vld < 9 && rng_.chance(30)) row("VLD", {{"INCLUYE_DIA", T(vld < 5 ? "N" : "S")}});
        // the ordinary schedule: its concepts are paid by the salary
        row("HCP", {{"HORARIO", T("H1")},
                    {"CLASE_DIA", T("N")},
                    {"CONCEPTO", T("O01")},
                    {"HORAS", R(8)},
                    {"GRUPOCPTOS", T("Ordinario")}});
        row("HCP", {{"HORARIO", T("H1")},
                    {"CLASE_DIA", T("F")},
                    {"CONCEPTO", T("O02")},
                    {"HORAS", R(8)},
                    {"GRUPOCPTOS", T("Ordinario")}});
        // Just three pairs of schedule and day class have a row. Attendance draws schedule, day
        // class and concept apart from each other, so a novelty can name a combination that is not
        // here, such as H2 with F, or X02.
        row("HCP", {{"HORARIO", T("H2")},
                    {"CLASE_DIA", T("N")},
                    {"CONCEPTO", T("X01")},
                    {"HORAS", R(2)},
                    {"GRUPOCPTOS", T("Extra")}});
    }

    // ---- payroll types, classes and their periods ----
    void Payrolls() {
        // Types are taken in list order and so are distinct within a company. Classes are drawn
        // and may repeat, and the codes made of both still differ.
        const int n = rng_.between(1, 3);
        const std::vector<std::string> types = {"01", "02", "Q"}, classes = {"01", "02", "1"};
        for (int i = 0; i < n; ++i) {
            Payroll p;
            p.type = types[static_cast<size_t>(i)];
            p.klass = rng_.pick(classes);
            const bool fortnightly = rng_.chance(30);
            p.daysPerPeriod = fortnightly ? 15 : 30;
            // The month is 30 days of these hours, so 7.5 hours give 225. It is worked out before
            // a figure may be set to 0 below, so no more than one of the three becomes 0.
            p.hoursPerDay = rng_.pick(std::vector<double>{8, 8, 8, 7.5, 6});
            p.hoursPerMonth = p.hoursPerDay * 30;
            // a payroll type of no hours (or no days): every division by it
            // must give 0, never an infinity
            if (rng_.chance(5)) {
                const int which = rng_.below(3);
                if (which == 0)
                    p.hoursPerDay = 0;
                else if (which == 1)
                    p.daysPerPeriod = 0;
                else
                    p.hoursPerMonth = 0;
            }
            row("TNM", {{"TIPO_NOM", T(p.type)},
                        {"DESCRIPCION", T(fortnightly ? "Quincenal" : "Mensual")},
                        {"HRS_DIA", R(p.hoursPerDay)},
                        {"DIAS_P", R(p.daysPerPeriod)},
                        {"HORS_POR_MES", R(p.hoursPerMonth)}});
            row("NOM", {{"NOMINA", T(p.code())}, {"DESCRIPCION", T("Nomina " + p.code())}});
            // The month index starts at 6, which is July: k = 0 gives 6 / 12 = 0 and month 7 of
            // 2023, k = 6 gives month 1 of 2024, and k = 18 gives month 1 of 2025.
            for (int k = 0; k < 19; ++k) {  // July 2023 to January 2025
                const int y = 2023 + (6 + k) / 12, m = (6 + k) % 12 + 1, last = LastDayOfMonth(y, m);
                // Periods are added in date order, one or two to each month. Processes relies on
                // this to turn a month into an index, k for a monthly payroll and 2k for a
                // fortnightly one.
                if (fortnightly) {
                    p.periods.push_back({std::to_string(y), Two(m), "01", DayNumber(y, m, 1), DayNumber(y, m, 15)});
                    p.periods.push_back({std::to_string(y), Two(m), "02", DayNumber(y, m, 16), DayNumber(y, m, last)});
                } else {
                    p.periods.push_back({std::to_string(y), Two(m), "01", DayNumber(y, m, 1), DayNumber(y, m, last)});
                }
            }
            for (const auto& q : p.periods)
                row("CPR", {{"TIPO_NOM", T(p.type)},
                            {"CLASE_NOM", T(p.klass)},
                            {"ANO", T(q.year)},
                            {"MES", T(q.month)},
                            {"PERIODO", T(q.period)},
                            {"F_INICIAL", Day(q.first)},
                            {"F_FINAL", Day(q.last)},
                            {"TIPO_PERIODO", T(fortnightly ? "Q" : "M")}});
            payrolls_.push_back(std::move(p));
        }
    }

    // ---- concepts: evaluated, paid, subjects, flexible parts ----
    void Concepts() {
        // what was paid, in payment groupings
        for (int i = 1; i <= 8; ++i) paidConcepts_.push_back("L" + Two(i));
        for (const auto& c : paidConcepts_) cpt(c, "Pagado " + c, 1);
        for (const char* s : {"S01", "S02"}) cpt(s, std::string("Asignatura ") + s, 1);
        // PSUB lists S03 in either case, so a grouping can have a member that has no concept row.
        if (rng_.chance(70)) cpt("S03", "Asignatura S03", 1);  // else a subject that is no conceptCode
        for (const char* f : {"F01", "F02"}) cpt(f, std::string("Flexible ") + f, 1);
        for (const char* o : {"O01", "O02", "X01", "X02"}) cpt(o, std::string("Horas ") + o, 1);
        // A concept drawn twice for the same grouping collapses in the set, so three draws may
        // leave fewer members. The set also fixes the order in which the rows are written.
        for (int g = 1; g <= 4; ++g) {
            std::set<std::string> members;
            const int n = rng_.between(1, 3);
            for (int k = 0; k < n; ++k) members.insert(rng_.pick(paidConcepts_));
            payGroups_.push_back("PG" + std::to_string(g));
            for (const auto& m : members) cad(payGroups_.back(), m);
        }
        for (const char* s : {"S01", "S02", "S03"}) cad("PSUB", s);
        // Half of the companies leave PSB2 without members, though parameters may still name it.
        if (rng_.chance(50)) cad("PSB2", "S01");
        cad("FLX", "F01");
        if (rng_.chance(60)) cad("FLX", "F02");
        cad("FLX2", "F02");
        cpt("R99", "Retroactivo", 0);
        cpt("A01", "Acumulado", 0);

        // the concepts evaluated
        const int n = rng_.between(6, 18);
        for (int i = 1; i <= n; ++i) {
            const std::string code = "C" + Two(i);
            const std::string type = rng_.pick(kTypes);
            // Half or more of the concepts get a factor that is not a special case: 1 is listed
            // three times among seven entries, beside 0 and fractions.
            const double basic = rng_.pick(std::vector<double>{0, 1, 1, 1, 1.25, 1.5, 0.35});
            cpt(code, "Concepto " + code + " " + type, basic);
            ConceptParams(code, type);
            evaluated_.push_back(code);
        }
        // conceptCode groupings of the processes
        for (const char* g : {"RA", "RB", "RC"}) {
            std::vector<std::string> members;
            for (const auto& c : evaluated_)
                if (rng_.chance(std::string(g) == "RA" ? 80 : 45)) members.push_back(c);
            // A grouping that would be empty gets the first evaluated concept. There is always
            // one, because at least six are made.
            if (members.empty()) members.push_back(evaluated_.front());
            for (const auto& m : members) cad(g, m);
            if (rng_.chance(15)) cad(g, "Z99");  // a member that is no conceptCode
        }
    }

    void cpt(const std::string& code, const std::string& description, double basic) {
        row("CPT", {{"CONCEPTO", T(code)}, {"DESCRIPCION", T(description)}, {"FCTBSC", R(basic)}});
    }
    void cad(const std::string& grouping, const std::string& conceptCode) {
        row("CAD", {{"AGRUPACION", T(grouping)}, {"CONCEPTO", T(conceptCode)}});
    }
    // The 300 days run from 1 October 2023 to 26 July 2024.
    std::string someDay() { return Ymd(dayFrom(2023, 10, 1, 300)); }

    // The order of the calls decides which value a key keeps, as the first one wins. The parameter
    // stores the type as it was typed, while the choices below use it clipped and in upper case,
    // so "V " and "vn" get the parameters of V and VN.
    void ConceptParams(const std::string& c, const std::string& type) {
        const std::string kind = ClipUpper(type);
        param(c, "Frt:TpRtr", type);
        // now and then parameters typed otherwise: each is read as the
        // procedure reads it, before the values a concept of its type needs
        if (rng_.chance(45)) {
            const int n = rng_.between(1, 4);
            for (int i = 0; i < n; ++i) {
                // The same entry may be drawn twice for a concept; the second value is then
                // dropped.
                const Computed& p = kComputed[rng_.below(static_cast<int>(std::size(kComputed)))];
                readParam(c, p.key, definedValue(p));
            }
        }
        // Has no effect when the draws above already gave this concept a value for the key, for
        // instance "ABC".
        if (rng_.chance(80)) param(c, "Frt:Debug", "1");
        if (rng_.chance(30)) param(c, "Frt:Factor", rng_.pick({"1250", "1500", "800", "350", "10800", "0", "abc"}));
        if (rng_.chance(45)) param(c, "Frt:TipCld", rng_.pick({"C", "C", "c", "J", "N"}));
        if (rng_.chance(35)) param(c, "Frt:PagaDiasFeb", rng_.pick({"S", "S", "N", "No"}));
        if (rng_.chance(10)) {
            // The start falls between 1 December 2023 and 29 January 2024 and the end between 1
            // March and 29 May 2024, so a range drawn here does not end before it starts.
            param(c, "Frt:FIniRtr", Ymd(dayFrom(2023, 12, 1, 60)));
            if (rng_.chance(60)) param(c, "Frt:FFinRtr", Ymd(dayFrom(2024, 3, 1, 90)));
        }
        if (rng_.chance(6)) param(c, "Frt:Npag", rng_.pick({"S", "s"}));
        if (rng_.chance(15)) param(c, "Frt:NvAdicional", rng_.pick({"S", "S", "s"}));
        if (rng_.chance(12)) {
            param(c, "Frt:AfecACU", rng_.pick({"S", "s"}));
            param(c, "Frt:AnoAcu", "2024");
            param(c, "Frt:MesAcu", "12");
            // Left out now and then, so that the group of accumulation parameters is incomplete.
            if (rng_.chance(85)) param(c, "Frt:PerAcu", "01");
            param(c, "Frt:CptAcu", "A01");
        }
        if (rng_.chance(12)) param(c, "Frt:FactDiasPag", rng_.pick({"1500", "3000", "1000"}));
        if (rng_.chance(6)) param(c, "Frt:FactDiasPer", rng_.pick({"3000", "1500"}));
        // the payments already made
        const bool hourPaid = kind == "PTUD";
        // PTUD concepts take this branch without a draw, so they always ask for a grouping of
        // payments.
        if (hourPaid || rng_.chance(75)) {
            // PTUD concepts look at groupings of subjects, all others at groupings of paid
            // concepts.
            param(c, "Frt:AgrPago", hourPaid ? rng_.pick({"PSUB", "PSUB", "PSB2"}) : rng_.pick(payGroups_));
            if (rng_.chance(20)) param(c, "Frt:AgrHrsPago", rng_.pick(payGroups_));
            if (rng_.chance(20)) param(c, "Frt:DiasPago", rng_.pick({"60", "90", "15", "365"}));
            if (rng_.chance(8)) param(c, "Frt:FFinPago", someDay());
            if (rng_.chance(80)) param(c, "Frt:FPagoCpr", rng_.pick({"S", "S", "FA", "FA", "s", " S", "X"}));
        }
        // a daily average added to both salaries
        if (rng_.chance(12)) {
            param(c, "Frt:promedio", rng_.pick({"S", "s"}));
            // Without this the concept asks for an average and names no grouping to take it from.
            if (rng_.chance(85)) param(c, "Frt:Agrpromedio", rng_.pick(payGroups_));
            if (rng_.chance(30)) param(c, "Frt:Diaspromedio", rng_.pick({"90", "180", "360"}));
            if (rng_.chance(15)) param(c, "Frt:FFinPromedio", someDay());
        }
        // subject and flexible salaries
        if (rng_.chance(15)) {
            param(c, "Frt:BuscarEMPM", rng_.pick({"S", "s"}));
            if (rng_.chance(85)) param(c, "Frt:AgrupEMPM", rng_.pick({"PSUB", "PSB2"}));
        }
        if (rng_.chance(20)) {
            param(c, "Frt:AgrupFlex", rng_.pick({"FLX", "FLX", "FLX2"}));
            if (rng_.chance(60)) param(c, "Frt:TipSlrFlex", rng_.pick({"AD", "AD", "ad", "X"}));
        }
        // by calculation type
        if (kind == "V" || kind == "VU" || kind == "VN" || kind == "VH" || kind == "BV") {
            if (rng_.chance(35)) param(c, "Frt:VerFecHVA", rng_.pick({"S", "s"}));
            if (rng_.chance(35)) param(c, "Frt:ValFVac", rng_.pick({"S", "s"}));
            if (rng_.chance(25)) param(c, "Frt:VerFSalR", "S");
        }
        if (kind == "VU" && rng_.chance(65)) {
            param(c, "Frt:AgrOBase", rng_.pick(payGroups_));
            if (rng_.chance(40)) param(c, "Frt:FCorteAntes", Ymd(dayFrom(2023, 12, 1, 60)));
            if (rng_.chance(40)) param(c, "Frt:DiasAntes", rng_.pick({"30", "60", "90"}));
            if (rng_.chance(25)) param(c, "Frt:DivAntes", rng_.pick({"30", "60", "2.5"}));
            if (rng_.chance(40)) param(c, "Frt:FCorteDespues", Ymd(dayFrom(2024, 3, 1, 90)));
            if (rng_.chance(40)) param(c, "Frt:DiasDespues", rng_.pick({"30", "60"}));
            if (rng_.chance(25)) param(c, "Frt:DivDespues", rng_.pick({"30", "45"}));
        }
        if (kind == "T" || kind == "TN") {
            // AN9 has no row in any company, so a concept that names it finds no percentage.
            if (rng_.chance(85)) param(c, "FRT:TablaAntg", rng_.pick({"AN1", "AN1", "AN2", "AN9"}));
            if (rng_.chance(40)) param(c, "FRT:FctInt", rng_.pick({"100", "50", "0", "150"}));
            if (rng_.chance(25)) param(c, "FRT:DiasAno", rng_.pick({"36000", "36500", "0"}));
            if (rng_.chance(45)) param(c, "FRT:VerEMR", rng_.pick({"S", "S", "s"}));
            if (rng_.chance(40)) param(c, "FRT:TipCldEMR", rng_.pick({"C", "c", "N"}));
            // A and B are the control values of AN2, while the rows of AN1 have an empty one. Z
            // matches no row of either table.
            if (rng_.chance(30)) param(c, "FRT:Tipo_ctl", rng_.pick({"A", "B", "Z"}));
            if (rng_.chance(15)) param(c, "FRT:Tplimite", "1");
        }
        if (kind == "P" && rng_.chance(60)) param(c, "Frt:FactorPgd", rng_.pick({"8", "50", "100", "0"}));
        // A second chance for concepts of type H. It counts only if no earlier step gave the key a
        // value.
        if (kind == "H" && rng_.chance(70)) param(c, "Frt:FactDiasPag", rng_.pick({"1500", "800"}));
        if (edge(20)) {  // a parameter no administrator meant
            const std::pair<const char*, const char*> odd[] = {{"Frt:Factor", "-1500"},
                                                               {"Frt:DiasPago", "-5"},
                                                               {"Frt:FFinRtr", "20231201"},
                                                               {"Frt:Diaspromedio", "0.5"},
                                                               {"Frt:FFinPago", "abc"},
                                                               {"Frt:DiasAntes", "1e9"},
                                                               {"FRT:DiasAno", "-36500"},
                                                               {"Frt:FactorPgd", "-100"},
                                                               {"Frt:DivDespues", "-30"},
                                                               {"Frt:Factor", "NaN"},
                                                               {"Frt:FactDiasPag", "inf"},
                                                               {"Frt:Factor", "1e308"},
                                                               {"Frt:FactorPgd", "-0"},
                                                               {"FRT:FctInt", "-10"}};
            // what no reading covers: no day, a factor beyond 1000, beyond 1e15
            const std::pair<const char*, const char*> hostile[] = {{"Frt:FIniRtr", "20240231"},
                                                                   {"Frt:FactDiasPag", "99999999999"},
                                                                   {"Frt:FCorteAntes", "99999999"},
                                                                   {"Frt:Factor", "99999999999999999"}};
            // Three in four take a value that still has a reading, the others one that a run must
            // refuse. If the key is already set, nothing is written or recorded.
            if (rng_.chance(75)) {
                const auto& [key, value] = odd[rng_.below(static_cast<int>(std::size(odd)))];
                readParam(c, key, value);
            } else {
                // The first of these is 31 February, eight digits that make no day.
                const auto& [key, value] = hostile[rng_.below(static_cast<int>(std::size(hostile)))];
                hostileParam(c, key, value);
            }
        }
    }

    // ---- processes: payroll, range, paying period, selection ----
    void Processes() {
        const int n = rng_.between(3, 6);
        for (int i = 1; i <= n; ++i) {
            Process p;
            p.code = "P" + std::to_string(i);
            p.origin = "R" + std::to_string(i);
            // Several processes may share one payroll, and another may have none.
            p.payroll = static_cast<size_t>(rng_.below(static_cast<int>(payrolls_.size())));
            const Payroll& pay = payrolls_[p.payroll];
            // The 19 is the number of months made in Payrolls, which gives 1 for a monthly payroll
            // and 2 for a fortnightly one. Change the two together.
            const size_t perMonth = pay.periods.size() / 19;
            // the range starts in November 2023 to April 2024, lasts up to
            // half a year, and is paid one or two periods after its end
            const size_t month = static_cast<size_t>(4 + rng_.below(6));
            // The first half of the sum finds the month and the draw picks the fortnight in it. A
            // monthly payroll has nothing to pick and draws nothing.
            p.firstPeriod = perMonth * month + static_cast<size_t>(rng_.below(static_cast<int>(perMonth)));
            // Adds at most 5 periods to a monthly range and 11 to a fortnightly one, so the range
            // covers up to 6 or 12 periods.
            p.lastPeriod = p.firstPeriod + static_cast<size_t>(rng_.below(static_cast<int>(6 * perMonth)));
            // The indexes are not checked, so the spans above must fit: at most 9 + 5 + 2 = 16 of
            // the 19 monthly periods, and 19 + 11 + 2 = 32 of the 38 fortnightly ones. A later
            // start or a longer range needs more months in Payrolls.
            p.payingPeriod = p.lastPeriod + 1 + static_cast<size_t>(rng_.below(2));
            const int selection = rng_.below(100);
            if (selection < 30) {
                p.occupationGrouping = rng_.pick({"PLANTA", "TURNOS"});
                p.occupationValue = rng_.pick({"OPERARIOS", "OPERARIOS", "ADMIN"});
            }
            const Period& a = pay.periods[p.firstPeriod];
            const Period& b = pay.periods[p.lastPeriod];
            const int mode = rng_.below(100);
            // Of a hundred processes about 55 have just a grouping, 20 a grouping and a
            // retroactive concept, 18 the retroactive concept alone, 4 one without a concept row,
            // and 3 neither.
            std::string grouping = rng_.pick({"RA", "RA", "RB", "RC"}), retro = "R99";
            if (mode < 55)
                retro = "";
            else if (mode < 75) {
            } else if (mode < 93)
                grouping = "";
            else if (mode < 97) {
                grouping = "";
                retro = "R77";
            }  // a retroactive conceptCode that is no conceptCode
            else {
                grouping = "";
                retro = "";
            }  // nothing to evaluate
            // a first period that does not exist (its dates count as 0)
            const std::string firstPeriod = rng_.chance(3) ? "07" : a.period;
            // The missing period 07 goes into the row alone. The process in memory keeps its real
            // first period.
            row("PRT", {{"PROCESO", T(p.code)},
                        {"DESCRIPCION", T("Proceso " + p.code)},
                        {"AGRUP_OCUP", T(p.occupationGrouping)},
                        {"VALOR_OCUP", T(p.occupationValue)},
                        {"AGRUP_CPT", T(grouping)},
                        {"CPT_RET", T(retro)},
                        {"NOMINA", T(pay.code())},
                        {"ANO_INI", T(a.year)},
                        {"MES_INI", T(a.month)},
                        {"PER_INI", T(firstPeriod)},
                        {"ANO_FIN", T(b.year)},
                        {"MES_FIN", T(b.month)},
                        {"PER_FIN", T(b.period)},
                        {"ORIGEN", T(p.origin)}});
            processes_.push_back(p);
        }
    }

    // ---- employees ----
    void Employees() {
        // At least three employees are made, even when the options ask for fewer.
        const int n = rng_.between(3, std::max(3, maxEmployees_));
        const bool quoteCode = rng_.chance(10);
        for (int i = 1; i <= n; ++i) {
            std::string code = "E" + std::to_string(100 + i);
            // An employee code with an apostrophe ends the text early in any SQL that is put
            // together without quoting.
            if (quoteCode && i == 2) code = "O'N-" + std::to_string(i);
            if (edges_ && i == 3) code = "EMPLEADO-LARGO-00003";  // the column's whole width
            employees_.push_back(code);
            Employee(code, i);
        }
        co_.employees = n;
    }

    void Employee(const std::string& code, int index) {
        const size_t pi = static_cast<size_t>(rng_.below(static_cast<int>(payrolls_.size())));
        const Payroll& pay = payrolls_[pi];
        employeePayroll_[code] = pi;
        std::string surname;
        // A tie copies the whole surname, number included, so two employees sort as equal.
        // Otherwise the employee's index at the end keeps the surnames distinct.
        if (ties_ && !surnames_.empty() && rng_.chance(25))
            surname = rng_.pick(surnames_);
        else {
            // Two statements, because C++ does not fix the order in which the operands of + are
            // evaluated, and the two draws could change places between compilers.
            const std::string a = rng_.pick(kSurnames);
            const std::string b = rng_.pick(kSurnames);
            surname = a + " " + b + " " + std::to_string(index);
        }
        // Replaces the surname after it was drawn, so the stream runs on unchanged. The 30 letters
        // take 35 bytes in UTF-8, which tells a width in letters from one in bytes.
        if (edges_ && index == 4) surname = "Núñez de Ávila y Peñaranda Ñu" + std::to_string(index % 10);  // 30 letters
        surnames_.push_back(surname);
        const std::string name = rng_.pick(kNames);
        // Ten in a hundred get R, two get X, and the rest an empty state, which edge data may turn
        // into a blank.
        const int state = rng_.below(100);
        std::string estado = state < 10 ? "R" : state < 12 ? "X" : "";
        if (estado.empty() && edge(10)) estado = " ";
        // the change date: mostly inside the ranges, some before or after
        int32_t change = dayFrom(2023, 10, 1, 330);
        // Half of the change dates move to the 1st or the 16th of a month from January to May
        // 2024, where monthly periods and fortnights begin.
        if (rng_.chance(50)) {
            // Drawn in a statement of its own, since function arguments have no fixed order of
            // evaluation.
            const int month = rng_.between(1, 5);
            change = DayNumber(2024, month, rng_.pick(std::vector<int>{1, 1, 16}));
        }
        const int seniorityKind = rng_.below(100);
        // The 8400 days end on 30 December 2022, so a date drawn here lies before every change
        // date. The cases below replace it with no date, one shortly before the change, or one
        // after it.
        int32_t hired = dayFrom(2000, 1, 1, 8400);
        if (seniorityKind < 5)
            hired = 0;  // no seniority date
        else if (seniorityKind < 10)
            hired = change - rng_.between(10, 120);  // hired a little before
        else if (seniorityKind < 13)
            hired = change + rng_.between(1, 40);  // after the change
        // The first employee supplies the date, and the flag keeps the others from adding a second
        // row. As there are always employees, a wanted date is always written.
        if (fechaWanted_ && !fechaSet_) {
            runParam("Frt:Fecha", Ymd(change));
            fechaSet_ = true;
        }
        // a payroll code split otherwise between type and class
        std::string type = pay.type, klass = pay.klass;
        // 0102 becomes 010 and 2, which join to the same code but match neither column of the
        // payroll. With two characters, as in Q1, the split would be the usual one, hence the
        // length. The employee's payments keep the usual type and class.
        if (rng_.chance(3) && pay.code().size() >= 3) {
            type = pay.code().substr(0, pay.code().size() - 1);
            klass = pay.code().substr(pay.code().size() - 1);
        }
        // Just the column is left empty. The history, vacations and attendance still gather around
        // the date that was drawn.
        const bool noChangeDate = edge(4);
        row("EMP", {{"EMPLEADO", T(code)},
                    {"TIPO_NOM", T(type)},
                    {"CLASE_NOM", T(klass)},
                    {"ESTADO", T(estado)},
                    {"APELLIDO", T(surname)},
                    {"NOMBRE", T(name)},
                    {"F_ULT_SALAR", Day(noChangeDate ? 0 : change)},
                    {"F_ANTIGUEDAD", Day(hired)},
                    {"CENTRO_COSTO", T(rng_.pick({"ADM", "PLANTA", "VENTAS"}))},
                    {"SUCURSAL", T(rng_.pick({"CENTRO", "NORTE"}))},
                    {"DEPARTAMENTO", T("D" + std::to_string(index % 5))},
                    {"CARGO", T("C" + std::to_string(index % 7))},
                    {"PROYECTO", T("P1")},
                    {"AREA", T("A" + std::to_string(index % 3))},
                    {"CIUDAD", T(rng_.pick({"Bogota", "Medellín", "Cali"}))},
                    {"ZONA", T("Z" + std::to_string(index % 4))}});
        SalaryHistory(code, index, pay, change, pi);
        Payments(code, pay);
        Vacations(code, change);
        EarlierEmployments(code, hired);
    }

    // The salary history, with the subject and flexible rows it links to.
    void SalaryHistory(const std::string& code, int index, const Payroll& pay, int32_t change, size_t pi) {
        // The kind is the type of salary: 55 in a hundred empty, 15 F, 12 M, 14 D and 4 either m
        // or H. Of these M, D and m have subjects and attendance, F has flexible parts, and H has
        // neither.
        const int k = rng_.below(100);
        const std::string kind = k < 55 ? "" : k < 70 ? "F" : k < 82 ? "M" : k < 96 ? "D" : rng_.pick({"m", "H"});
        const bool byHours = kind == "M" || kind == "D" || kind == "m";
        std::vector<int32_t> dates;
        // This first date is at the latest 4 June 2023, and a raise before the change is at the
        // earliest 3 July 2023, so the first salary lies before the others. Each date is left to
        // chance, and an employee may end up with no history at all.
        if (rng_.chance(95)) dates.push_back(dayFrom(2022, 1, 1, 520));
        if (rng_.chance(30)) dates.push_back(change - rng_.between(30, 90));
        if (rng_.chance(85)) dates.push_back(change);
        if (rng_.chance(12)) dates.push_back(change + rng_.between(10, 60));
        std::sort(dates.begin(), dates.end());
        dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
        // Added after the sort, so the second row of a date comes last in the table and has its
        // own salary and link.
        if (ties_ && !dates.empty() && rng_.chance(10)) dates.push_back(rng_.pick(dates));  // two rows of one date
        double salary = 900000 + 10000.0 * rng_.below(300);
        // Kind D has a salary of 0 in the history, its pay being the value per hour of each
        // subject. M and m have a monthly salary beside the monthly values of their subjects.
        if (byHours) salary = kind == "D" ? 0 : 600000 + 50000.0 * rng_.below(20);
        for (size_t r = 0; r < dates.size(); ++r) {
            // The index and the row number make the link unique in the company. It joins a salary
            // row to the subject or flexible rows written for it.
            const std::string link = "L" + std::to_string(index) + "-" + std::to_string(r);
            std::string type = kind;
            // The kind of the employee stays as it was, so the row still gets its link and its
            // subjects or flexible parts.
            if (r == 0 && kind != "" && rng_.chance(12)) type = "";  // the earliest row of another type
            // The linked rows are written all the same, but the salary row no longer leads to
            // them.
            const bool blankLink = rng_.chance(5);
            // The option is tested after the draw. Switching it changes this date and leaves the
            // rest of the company as it was, whereas switching ties_ shifts the stream.
            const bool noDate = edge(3) && nullDates_;
            const double amount = edge(3) ? -salary : salary;
            row("HSL", {{"EMPLEADO", T(code)},
                        {"F_AUMENTO", Day(noDate ? 0 : dates[r])},
                        {"SALARIO", R(amount)},
                        {"TPSALARIO", T(type)},
                        {"CNSEMD", T(byHours && !blankLink ? link : "")},
                        {"CNSEMPB", T(kind == "F" && !blankLink ? link : "")}});
            if (kind == "F") Flexible(code, link);
            if (byHours) Subjects(code, link, kind == "D");
            // the next salary: a raise, sometimes none or a cut, sometimes with cents
            const int pct = rng_.between(-2, 14);
            // Rounds to whole hundreds: 1316100 raised by 3 percent is 1355583, or 13555.83
            // hundreds, and becomes 1355600. The lower limit keeps a salary from going below 0.
            salary = std::max(0.0, RoundDecimal(salary * (100 + pct) / 100 / 100, 0) * 100);
            if (rng_.chance(10)) salary += rng_.below(100) / 100.0;
        }
        if (edge(6)) {  // a hostile salary row before the change date, which every run reads
            const int32_t day = change - 400 - rng_.below(100);
            row("HSL", {{"EMPLEADO", T(code)},
                        {"F_AUMENTO", Day(day)},
                        {"SALARIO", rng_.chance(50) ? Cell::null() : R(9.2e18)},
                        {"TPSALARIO", T(kind)},
                        {"CNSEMD", T("")},
                        {"CNSEMPB", T("")}});
            // Noted by employee, so that a test knows whose data holds a salary that cannot be
            // computed with.
            co_.hostileSalaries.push_back(code);
        }
        if (byHours) Attendance(code, pay, pi, kind == "D");
    }

    // L01 is a paid concept that belongs to neither FLX nor FLX2, so its value must stay out of a
    // flexible salary taken through those groupings.
    void Flexible(const std::string& code, const std::string& link) {
        for (const char* c : {"F01", "F02", "L01"})
            if (rng_.chance(70))
                row("EMPC", {{"CNSEMPB", T(link)},
                             {"EMPLEADO", T(code)},
                             {"CONCEPTO", T(c)},
                             {"VALOR", R(100000 + 10000.0 * rng_.below(40))}});
    }

    void Subjects(const std::string& code, const std::string& link, bool hourly) {
        // Each subject is left out three times in ten, so a salary row may have none.
        for (const char* s : {"S01", "S02", "S03"}) {
            if (!rng_.chance(70)) continue;
            // A value per hour lies between 9000 and 23500, one per month between 500000 and
            // 1450000.
            double value = hourly ? 9000 + 500.0 * rng_.below(30) : 500000 + 50000.0 * rng_.below(20);
            if (edge(3)) value = -value;
            row("EMPM", {{"CNSEMPH", T(link)},
                         {"EMPLEADO", T(code)},
                         {"ASIGNATRURA", T(s)},
                         {"VALOR", R(value)},
                         {"MARCA", T(rng_.pick({"1", "1", "1", "2", ""}))}});
        }
    }

    // Attendance days (PTUD) and liquidation novelties (PTLQ) of an
    // employee paid by hours.
    void Attendance(const std::string& code, const Payroll& pay, size_t pi, bool hourly) {
        // Kind D always has attendance and draws nothing here; M and m have it one time in five.
        // The novelties further down are made for all of them.
        if (hourly || rng_.chance(20)) {
            const int32_t from = dayFrom(2023, 11, 1, 120);
            std::set<int32_t> used;
            const int days = rng_.between(3, 30);
            for (int d = 0; d < days; ++d) {
                int32_t day = from + rng_.below(150);
                // Without ties a repeated day is dropped, not drawn again, so there may be fewer
                // days than asked for.
                if (!ties_ && !used.insert(day).second) continue;
                const bool night = rng_.chance(8);
                // A night starts at 22:00, a day between 7:00 and 8:45 by quarters of an hour.
                const int start = night ? 22 * 60 : 7 * 60 + 15 * rng_.below(8);
                const int length = 4 * 60 + 15 * rng_.below(24);
                // The end wraps at midnight: 22:00 is 1320, six hours more make 1680, and 1680 %
                // 1440 = 240 is 4:00 on the next day.
                const int end = (start + length) % (24 * 60);
                const bool nextDay = start + length >= 24 * 60;
                // Two days are taken off for an end before the start, because a shift that passes
                // midnight has one day added and must still end too early.
                const bool endsBefore = edge(5), noEnd = edge(3);  // a day that ends before it starts, or never
                row("PTUD", {{"EMPLEADO", T(code)},
                             {"ESTADO", T(rng_.chance(90) ? "1" : "0")},
                             {"HORA_ENTRADA", rng_.chance(95) ? Hm(start) : Cell::null()},
                             {"FCH_PRG", Day(day)},
                             {"F_INICIO", Day(day)},
                             {"H_INICIO", Hm(start)},
                             {"F_FIN", Day(day + (nextDay ? 1 : 0) - (endsBefore ? 2 : 0))},
                             {"H_FIN", noEnd ? Cell::null() : Hm(end)},
                             {"MANUAL", T(rng_.pick({"", "", "2", "1"}))}});
            }
        }
        // the novelties authorised for the paying periods of the payroll
        for (const auto& p : processes_) {
            // Novelties are looked up by paying period, so only the processes of the employee's
            // own payroll count. Each of them gets a set of days of its own.
            if (p.payroll != pi) continue;
            const Period& paying = pay.periods[p.payingPeriod];
            std::set<int32_t> used;
            const int n = rng_.between(0, 5);
            for (int k = 0; k < n; ++k) {
                // January, March and May have a 31st, so the fixed day exists in each month that
                // can be drawn.
                int32_t day = rng_.chance(15) ? DayNumber(2024, rng_.pick(std::vector<int>{1, 3, 5}), 31)
                                              : dayFrom(2023, 12, 1, 200);
                if (!ties_ && !used.insert(day).second) continue;
                if (edge(5) && nullDates_) day = 0;
                // Includes no hours, parts of an hour and a negative number.
                const double hours = rng_.pick(std::vector<double>{0, 2, 4, 3.5, 8, 1.25, -1});
                // The period is the one that pays, while the day of the novelty was drawn freely
                // and may lie outside both that period and the range of the process.
                row("PTLQ", {{"ANO", T(paying.year)},
                             {"MES", T(paying.month)},
                             {"PERIODO", T(paying.period)},
                             {"EMPLEADO", T(code)},
                             {"F_NOVEDAD", Day(day)},
                             {"CONCEPTO", T(rng_.pick({"O01", "O02", "X01", "X02"}))},
                             {"HORAS_AUT", R(hours)},
                             {"HORARIO", T(rng_.pick({"H1", "H1", "H2"}))},
                             {"CLASE_DIA", T(rng_.pick({"N", "F"}))},
                             {"MARCA", T(rng_.pick({"", "", "2"}))}});
            }
        }
    }

    // What was paid: months of payments of the paid concepts, subjects and
    // flexible parts, in the employee's payroll and now and then another.
    void Payments(const std::string& code, const Payroll& pay) {
        const double hourly = 5000 + 100.0 * rng_.below(100);
        // The month index starts at 9, which is October: k = 3 gives 12 / 12 = 1 and month 1 of
        // 2024, and k = 14 gives month 12.
        for (int k = 0; k < 15; ++k) {  // October 2023 to December 2024
            if (!rng_.chance(75)) continue;
            const int y = 2023 + (9 + k) / 12, m = (9 + k) % 12 + 1;
            const int lines = rng_.between(1, 5);
            for (int l = 0; l < lines; ++l) {
                // Three in four payments are of the paid concepts, 15 in a hundred of subjects,
                // and 10 of flexible parts.
                const int which = rng_.below(100);
                const std::string conceptCode = which < 75   ? rng_.pick(paidConcepts_)
                                                : which < 90 ? rng_.pick({"S01", "S02", "S03"})
                                                             : rng_.pick({"F01", "F02"});
                // Most payments fall on the last day of the month, where a period ends. The others
                // stop at 28, a day that February has too.
                const int32_t day =
                    rng_.chance(85) ? DayNumber(y, m, LastDayOfMonth(y, m)) : DayNumber(y, m, rng_.between(1, 28));
                const double hours = rng_.pick(std::vector<double>{0, 8, 16, 2, 4.5, 120, 240, 7.25});
                // With hours the value is hours times the employee's rate: 7.25 hours at 5100 give
                // 36975. Without hours an amount from 50000 to 540000 is drawn.
                double value = RoundDecimal(hours > 0 ? hours * hourly : 50000 + 10000.0 * rng_.below(50), 0);
                if (rng_.chance(15)) value += rng_.below(100) / 100.0;  // cents
                if (edge(1)) value = 1e13;
                const int hostile = edge(1) ? rng_.between(1, 2) : 0;  // a payment of no value, or of 1e300
                std::string type = pay.type, klass = pay.klass;
                // 99 is not one of the types made in Payrolls, and the class stays the same, so a
                // sum has to compare the type to leave this payment out.
                if (rng_.chance(5)) type = "99";  // another payroll's payment: never summed here
                row("LIQ", {{"EMPLEADO", T(code)},
                            {"TIPO_NOM", T(type)},
                            {"CLASE_NOM", T(klass)},
                            {"CONCEPTO", T(conceptCode + (edge(5) ? " " : ""))},
                            {"F_PAGO", Day(day)},
                            {"HORAS", R(hours)},
                            {"VALOR", hostile == 1 ? Cell::null() : R(hostile == 2 ? 1e300 : value)}});
            }
        }
    }

    // Vacations of both tables; the years of one employee's rows are
    // distinct unless ties are asked for.
    void Vacations(const std::string& code, int32_t change) {
        // The two tables are drawn apart, so an employee can have the same year in both, in one or
        // in neither.
        for (const char* table : {"VAC", "HVA"}) {
            const bool vac = std::string(table) == "VAC";
            if (!rng_.chance(vac ? 45 : 25)) continue;
            std::vector<std::string> years = {"2022", "2023", "2024"};
            const int n = rng_.between(1, 3);
            for (int k = 0; k < n; ++k) {
                const size_t y = static_cast<size_t>(rng_.below(static_cast<int>(years.size())));
                const std::string year = years[y];
                // Taking the year out of the list keeps the years of this table distinct.
                if (!ties_) years.erase(years.begin() + static_cast<long>(y));
                // Four in ten leave 1 to 12 days before the change and are away for 3 to 25, so
                // the absence often spans it: with a change on 1 March 2024, leaving on 24
                // February for 10 days means coming back on 5 March.
                int32_t leave = rng_.chance(40) ? change - rng_.between(1, 12) : dayFrom(2023, 10, 1, 300);
                int32_t back = leave + rng_.between(3, 25);
                if (edge(10)) back = leave - 3;  // back before leaving
                // Set after the return was worked out from it, so the row has a return date and no
                // date of leaving.
                if (edge(5)) leave = 0;
                if (vac)
                    row("VAC", {{"EMPLEADO", T(code)},
                                {"ESTADO", T(rng_.pick({"1", "1", "1", "2", "0"}))},
                                {"ANO", T(year)},
                                {"F_SAL_R", Day(leave)},
                                {"F_REG_R", Day(back)}});
                else
                    row("HVA",
                        {{"EMPLEADO", T(code)}, {"ANO", T(year)}, {"F_SAL_R", Day(leave)}, {"F_REG_R", Day(back)}});
                // Keeps the next pass from indexing an empty list, should more rows than years
                // ever be asked for.
                if (years.empty()) break;
            }
        }
    }

    void EarlierEmployments(const std::string& code, int32_t hired) {
        if (!rng_.chance(22)) return;
        std::set<int32_t> used;
        const int n = rng_.between(1, 3);
        for (int k = 0; k < n; ++k) {
            // The starts run from 1992 to June 2008 and the stays last up to 2500 days, so
            // employments may overlap one another and may begin after the current seniority date.
            int32_t start = dayFrom(1992, 1, 1, 6000);
            // Needs a seniority date to count from; an employee without one keeps the start drawn
            // above.
            if (rng_.chance(10) && hired > 0) start = hired + rng_.between(0, 30);  // ends the reading
            if (!ties_ && !used.insert(start).second) continue;
            const bool noStart = edge(5) && nullDates_;
            row("EMR", {{"EMPLEADO", T(code)},
                        {"F_ANTIGUEDAD", Day(noStart ? 0 : start)},
                        {"F_RETIRO", Day(start + rng_.between(60, 2500))}});
        }
    }

    // ---- occupation groupings: members of any payroll, some twice, one
    // missing; occupations distinct within a grouping value unless ties ----
    void OccupationGroupings() {
        // Makes the four pairs of grouping and value that processes select by. A pair may end up
        // empty.
        for (const char* grouping : {"PLANTA", "TURNOS"})
            for (const char* value : {"OPERARIOS", "ADMIN"}) {
                // A new list for each pair: an occupation need only be distinct within its own
                // grouping and value.
                std::vector<std::string> occupations;
                for (const auto& e : employees_) {
                    if (!rng_.chance(45)) continue;
                    // The same employee under two occupations, so a selection by grouping meets
                    // this person twice.
                    const int times = rng_.chance(10) ? 2 : 1;
                    for (int t = 0; t < times; ++t) ogr(grouping, value, e, occupations);
                }
                // No employee has this code, so the member leads to no row of EMP.
                if (rng_.chance(30)) ogr(grouping, value, "ZZ999", occupations);
            }
    }

    void ogr(const char* grouping, const char* value, const std::string& employee, std::vector<std::string>& used) {
        std::string occupation;
        // A tie gives two members the same occupation, which leaves their order open. Otherwise
        // the number of occupations used so far is put at the end, as in OF4821-3, and makes the
        // text distinct even when the drawn number repeats.
        if (ties_ && !used.empty() && rng_.chance(30))
            occupation = rng_.pick(used);
        else
            occupation = "OF" + std::to_string(1000 + rng_.below(9000)) + "-" + std::to_string(used.size());
        used.push_back(occupation);
        // a value stored with trailing blanks is the same value
        row("OGR", {{"AGRUPACION", T(grouping)},
                    {"DATO", T(std::string(value) + (edge(15) ? "  " : ""))},
                    {"OFICIO", T(occupation)},
                    {"EMPLEADO", T(employee)}});
    }

    // ---- the runs: every process once, and now and then one again ----
    void Runs() {
        for (const auto& p : processes_) {
            const Payroll& pay = payrolls_[p.payroll];
            const Period& paying = pay.periods[p.payingPeriod];
            // The values are matched to the fields by position, so they must follow the order in
            // which CompanyRun declares them. Type and class are those of the payroll, not the
            // other split an employee may have.
            CompanyRun r{p.code,        pay.type, pay.klass,    paying.year, paying.month,
                         paying.period, p.origin, paying.first, paying.last};
            r.debug = rng_.chance(75);
            co_.runs.push_back(r);
        }
        // a process run again: appended, replacing its novelties, or dry
        const int again = rng_.below(100);
        // Below 25 the repeated run appends, up to 39 it replaces, up to 54 it is dry, and from 55
        // on there is none.
        if (again < 55) {
            // A copy, because adding to the vector may move its elements. It is put at the end, so
            // it runs once all processes have run.
            CompanyRun r = co_.runs[static_cast<size_t>(rng_.below(static_cast<int>(co_.runs.size())))];
            r.debug = rng_.chance(50);
            if (again < 25)
                r.append = true;
            else if (again < 40)
                r.replace = true;
            else
                r.dryRun = true;
            co_.runs.push_back(r);
        }
    }

    Draw rng_;
    bool ties_, nullDates_;
    int maxEmployees_;
    RandomCompany co_;
    // The first is decided with the settings and the second is set by the first employee; together
    // they give at most one row for Frt:Fecha.
    bool fechaWanted_ = false, fechaSet_ = false;
    bool edges_ = false;  // data at the edges: missing dates, negative amounts, values out of range
    std::vector<Payroll> payrolls_;
    // The codes made so far, filled by the earlier steps for the later ones to pick from.
    std::vector<std::string> paidConcepts_, payGroups_, evaluated_, employees_, surnames_;
    std::vector<Process> processes_;
    std::map<std::string, size_t> employeePayroll_;
    // Concept and key in upper case, joined by a slash. It spans all concepts and is never
    // cleared.
    std::set<std::string> conceptKeys_;
};

}  // namespace

// Counts rows by table. Looking up a table without rows adds it with 0, so each table of the list
// is named in the text.
std::string RandomCompany::Describe() const {
    std::map<std::string, int> count;
    for (const auto& r : rows) ++count[r.table];
    std::string s = "seed " + std::to_string(seed) + ": " + std::to_string(employees) + " employees";
    for (const char* t : {"HSL", "LIQ", "VAC", "HVA", "EMPM", "EMPC", "PTUD", "PTLQ", "EMR", "OGR", "PRT", "VCP"})
        s += ", " + std::to_string(count[t]) + " " + t;
    return s + ", " + std::to_string(runs.size()) + " runs";
}

RandomCompany MakeRandomCompany(uint64_t seed, const RandomCompanyOptions& options) {
    return Generator(seed, options).Make();
}

// Loads the rows in one transaction and in the order they were made, so rows that tie keep that
// order on the way in. If an insert throws, the commit is not reached.
void LoadCompany(Backend& be, const RandomCompany& company, bool withoutTraceSwitches) {
    be.begin();
    for (const auto& r : company.rows) {
        // Relies on param() putting the key second in its rows, and on both places that write this
        // key spelling it alike, as the comparison is exact. Only the switches of concepts are
        // left out; the debug setting of a run is not touched.
        if (withoutTraceSwitches && r.table == "VCP" && r.values[1].s == "Frt:Debug") continue;
        be.insert(r.table, r.columns, r.values);
    }
    be.commit();
}

}  // namespace frtgn::test
