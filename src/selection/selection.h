// The selection: the concept list (carga_agr) and the schedule list
// (CargarHorarios), and the employee run loop that hands every employee of
// the payroll, or of an occupation grouping, to retro in order.
//
// Writes: RTR (carga_agr), QHCP, loc.FILTER, the EMP buffer.
// Reads: the PRT buffer, prm.IncRet, loc.TPFIL/TIPOLIQ, the host's
// employee list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/output.h"
#include "retro/retro.h"
#include "state/run_module.h"
#include "selection/carried_state.h"

namespace frtgn {

class Selection : RunModule {
public:
    Selection(RunState& s, RunLog& log, Retro& retro, Output& output);

    void RecorrerEmpleados();  // the employee run loop
    void carga_agr();
    void CargarHorarios();

private:
    // Every employee of the selection in its order, in the EMP buffer, handed
    // to `each`; false from `each` ends the walk.
    // `each` for every employee of the selection, in order; `announced`, when
    // set, picks the employees told to the data library beforehand as the
    // ones to come (so that it may read their rows ahead).
    void RecorrerSeleccion(const std::function<bool()>& each,
                           const std::function<bool(const std::string&)>& announced = {});

    // ---- explain (explained_employee.cpp) ----
    struct Neighbour {
        EmpRecord rec;
        std::vector<bool> nulls;
    };
    // What a trial of the explained employee showed: its trace lines and
    // its novelties.
    struct Trial {
        std::vector<std::string> lines;
        std::vector<std::string> novelties;
        bool operator==(const Trial&) const = default;
    };
    // The explained employee's lines, processing only the employees that
    // lead up to it.
    void ExplicarEmpleado();
    // The employee in the EMP buffer explained after as few of the `held`
    // employees selected before it (the last ones kept in `before`) as its
    // lines depend on; false when they depend on more than `before` keeps.
    bool ExplicarConVecinos(const CarriedState& start, const std::vector<Neighbour>& before, int64_t held);
    // Tells the host why the selection passed the explained employee by
    // (not_selected.cpp): every reason that applies.
    void ExplicarNoSeleccionado();
    bool EnLaAgrupacion();
    // The last `count` of them processed for the state they leave.
    void ReprocesarVecinos(const std::vector<Neighbour>& before, int64_t held, int64_t count);
    // The employee `target` after the last `count` of them, from `start`
    // (variant 0) or from `start` altered (variants 1 and 2).
    Trial Ensayar(const CarriedState& start, const Neighbour& target, const std::vector<Neighbour>& before,
                  int64_t held, int64_t count, int variant);

    RunState& state;
    Retro& retro;
    Output& output;
    Loc& loc;
    std::vector<RtrLine>& RTR;
    std::vector<HcpRecord>& QHCP;
    const RunParams& prm;
    const RunHost& host;
    std::string& statement;
};

}  // namespace frtgn
