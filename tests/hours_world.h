// What the tests of hours-valued concepts share (test_hours*.cpp): employee
// E1 of payroll type "01" (8 hours a day, 15 days a period, 240 hours a
// month), report window 01.01.2023 .. 31.12.2023, payment grouping "PAGO" =
// subjects A1, A2 and ZZ (ZZ is not a code), with helpers that add its
// salary history, subjects and schedules.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "report_support.h"

namespace frtgn::test {

// The code as the EMP buffer holds it; the trace log keeps lines without
// trailing blanks.
inline const std::string kE1 = Pad("E1", 20);

struct Subject {
    const char* asignatura;
    double valor;
    const char* marca;
};

struct HistoryRow {
    int32_t date;
    const char* type;
    const char* link;
};

class HoursWorld : public RunFixture {
public:
    FrtgnRun& r = *run;

    explicit HoursWorld(double hoursPerDay = 8) {
        Insert("TNM", {{"TIPO_NOM", "01"}, {"HRS_DIA", hoursPerDay}, {"DIAS_P", 15.0}, {"HORS_POR_MES", 240.0}});
        for (const char* c : {"A1", "A2", "A3"}) Insert("CPT", {{"CONCEPTO", c}, {"FCTBSC", 0.0}});
        for (const char* c : {"A1", "A2", "ZZ"}) Insert("CAD", {{"AGRUPACION", "PAGO"}, {"CONCEPTO", c}});
        Window(D(2023, 1, 1), D(2023, 12, 31));
        r.frt.AGRPAGO = Pad("PAGO", 4);
        r.frt.REVSALPOST = Pad("N", 4);
        r.prm.GenPTUD_D = Pad("N", 4);
        r.prm.HorasMinutos = Pad("N", 4);
        r.db.GLO.ANO = "2023";
        r.db.GLO.MES = "01";
        r.db.GLO.PRD = "01";
    }
    // The report window, which is also the paying period here.
    void Window(int32_t from, int32_t to) {
        r.rpt.FCHINI = from;
        r.rpt.FCHFNL = to;
        r.db.CPR.rec.F_FINAL = to;
        r.loc.FINICIAL = r.loc.cprdesde = from;
        r.loc.FFINAL = r.loc.cprhasta = to;
    }
    void Employee(int32_t lastChange, const char* payrollType = "01") {
        Insert("EMP", {{"EMPLEADO", "E1"}, {"TIPO_NOM", payrollType}, {"F_ULT_SALAR", Cell::date(lastChange)}});
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = kE1;
        ASSERT_TRUE(r.db.EMP.GetByKey());
        r.db.TNM.Clear();
        r.db.TNM.rec.TIPO_NOM = Pad("01", 4);
        r.db.TNM.GetByKey();
    }
    void Salary(int32_t date, const char* type, const char* link = "L1") {
        Insert("HSL", {{"EMPLEADO", "E1"},
                       {"F_AUMENTO", Cell::date(date)},
                       {"SALARIO", 1000.0},
                       {"TPSALARIO", type},
                       {"CNSEMD", link}});
    }
    void History(const std::vector<HistoryRow>& rows) {
        for (const auto& h : rows) Salary(h.date, h.type, h.link);
    }
    void Subjects(const char* link, const std::vector<Subject>& subjects) {
        for (const auto& s : subjects)
            Insert("EMPM", {{"CNSEMPH", link},
                            {"EMPLEADO", "E1"},
                            {"ASIGNATRURA", s.asignatura},
                            {"VALOR", s.valor},
                            {"MARCA", s.marca}});
    }
    // A worked day of attendance, programmed on its start date.
    void Attendance(int32_t day, int startTime, int32_t endDay, int endTime, const char* estado = "1",
                    const char* manual = "1", bool entered = true) {
        Insert("PTUD", {{"EMPLEADO", "E1"},
                        {"ESTADO", estado},
                        {"HORA_ENTRADA", entered ? Cell::time(startTime) : Cell::null()},
                        {"FCH_PRG", Cell::date(day)},
                        {"F_INICIO", Cell::date(day)},
                        {"H_INICIO", Cell::time(startTime)},
                        {"F_FIN", Cell::date(endDay)},
                        {"H_FIN", Cell::time(endTime)},
                        {"MANUAL", manual}});
    }
    void Novelty(int32_t day, double hours, const char* code, const char* klass = "N", const char* marca = "1",
                 const char* mes = "01") {
        Insert("PTLQ", {{"ANO", "2023"},
                        {"MES", mes},
                        {"PERIODO", "01"},
                        {"EMPLEADO", "E1"},
                        {"F_NOVEDAD", Cell::date(day)},
                        {"CONCEPTO", code},
                        {"HORAS_AUT", hours},
                        {"HORARIO", "H1"},
                        {"CLASE_DIA", klass},
                        {"MARCA", marca}});
    }
    std::vector<int32_t> Starts() const {
        std::vector<int32_t> v;
        for (const auto& e : r.QEMPM) v.push_back(e.FECHA);
        return v;
    }
    std::vector<int32_t> Ends() const {
        std::vector<int32_t> v;
        for (const auto& e : r.QEMPM) v.push_back(e.FECHASIG);
        return v;
    }
};

}  // namespace frtgn::test
