// One run of the global generation of retroactive pay: the run's state and
// its modules, composed in their one-way order (run → selection → retro →
// {hours, measure, output} → salary history → state and log). The run
// object holds the sequence (FRTGN) and the run's set-up; every other
// routine lives in the module of its subsystem, named as the payroll
// department knows it (`ProcesarEmpleado`, `BuscarSlr`, ...). Two runs on
// two threads are two objects with two data libraries: they share nothing.
#pragma once

#include "history/salary_history.h"
#include "hours/hours.h"
#include "measure/measure.h"
#include "output/output.h"
#include "retro/retro.h"
#include "state/run_log.h"
#include "state/run_state.h"
#include "selection/selection.h"

namespace frtgn {

class FrtgnRun : public RunState {
public:
    FrtgnRun(DataLibrary& db, RunHost host);
    ~FrtgnRun();

    // The procedure: one run from start to end. The response is left in
    // GLO:GLOBALRESPONSE (1 completed, 2 cancelled). Throws RunStopped when
    // a refused statement ended the program.
    void FRTGN();

    // ---- the modules, in their order from the bottom ----
    RunLog log;
    SalaryHistory history;
    Output output;
    Measure measure;
    Hours hours;
    Retro retro;
    Selection selection;

    // ---- run control ----
    void Salir();  // ends the run (RunExit), caught by FRTGN
    void IniciarENV();
    void LeerParametrosIniciales();  // "Frt:Debug", "Tovu:GenPTUD_D", "tovu:HorasMinutos"
    void LeerParametrosFinales();    // "Frt:Fecha", "Frt:IncRet", "Frt:SinFAum", "Frt:RevSalPost"
    void PrepararSalida();           // output set-up, web host or desktop
    void Terminar();                 // finishing on the desktop
    void Limpiar();                  // the end-of-run clean-up
};

}  // namespace frtgn
