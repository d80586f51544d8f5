// The selection: the concept list (carga_agr) and the schedule list
// (CargarHorarios), and the employee run loop that hands every employee of
// the payroll, or of an occupation grouping, to retro in order.
//
// Writes: RTR (carga_agr), QHCP, loc.FILTER, the EMP buffer.
// Reads: the PRT buffer, prm.IncRet, loc.TPFIL/TIPOLIQ, the host's
// employee list.
#pragma once

#include "output/output.h"
#include "retro/retro.h"
#include "run/run_module.h"

namespace frtgn {

class Selection : RunModule {
public:
    Selection(RunState& s, RunLog& log, Retro& retro, Output& output);

    void RecorrerEmpleados();           // the employee run loop
    void carga_agr();
    void CargarHorarios();

private:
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
