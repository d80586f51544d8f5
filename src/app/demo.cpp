// The sample company: one monthly payroll whose salaries were raised with
// effective dates inside January to March 2024, paid without the raise;
// concepts of several calculation types over salary, overtime, night
// hours, vacations, bonuses and seniority; the run pays the differences in
// April 2024. A synthetic company of any size follows the same plan with a
// seeded generator, so a seed always gives the same company.
#include "app/demo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/row_reader.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "platform/values.h"
#include "platform/language.h"

namespace frtgn {

namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

class Loader {
public:
    explicit Loader(Backend& be) : be_(be) {}
    void row(const std::string& table, std::initializer_list<std::pair<const char*, Cell>> cols) {
        row(table, std::vector<std::pair<const char*, Cell>>(cols));
    }
    void row(const std::string& table, const std::vector<std::pair<const char*, Cell>>& cols) {
        std::vector<std::string> names;
        std::vector<Cell> values;
        for (const auto& c : cols) {
            names.emplace_back(c.first);
            values.push_back(c.second);
        }
        be_.insert(table, names, values);
        ++rows_;
    }
    int64_t rows() const { return rows_; }

private:
    Backend& be_;
    int64_t rows_ = 0;
};

Cell T(const std::string& s) { return Cell::text(s); }
Cell R(double d) { return Cell::real(d); }
Cell Dt(int y, int m, int d) { return Cell::date(DayNumber(y, m, d)); }
Cell Hm(int h, int m) { return Cell::time((h * 60 + m) * 6000); }

const char* kSurnames[] = {"Garcia",  "Rodriguez", "Martinez",  "Lopez",   "Gonzalez", "Perez",   "Sanchez",
                           "Ramirez", "Torres",    "Flores",    "Rivera",  "Gomez",    "Diaz",    "Cruz",
                           "Morales", "Reyes",     "Gutierrez", "Ortiz",   "Castro",   "Vargas",  "Romero",
                           "Herrera", "Medina",    "Aguilar",   "Jimenez", "Moreno",   "Alvarez", "Ruiz",
                           "Mendoza", "Rojas",     "Suarez",    "Cardenas"};
const char* kNames[] = {"Ana",   "Luis",   "Maria",  "Carlos", "Sofia", "Jorge",  "Lucia", "Pedro",
                        "Elena", "Andres", "Camila", "Diego",  "Laura", "Felipe", "Paula", "Mateo"};

// Concept parameters of the sample company, one line per concept.
struct ConceptDef {
    const char* code;
    const char* description;
    double basicFactor;
    std::vector<std::pair<const char*, const char*>> params;
};

std::vector<ConceptDef> Concepts() {
    return {
        {"0100", "Sueldo basico", 1, {{"Frt:TpRtr", "CW"}, {"Frt:AgrupFlex", "FLEX"}, {"Frt:TipSlrFlex", "AD"}}},
        {"0110", "Horas extras diurnas", 1.25, {{"Frt:TpRtr", "PV"}, {"Frt:AgrPago", "HEXT"}, {"Frt:FPagoCpr", "FA"}}},
        {"0120",
         "Recargo nocturno",
         0,
         {{"Frt:TpRtr", "VD"}, {"Frt:AgrPago", "RNOC"}, {"Frt:FPagoCpr", "FA"}, {"Frt:Factor", "350"}}},
        {"0130", "Vacaciones disfrutadas", 1, {{"Frt:TpRtr", "V"}, {"Frt:AgrPago", "VACA"}, {"Frt:FPagoCpr", "S"}}},
        {"0140", "Prima de servicios", 1, {{"Frt:TpRtr", "DS"}, {"Frt:FactDiasPag", "1500"}, {"Frt:NvAdicional", "S"}}},
        {"0150", "Bonificacion antiguedad", 1, {{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT1"}, {"FRT:FctInt", "100"}}},
        {"0160",
         "Auxilio de transporte",
         1,
         {{"Frt:TpRtr", "P"}, {"Frt:AgrPago", "AUXT"}, {"Frt:FPagoCpr", "S"}, {"Frt:FactorPgd", "8"}}},
        {"0170",
         "Cesantias",
         1,
         {{"Frt:TpRtr", "DD"},
          {"Frt:AfecACU", "S"},
          {"Frt:AnoAcu", "2024"},
          {"Frt:MesAcu", "12"},
          {"Frt:PerAcu", "01"},
          {"Frt:CptAcu", "0900"}}},
        {"0180", "Vacaciones en tiempo", 1, {{"Frt:TpRtr", "VN"}, {"Frt:AgrPago", "VACA"}, {"Frt:FPagoCpr", "S"}}},
        {"0190",
         "Comisiones",
         1,
         {{"Frt:TpRtr", "HE"}, {"Frt:AgrPago", "COMI"}, {"Frt:FPagoCpr", "S"}, {"Frt:Factor", "10800"}}},
        {"0200",
         "Sueldo con promedio de extras",
         1,
         {{"Frt:TpRtr", "DF"},
          {"Frt:promedio", "S"},
          {"Frt:Agrpromedio", "HEXT"},
          {"Frt:AgrPago", "SUEL"},
          {"Frt:FPagoCpr", "S"}}},
        {"0210",
         "Bono de alimentacion",
         1,
         {{"Frt:TpRtr", "VU"},
          {"Frt:AgrOBase", "BALI"},
          {"Frt:FCorteAntes", "20240131"},
          {"Frt:DiasAntes", "30"},
          {"Frt:FCorteDespues", "20240331"},
          {"Frt:DiasDespues", "30"}}},
        {"0250",
         "Prima de antiguedad",
         1,
         {{"Frt:TpRtr", "TN"}, {"FRT:TablaAntg", "ANT1"}, {"FRT:VerEMR", "S"}, {"FRT:TipCldEMR", "C"}}},
    };
}

// The payroll periods of 2024 of payroll type 01 and class `klass`, one a month.
void MonthlyPeriods(Loader& L, const char* klass) {
    for (int m = 1; m <= 12; ++m) {
        char mes[3];
        std::snprintf(mes, sizeof mes, "%02d", m);
        L.row("CPR", {{"TIPO_NOM", T("01")},
                      {"CLASE_NOM", T(klass)},
                      {"ANO", T("2024")},
                      {"MES", T(mes)},
                      {"PERIODO", T("01")},
                      {"F_INICIAL", Dt(2024, m, 1)},
                      {"F_FINAL", Dt(2024, m, LastDayOfMonth(2024, m))},
                      {"TIPO_PERIODO", T("M")}});
    }
}

// The processes: each retroactive over January to March 2024.
struct ProcessDef {
    const char* code;
    const char* description;
    const char* occupationGrouping;  // "" for none
    const char* occupation;
    const char* conceptGrouping;
    const char* paidConcept;  // CPT_RET: the one concept that pays the difference ("" for none)
    const char* payroll;
    const char* origin;
};

constexpr ProcessDef kProcesses[] = {
    {"RET1", "Retroactivo aumento salarial 2024", "", "", "RETA", "", "0101", "RT"},
    {"RET2", "Retroactivo pagado en un concepto", "", "", "RETA", "0999", "0101", "RU"},
    {"RET3", "Retroactivo del personal de planta", "PLANTA", "OPERARIOS", "RETA", "", "0101", "RP"},
    {"RET4", "Retroactivo de horas catedra", "", "", "RETH", "", "0102", "RH"},
};

void Process(Loader& L, const ProcessDef& p) {
    std::vector<std::pair<const char*, Cell>> cols{{"PROCESO", T(p.code)}, {"DESCRIPCION", T(p.description)}};
    if (*p.occupationGrouping) {
        cols.emplace_back("AGRUP_OCUP", T(p.occupationGrouping));
        cols.emplace_back("VALOR_OCUP", T(p.occupation));
    }
    cols.emplace_back("AGRUP_CPT", T(p.conceptGrouping));
    if (*p.paidConcept) cols.emplace_back("CPT_RET", T(p.paidConcept));
    for (auto [k, v] : {std::pair{"NOMINA", p.payroll}, {"ANO_INI", "2024"}, {"MES_INI", "01"}, {"PER_INI", "01"},
                        {"ANO_FIN", "2024"}, {"MES_FIN", "03"}, {"PER_FIN", "01"}, {"ORIGEN", p.origin}})
        cols.emplace_back(k, T(v));
    L.row("PRT", cols);
}

// Payment groupings: which paid concepts make each paid value.
constexpr std::pair<const char*, const char*> kPaidGroupings[] = {
    {"HEXT", "0110"}, {"RNOC", "0120"}, {"VACA", "0130"}, {"AUXT", "0160"}, {"DOMI", "0180"}, {"COMI", "0190"},
    {"SUEL", "0100"}, {"BALI", "0215"}, {"FLEX", "0240"}, {"CATE", "0221"}, {"CATE", "0222"}};

// The monthly payroll's settings, processes, concepts and tables.
void MonthlyPayroll(Loader& L) {
    L.row("CFG", {{"CLAVE", T("EMPRESA")}, {"VALOR", T("Compania Demo S.A.")}});
    L.row("TNM", {{"TIPO_NOM", T("01")},
                  {"DESCRIPCION", T("Mensual")},
                  {"HRS_DIA", R(8)},
                  {"DIAS_P", R(30)},
                  {"HORS_POR_MES", R(240)}});
    L.row("NOM", {{"NOMINA", T("0101")}, {"DESCRIPCION", T("Nomina mensual administrativa")}});
    MonthlyPeriods(L, "01");
    for (const ProcessDef& p : kProcesses)
        if (std::string_view(p.payroll) == "0101") Process(L, p);
    for (const auto& c : Concepts()) {
        L.row("CPT", {{"CONCEPTO", T(c.code)}, {"DESCRIPCION", T(c.description)}, {"FCTBSC", R(c.basicFactor)}});
        L.row("CAD", {{"AGRUPACION", T("RETA")}, {"CONCEPTO", T(c.code)}});
        for (const auto& [k, v] : c.params) L.row("VCP", {{"CONCEPTO", T(c.code)}, {"CLAVE", T(k)}, {"VALOR", T(v)}});
    }
    L.row("CPT", {{"CONCEPTO", T("0900")}, {"DESCRIPCION", T("Acumulado cesantias")}, {"FCTBSC", R(0)}});
    L.row("CPT", {{"CONCEPTO", T("0999")}, {"DESCRIPCION", T("Retroactivo salarial")}, {"FCTBSC", R(0)}});
    for (const char* c : {"0215", "0221", "0222", "0230", "0231", "0240"})
        L.row("CPT", {{"CONCEPTO", T(c)}, {"DESCRIPCION", T(std::string("Concepto pagado ") + c)}, {"FCTBSC", R(1)}});
    for (const auto& [g, c] : kPaidGroupings) L.row("CAD", {{"AGRUPACION", T(g)}, {"CONCEPTO", T(c)}});
    // Seniority table: percentage by whole years of service.
    for (auto [from, to, percent] : {std::tuple{1.0, 5.0, 2.0}, {5.0, 10.0, 4.0}, {10.0, 99.0, 6.0}})
        L.row("TAG", {{"TABLA", T("ANT1")}, {"DESDE", R(from)}, {"HASTA", R(to)}, {"PORCENTAJE", R(percent)}});
    L.row("VLD", {{"INCLUYE_DIA", T("S")}});
}

// What the sample company's summary counts.
struct Counts {
    int raised = 0, retired = 0, onVacation = 0, flexibles = 0, hourPaid = 0;
};

// An employee's change of salary: its date (2023-01-01: no raise in the range).
struct Change {
    int y = 2024, m = 2, d = 1;
};

Change ChangeOf(int kind) {
    if (kind < 10) return {2023, 1, 1};
    if (kind < 40) return {2024, 1, 16};
    if (kind < 80) return {2024, 2, 1};
    return {2024, 3, 1};
}

// A payment to `code` in payroll 01/`klass` on day number `day`, its value
// rounded to the peso.
void Paid(Loader& L, const char* code, const char* klass, const char* cpt, int day, double hours, double value) {
    L.row("LIQ", {{"EMPLEADO", T(code)},
                  {"TIPO_NOM", T("01")},
                  {"CLASE_NOM", T(klass)},
                  {"CONCEPTO", T(cpt)},
                  {"F_PAGO", Cell::date(day)},
                  {"HORAS", R(hours)},
                  {"VALOR", R(std::round(value))}});
}

// What January to March paid employee `code`, at the old salary.
void MonthlyPayments(Loader& L, Rng& rng, const char* code, double oldSalary) {
    const double hourly = oldSalary / 240;
    for (int m = 1; m <= 3; ++m) {
        auto pay = [&](const char* cpt, double hours, double value) {
            Paid(L, code, "01", cpt, DayNumber(2024, m, LastDayOfMonth(2024, m)), hours, value);
        };
        pay("0100", 240, oldSalary);
        if (m != 2) pay("0215", 0, m == 1 ? 300000 : 330000);
        if (rng.chance(60)) {
            double h = 2 + rng.below(20);
            pay("0110", h, h * hourly * 1.25);
        }
        if (rng.chance(30)) {
            double h = 4 + rng.below(30);
            pay("0120", h, h * hourly * 0.35);
        }
        if (rng.chance(50)) pay("0160", 0, 162000);
        if (rng.chance(40)) {
            double h = 8.0 * (1 + rng.below(3));
            pay("0180", h, h * hourly * 1.75);
        }
        if (rng.chance(25)) pay("0190", 0, 50000.0 * (1 + rng.below(10)));
    }
}

// A third of the staff took vacations in the range, paid at the old
// salary; for those with a raise the vacation spans its date, so part of it
// is owed at the new salary.
void Vacation(Loader& L, Rng& rng, const char* code, const Change& c, double oldSalary, Counts& n) {
    if (!rng.chance(33)) return;
    ++n.onVacation;
    const int month = 1 + rng.below(3), day = 1 + rng.below(20), length = rng.below(8);
    int leave = DayNumber(2024, month, day);
    int back = leave + 7 + length;
    if (c.y == 2024) {
        leave = DayNumber(c.y, c.m, c.d) - 3 - day % 8;
        back = DayNumber(c.y, c.m, c.d) + 4 + length;
    }
    L.row("VAC", {{"EMPLEADO", T(code)},
                  {"ESTADO", T("1")},
                  {"ANO", T("2024")},
                  {"F_SAL_R", Cell::date(leave)},
                  {"F_REG_R", Cell::date(back)}});
    Paid(L, code, "01", "0130", leave, (back - leave) * 8.0, (back - leave) * oldSalary / 30);
}

// The salary history of employee `code`: the old salary from 2023 and the
// raise; one employee in ten has a flexible salary, a part of it from the
// amounts of grouping FLEX, raised with the salary.
void SalaryHistory(Loader& L, int i, const char* code, const Change& c, double oldSalary, double newSalary,
                   bool isRetired, Counts& n) {
    const bool flexible = i % 10 == 7;
    const std::string type = flexible ? "F" : "";
    const std::string linkOld = flexible ? "B" + std::string(code) + "A" : "";
    const std::string linkNew = flexible ? "B" + std::string(code) + "B" : "";
    L.row("HSL", {{"EMPLEADO", T(code)},
                  {"F_AUMENTO", Dt(2023, 1, 1)},
                  {"SALARIO", R(oldSalary)},
                  {"TPSALARIO", T(type)},
                  {"CNSEMPB", T(linkOld)}});
    if (flexible) {
        L.row("EMPC", {{"CNSEMPB", T(linkOld)}, {"EMPLEADO", T(code)}, {"CONCEPTO", T("0240")}, {"VALOR", R(300000)}});
        L.row("EMPC", {{"CNSEMPB", T(linkNew)}, {"EMPLEADO", T(code)}, {"CONCEPTO", T("0240")}, {"VALOR", R(330000)}});
        ++n.flexibles;
    }
    if (c.y == 2024) {
        L.row("HSL", {{"EMPLEADO", T(code)},
                      {"F_AUMENTO", Dt(c.y, c.m, c.d)},
                      {"SALARIO", R(newSalary)},
                      {"TPSALARIO", T(type)},
                      {"CNSEMPB", T(linkNew)}});
        if (!isRetired) ++n.raised;
    }
}

const int kSurnameCount = static_cast<int>(std::size(kSurnames)), kNameCount = static_cast<int>(std::size(kNames));

// Employee `i` of the monthly payroll, with its history and payments.
void Employee(Loader& L, Rng& rng, int i, Counts& n) {
    char code[16];
    std::snprintf(code, sizeof code, "E%05d", i);
    // Surnames made unique by a second surname and a number, so the
    // surname order is the same on every database.
    std::string surname = std::string(kSurnames[rng.below(kSurnameCount)]) + " " +
                          kSurnames[rng.below(kSurnameCount)] + " " + std::to_string(i);
    std::string name = kNames[rng.below(kNameCount)];
    const bool isRetired = rng.chance(4);
    const Change c = ChangeOf(rng.below(100));  // who got a raise and when
    const int hireYear = 2008 + rng.below(15);
    const double oldSalary = 1300000 + 100000.0 * rng.below(40);
    const double newSalary = std::round(oldSalary * (1.05 + 0.01 * rng.below(6)) / 100) * 100;
    L.row("EMP", {{"EMPLEADO", T(code)},
                  {"TIPO_NOM", T("01")},
                  {"CLASE_NOM", T("01")},
                  {"ESTADO", T(isRetired ? "R" : "")},
                  {"APELLIDO", T(surname)},
                  {"NOMBRE", T(name)},
                  {"F_ULT_SALAR", Dt(c.y, c.m, c.d)},
                  {"F_ANTIGUEDAD", Dt(hireYear, 1 + rng.below(12), 1)},
                  {"CENTRO_COSTO", T(i % 3 ? "ADM" : "PLANTA")},
                  {"SUCURSAL", T(i % 2 ? "CENTRO" : "NORTE")},
                  {"DEPARTAMENTO", T("D" + std::to_string(i % 7))},
                  {"CARGO", T("C" + std::to_string(i % 11))},
                  {"PROYECTO", T("P1")},
                  {"AREA", T("A" + std::to_string(i % 4))},
                  {"CIUDAD", T("Bogota")},
                  {"ZONA", T("Z" + std::to_string(i % 3))}});
    if (isRetired) ++n.retired;
    SalaryHistory(L, i, code, c, oldSalary, newSalary, isRetired, n);
    // A quarter of the staff worked here before: the earlier employment
    // counts for the seniority premium.
    if (i % 4 == 1)
        L.row("EMR", {{"EMPLEADO", T(code)}, {"F_ANTIGUEDAD", Dt(2003, 3, 1)}, {"F_RETIRO", Dt(2006, 8, 31)}});
    if (i % 3 == 0)
        L.row("OGR", {{"AGRUPACION", T("PLANTA")},
                      {"DATO", T("OPERARIOS")},
                      {"OFICIO", T("OF" + std::to_string(10000 + i))},
                      {"EMPLEADO", T(code)}});
    MonthlyPayments(L, rng, code, oldSalary);
    Vacation(L, rng, code, c, oldSalary, n);
}

// Teachers paid by the hour, payroll class 02: half paid monthly by
// subjects (salary type "M": a monthly value per subject, valued over the
// programmed hours, plus extra hours authorised as liquidation novelties),
// half paid per attended hour (type "D": attendance days valued at the
// subjects' hourly values). Their raise of 1 February 2024 came with new
// subject values under a new link. This is the payroll's set-up.
void TeachersPayroll(Loader& L) {
    MonthlyPeriods(L, "02");
    L.row("NOM", {{"NOMINA", T("0102")}, {"DESCRIPCION", T("Nomina de catedra")}});
    for (const ProcessDef& p : kProcesses)
        if (std::string_view(p.payroll) == "0102") Process(L, p);
    L.row("CPT", {{"CONCEPTO", T("0220")}, {"DESCRIPCION", T("Horas catedra")}, {"FCTBSC", R(1)}});
    L.row("CAD", {{"AGRUPACION", T("RETH")}, {"CONCEPTO", T("0220")}});
    L.row("CAD", {{"AGRUPACION", T("RETH")}, {"CONCEPTO", T("0250")}});
    for (auto [k, v] : {std::pair{"Frt:TpRtr", "PTUD"}, {"Frt:AgrPago", "CATE"}, {"Frt:FPagoCpr", "S"}})
        L.row("VCP", {{"CONCEPTO", T("0220")}, {"CLAVE", T(k)}, {"VALOR", T(v)}});
    L.row("VSV", {{"CLAVE", T("Tovu:GenPTUD_D")},
                  {"DESCRIPCION", T("Generar horas del PTUD para Salario Tipo Dias")},
                  {"TIPO", T("Numerica")},
                  {"VALOR", T("S")}});
    // The ordinary schedule: its hours are paid by the salary itself.
    L.row("HCP", {{"HORARIO", T("H1")},
                  {"CLASE_DIA", T("N")},
                  {"CONCEPTO", T("0230")},
                  {"HORAS", R(8)},
                  {"GRUPOCPTOS", T("Ordinario")}});
}

// A teacher's subject values (type M) or hourly values (type D), old and new.
void SubjectValues(Loader& L, const char* code, bool bySubject, const std::string& linkOld,
                   const std::string& linkNew, double oldValue, double newValue) {
    for (const char* subject : {"0221", "0222"}) {
        if (!bySubject && std::string(subject) == "0222") continue;
        for (auto [link, value] : {std::pair{&linkOld, oldValue}, {&linkNew, newValue}})
            L.row("EMPM", {{"CNSEMPH", T(*link)},
                           {"EMPLEADO", T(code)},
                           {"ASIGNATRURA", T(subject)},
                           {"VALOR", R(value)},
                           {"MARCA", T("1")}});
    }
}

// The attendance of a teacher paid per hour, every weekday of January to
// March; the hundredths of an hour attended.
int Attendance(Loader& L, Rng& rng, const char* code) {
    int attended = 0;
    for (int day = DayNumber(2024, 1, 1); day <= DayNumber(2024, 3, 31); ++day) {
        const int weekday = (day - DayNumber(2024, 1, 1)) % 7;  // 1 January 2024 was a Monday
        if (weekday >= 5) continue;
        const bool longDay = rng.chance(20);
        L.row("PTUD", {{"EMPLEADO", T(code)},
                       {"ESTADO", T("1")},
                       {"HORA_ENTRADA", Hm(8, 0)},
                       {"FCH_PRG", Cell::date(day)},
                       {"F_INICIO", Cell::date(day)},
                       {"H_INICIO", Hm(8, 0)},
                       {"F_FIN", Cell::date(day)},
                       {"H_FIN", Hm(longDay ? 16 : 14, longDay ? 30 : 0)},
                       {"MANUAL", T("")}});
        attended += longDay ? 850 : 600;
    }
    return attended;
}

// What January to March paid a teacher, at the old values; for one paid by
// subject, the extra hours of March authorised for the April payroll (the
// ordinary-schedule hours beside them are paid by the salary).
void TeacherPayments(Loader& L, const char* code, bool bySubject, double oldValue, int attended) {
    for (int m = 1; m <= 3; ++m) {
        auto pay = [&](const char* cpt, double hours, double value) {
            Paid(L, code, "02", cpt, DayNumber(2024, m, LastDayOfMonth(2024, m)), hours, value);
        };
        if (bySubject) {
            pay("0221", 120, oldValue);
            pay("0222", 120, oldValue);
        } else {
            const double hours = attended / 300.0;  // a third of the quarter's hours each month
            pay("0221", hours, hours * oldValue);
        }
    }
    if (!bySubject) return;
    for (auto [cpt, hours] : {std::pair{"0231", 4.0}, {"0230", 8.0}})
        L.row("PTLQ", {{"ANO", T("2024")},
                       {"MES", T("04")},
                       {"PERIODO", T("01")},
                       {"EMPLEADO", T(code)},
                       {"F_NOVEDAD", Dt(2024, 3, 10)},
                       {"CONCEPTO", T(cpt)},
                       {"HORAS_AUT", R(hours)},
                       {"HORARIO", T("H1")},
                       {"CLASE_DIA", T("N")},
                       {"MARCA", T("")}});
}

// Teacher `t` of payroll class 02.
void Teacher(Loader& L, Rng& rng, int t) {
    char code[16];
    std::snprintf(code, sizeof code, "H%05d", t);
    const bool bySubject = t % 2 == 1;
    const std::string kind = bySubject ? "M" : "D";
    const std::string linkOld = "L" + std::string(code) + "A", linkNew = "L" + std::string(code) + "B";
    // monthly values per subject (type M) or hourly values (type D)
    const double oldValue = bySubject ? 600000 + 100000.0 * rng.below(8) : 10000 + 1000.0 * rng.below(8);
    const double newValue = std::round(oldValue * 1.1);
    const double monthly = bySubject ? 2 * oldValue : oldValue * 240;
    L.row("EMP", {{"EMPLEADO", T(code)},
                  {"TIPO_NOM", T("01")},
                  {"CLASE_NOM", T("02")},
                  {"ESTADO", T("")},
                  {"APELLIDO", T(std::string(kSurnames[rng.below(kSurnameCount)]) + " Docente " + std::to_string(t))},
                  {"NOMBRE", T(kNames[rng.below(kNameCount)])},
                  {"F_ULT_SALAR", Dt(2024, 2, 1)},
                  {"F_ANTIGUEDAD", Dt(2010 + rng.below(10), 2, 1)},
                  {"CENTRO_COSTO", T("DOC")},
                  {"SUCURSAL", T("CENTRO")},
                  {"DEPARTAMENTO", T("ACAD")},
                  {"CARGO", T("DOCENTE")},
                  {"PROYECTO", T("P1")},
                  {"AREA", T("A1")},
                  {"CIUDAD", T("Bogota")},
                  {"ZONA", T("Z1")}});
    for (auto [day, salary, link] : {std::tuple{Dt(2023, 1, 1), monthly, &linkOld},
                                     {Dt(2024, 2, 1), std::round(monthly * 1.1), &linkNew}})
        L.row("HSL", {{"EMPLEADO", T(code)},
                      {"F_AUMENTO", day},
                      {"SALARIO", R(salary)},
                      {"TPSALARIO", T(kind)},
                      {"CNSEMD", T(*link)}});
    SubjectValues(L, code, bySubject, linkOld, linkNew, oldValue, newValue);
    const int attended = bySubject ? 0 : Attendance(L, rng, code);
    TeacherPayments(L, code, bySubject, oldValue, attended);
}

}  // namespace

DemoSummary CreateDemo(Backend& be, int employees, uint64_t seed) {
    {
        const std::optional<Cell> held = FirstValue(be, "SELECT COUNT(*) FROM EMP");
        if (held && held->asInteger() > 0)
            throw UsageError(_("the database already holds employees; frtgn demo only fills an empty one"));
    }
    const bool sample = employees <= 0;
    if (sample) employees = 300;
    Rng rng{seed};
    be.begin();
    Loader L(be);
    Counts n;
    MonthlyPayroll(L);
    for (int i = 1; i <= employees; ++i) Employee(L, rng, i, n);
    TeachersPayroll(L);
    const int teachers = std::max(6, employees / 20);
    for (int t = 1; t <= teachers; ++t, ++n.hourPaid) Teacher(L, rng, t);
    be.commit();
    DemoSummary s;
    s.employees = employees;
    s.text = std::string(sample ? "sample company" : "synthetic company") + ": " + std::to_string(employees) +
             " employees (" + std::to_string(n.raised) + " active with a raise in January to March 2024, " +
             std::to_string(n.retired) + " retired, " + std::to_string(n.onVacation) + " with vacations, " +
             std::to_string(n.flexibles) +
             " with a flexible salary), 13 concepts in grouping RETA, processes RET1, "
             "RET2 and RET3 of payroll 01/01; " +
             std::to_string(n.hourPaid) +
             " teachers paid by subject or by attended hour in payroll 01/02, process RET4; paying period 2024-04 "
             "period 01; " +
             std::to_string(L.rows()) +
             " rows.\n"
             "run it: frtgn run --db DB --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 "
             "--period 01 --headless";
    return s;
}

}  // namespace frtgn
