// The paying period, the paying payroll, a second paying period of the
// same origin, and the run parameters, checked before a run.
#include "app/run_checks.h"

#include "backend/backend.h"
#include "external/data_library.h"
#include "external/payroll_library.h"
#include "platform/values.h"
#include "retro/parameter_bounds.h"

namespace frtgn {

namespace {

std::string PayrollOf(const RunRequest& r) { return r.payrollType + "/" + r.payrollClass; }

std::string PeriodOf(const std::string& year, const std::string& month, const std::string& period) {
    return year + "-" + month + " period " + period;
}

// The paying period must be a row of CPR: without it the novelties would
// have no dates and no period type.
void CheckPeriodRow(Backend& be, const RunRequest& r) {
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year), Cell::text(r.month),
                Cell::text(r.period)};
    std::vector<Cell> row;
    if (be.query("SELECT 1 FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?", p)
            ->next(row))
        return;
    throw UsageError(Refusal{N_("the paying period {paying_period} of payroll {payroll} is not a row of table CPR: "
                                "nothing was written"),
                             Control::Period,
                             {{"paying_period", PeriodOf(r.year, r.month, r.period)},
                              {"period_for_people", PeriodForPeople(r.year, r.month, r.period, CurrentLanguage())},
                              {"payroll", PayrollOf(r)}},
                             N_("payroll {payroll} has no paying period {period_for_people}: check {year}, "
                                "{month} and {period}; nothing was written")});
}

// Employees are selected by the process's payroll; paying them in another
// payroll is an operator's slip unless it is asked for.
void CheckPayroll(const PrtRecord& prt, const RunRequest& r) {
    if (r.otherPayroll || Clip(r.payrollType) + Clip(r.payrollClass) == Clip(prt.NOMINA)) return;
    throw UsageError(Refusal{N_("process {process_code} belongs to payroll '{own}' (PRT.NOMINA), not to {payroll}: use "
                                "{otherPayroll} to pay its employees in payroll {payroll}"),
                             Control::OtherPayroll,
                             {{"process_code", r.process}, {"own", Clip(prt.NOMINA)}, {"payroll", PayrollOf(r)}},
                             N_("process {process_code} belongs to payroll '{own}', not to {payroll}: choose "
                                "{otherPayroll} to pay its employees in payroll {payroll}")});
}

// A process pays its retroactive range once: novelties of its origin in
// another paying period of this payroll mean the range was paid already.
void CheckPaidElsewhere(Backend& be, const PrtRecord& prt, const RunRequest& r) {
    if (r.again || r.explain) return;
    const std::string origin = Clip(prt.ORIGEN);
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(origin),
                Cell::text(r.year),        Cell::text(r.month),        Cell::text(r.period)};
    auto c = be.query(
        "SELECT ANO, MES, PERIODO, COUNT(*) FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ORIGEN = ? "
        "AND NOT (ANO = ? AND MES = ? AND PERIODO = ?) GROUP BY ANO, MES, PERIODO "
        "ORDER BY ANO DESC, MES DESC, PERIODO DESC",
        p);
    std::vector<Cell> row;
    if (!c->next(row)) return;
    const std::string year = Clip(row[0].asText()), month = Clip(row[1].asText()), period = Clip(row[2].asText());
    const int64_t count = row[3].asInteger();
    c.reset();
    Cell q[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(year),
                Cell::text(month),         Cell::text(period),         Cell::text(origin)};
    auto runs = be.query(
        "SELECT MAX(ID) FROM RUN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
        "AND PERIODO = ? AND ESTADO = 'completed' "
        "AND PROCESO IN (SELECT PROCESO FROM PRT WHERE ORIGEN = ?)",
        q);
    const bool known = runs->next(row) && !row[0].isNull();
    const std::string writer = known ? row[0].asText() : "";
    const Language l = CurrentLanguage();
    throw UsageError(Refusal{
        known ? N_("origin '{origin}' of process {process_code} already has {count} novelties of payroll {payroll} in "
                   "the paying period {paid_in}, written by run {writer} (see frtgn runs): the retroactive range "
                   "would be paid twice; use {again} to pay it in {paying_period} as well")
              : N_("origin '{origin}' of process {process_code} already has {count} novelties of payroll {payroll} in "
                   "the paying period {paid_in}, no run of the register wrote them: the retroactive range would be "
                   "paid twice; use {again} to pay it in {paying_period} as well"),
        Control::Again,
        {{"origin", origin},
         {"process_code", r.process},
         {"count", std::to_string(count)},
         {"count_for_people", WholeForPeople(count, l)},
         {"payroll", PayrollOf(r)},
         {"paid_in", PeriodOf(year, month, period)},
         {"paid_in_for_people", PeriodForPeople(year, month, period, l)},
         {"writer", writer},
         {"paying_period", PeriodOf(r.year, r.month, r.period)},
         {"paying_period_for_people", PeriodForPeople(r.year, r.month, r.period, l)}},
        known ? N_("the retroactive range of process {process_code} was already paid: {count_for_people} novelties of "
                   "payroll {payroll} in the {paid_in_for_people}, written by run {writer}; choose {again} to pay it "
                   "in the {paying_period_for_people} as well")
              : N_("the retroactive range of process {process_code} was already paid: {count_for_people} novelties of "
                   "payroll {payroll} in the {paid_in_for_people}; choose {again} to pay it in the "
                   "{paying_period_for_people} as well")});
}

void CheckRunParameters(DataLibrary& db) {
    PayrollLibrary lib(db);
    lib.LoadParameters();
    for (const auto& p : RunParameterProblems(lib))
        throw UsageError(DescribeParameterProblem("", p) + ": nothing was written");
}

}  // namespace

void CheckPayingPeriod(DataLibrary& db, const RunRequest& r) {
    Backend& be = db.backend();
    CheckPeriodRow(be, r);
    CheckPayroll(db.PRT.rec, r);
    CheckPaidElsewhere(be, db.PRT.rec, r);
    CheckRunParameters(db);
}

NoveltiesThere ReadNoveltiesThere(Backend& be, const RunRequest& r, const std::string& origin) {
    NoveltiesThere there;
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(origin))};
    const std::string where =
        " FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
        "AND PERIODO = ? AND ORIGEN = ?";
    std::vector<Cell> row;
    auto highest = be.query("SELECT MAX(CONSECUTIVO)" + where, p);
    if (highest->next(row) && !row[0].isNull()) there.highest = TruncInt32(row[0].asReal());
    highest.reset();
    auto paid = be.query("SELECT DISTINCT EMPLEADO, CONCEPTO" + where, p);
    while (paid->next(row)) there.paid.emplace(Clip(row[0].asText()), Clip(row[1].asText()));
    return there;
}

}  // namespace frtgn
