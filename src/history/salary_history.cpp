// The salary history of the employee in hand: the statement texts of its
// routines, one rule for the rows before the change date.
#include "history/salary_history.h"

#include "external/payroll_library.h"
#include "platform/values.h"

namespace frtgn {

std::string SalaryHistory::SearchStatement(std::string_view employee) {
    return " SELECT * FROM HSL  WHERE  HSL.Empleado = " + PayrollLibrary::FNSQLFMT(employee) +
           " ORDER BY HSL.F_AUMENTO ";
}

std::string SalaryHistory::Statement(std::string_view employee) {
    return " SELECT * FROM HSL  WHERE  HSL.EMPLEADO = " + PayrollLibrary::FNSQLFMT(employee) +
           " ORDER BY  HSL.F_AUMENTO ";
}

bool SalaryHistory::SiguienteSalarioAnterior() {
    const int32_t change = db.EMP.rec.F_ULT_SALAR;
    const bool laterRowsCount = Clip(frt.REVSALPOST) == "S";
    while (db.HSL.Next()) {
        if (!laterRowsCount) return db.HSL.rec.F_AUMENTO < change;
        if (db.HSL.rec.F_AUMENTO != change) return true;
    }
    return false;
}

}  // namespace frtgn
