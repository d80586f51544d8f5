// What the tests of period measurement share (test_measure*.cpp): employee
// E1 of payroll 01/01 hired long ago, concept C1, report period 1 January to
// 31 March 2023, with helpers that add its parameters, vacations, payments
// and grouping members.
#pragma once

#include <optional>

#include "fixture.h"

namespace frtgn::test {

using Params = std::vector<std::pair<std::string, std::string>>;

// The constructor fills the employee and report records of the run in memory, while the helpers
// add table rows for E1. Params also loads the parameters into the run, so a test sets its rows up
// and then measures.
class MeasureFixture : public RunFixture {
public:
    // Codes are padded to fixed widths, as in "C1  " with four characters. The last raise and the
    // change date are both 1 March 2023, so the report period has two months before the change and
    // one from it on.
    MeasureFixture() {
        FrtgnRun& r = *run;
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = Pad("E1", 20);
        r.db.EMP.rec.TIPO_NOM = Pad("01", 4);
        r.db.EMP.rec.CLASE_NOM = Pad("01", 4);
        r.db.EMP.rec.F_ANTIGUEDAD = D(2010, 1, 1);
        r.db.EMP.rec.F_ULT_SALAR = D(2023, 3, 1);
        r.rtr.CONCEPTO = "C1  ";
        r.db.GLO.TAB_C.Concepto = r.rtr.CONCEPTO;
        r.rpt.FCHINI = D(2023, 1, 1);
        r.rpt.FCHFNL = D(2023, 3, 31);
        r.db.GLO.W_F_CAMBIO = D(2023, 3, 1);
        r.frt.TPRTR = Pad("DS", 12);
        r.frt.TIPCLD = " ";
    }
    // Inside the class this method hides the alias of the same name, hence the qualified type of
    // the argument. Parameters are loaded once, after all of them are added.
    void Params(const frtgn::test::Params& ps, const std::string& conceptCode = "C1") {
        for (const auto& [k, v] : ps) Param(conceptCode, k, v);
        LoadParameters();
    }
    // The retroactive window of the concept, given as its own parameters.
    void Window(int32_t first, int32_t last) {
        // The numbers are written in decimal as given, with no conversion. Nothing is loaded here,
        // so call this before Params.
        Param("C1", "Frt:FIniRtr", std::to_string(first));
        Param("C1", "Frt:FFinRtr", std::to_string(last));
    }
    void Vac(const char* year, int32_t leave, int32_t back, const char* state = "1", const char* emp = "E1") {
        Insert("VAC", {{"EMPLEADO", emp},
                       {"ESTADO", state},
                       {"ANO", year},
                       {"F_SAL_R", Cell::date(leave)},
                       {"F_REG_R", Cell::date(back)}});
    }
    void Hva(const char* year, int32_t leave, int32_t back) {
        Insert("HVA",
               {{"EMPLEADO", "E1"}, {"ANO", year}, {"F_SAL_R", Cell::date(leave)}, {"F_REG_R", Cell::date(back)}});
    }
    void Member(const char* grouping, const char* conceptCode) {
        Insert("CAD", {{"AGRUPACION", grouping}, {"CONCEPTO", conceptCode}});
    }
    // The payment goes to payroll 01/01, the one set in the employee record; a test that varies
    // the payroll needs its own row.
    void Paid(const char* conceptCode, int32_t day, double value, double hours = 0) {
        Insert("LIQ", {{"EMPLEADO", "E1"},
                       {"TIPO_NOM", "01"},
                       {"CLASE_NOM", "01"},
                       {"CONCEPTO", conceptCode},
                       {"F_PAGO", Cell::date(day)},
                       {"HORAS", hours},
                       {"VALOR", value}});
    }
    std::vector<std::string> Lines() { return Trace(); }
};

}  // namespace frtgn::test
