// The employee's salary history (HSL), read the one way retro and hours
// both read it: the statement of the history in date order, and the walk to
// each row that counts as a salary in force before the change date. It sits
// below retro and hours and reads nothing of theirs.
#pragma once

#include <string>
#include <string_view>

#include "state/run_state.h"

namespace frtgn {

class SalaryHistory {
public:
    SalaryHistory(DataLibrary& database, const Frt& conceptParams) : db(database), frt(conceptParams) {}

    // The statement of the employee's salary history in date order, as the
    // salary search and the previous salary row (BuscarSlr, BUSCAHSLANT)
    // write it, and as the routines of salary periods and salary by subject
    // write it: the same rows, each routine its own text.
    static std::string SearchStatement(std::string_view employee);
    static std::string Statement(std::string_view employee);
    // Reads the salary-history statement in hand on to the next row that
    // counts as a salary in force before the change date; false at the end.
    // With "Frt:RevSalPost" "S" every row not dated on the change date counts.
    bool SiguienteSalarioAnterior();

private:
    DataLibrary& db;
    const Frt& frt;
};

}  // namespace frtgn
