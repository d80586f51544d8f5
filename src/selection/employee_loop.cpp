// The employee run loop: the schedule list, the header of the text export
// file, then every employee of the payroll (or of an occupation grouping)
// handed to the employee processing in order.
#include "selection/selection.h"

#include <algorithm>

#include "platform/values.h"

namespace frtgn {

namespace {
bool Wanted(const RunHost& host, const std::string& employee) {
    if (host.employees.empty()) return true;
    std::string code = Clip(employee);
    return std::any_of(host.employees.begin(), host.employees.end(),
                       [&](const std::string& e) { return Clip(e) == code; });
}
}  // namespace

Selection::Selection(RunState& s, RunLog& runLog, Retro& retroCalculation, Output& outputs)
    : RunModule(s, runLog),
      retro(retroCalculation),
      output(outputs),
      loc(s.loc),
      RTR(s.RTR),
      QHCP(s.QHCP),
      prm(s.prm),
      host(s.host),
      statement(s.statement) {}

void Selection::RecorrerEmpleados() {
    CargarHorarios();
    if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") output.EscribirEncabezado();
    const bool includeRetired = ClipUpper(prm.IncRet) == "S";
    const std::string tpfil = ClipUpper(loc.TPFIL);
    if (tpfil == "EMPLEADO") {
        loc.FILTER = " SELECT * FROM EMP  WHERE  EMP.TIPO_NOM " + Clip(db.GLO.DRIVERPEGAR) +
                     "  EMP.CLASE_NOM = " + Fmt(db.PRT.rec.NOMINA);
        if (!includeRetired) loc.FILTER += " And EMP.Estado = " + Fmt(" ");
        loc.FILTER += " ORDER BY EMP.APELLIDO";
        Trace(RunDebug(), " loc:filter ", ClippedText{loc.FILTER});
        if (!db.EMP.SetStatement(Clip(loc.FILTER))) StopA(" EMP ", Clip(loc.FILTER));
        while (db.EMP.Next()) {
            if (!Wanted(host, db.EMP.rec.EMPLEADO)) continue;
            retro.ProcesarEmpleado();
        }
    } else if (tpfil == "AGRUPACION") {
        loc.FILTER = " SELECT * FROM OGR  WHERE  OGR.AGRUPACION = " + Fmt(db.PRT.rec.AGRUP_OCUP) + " And " +
                     " OGR.DATO = " + Fmt(db.PRT.rec.VALOR_OCUP) + " ORDER BY OGR.OFICIO";
        if (!db.OGR.SetStatement(Clip(loc.FILTER))) StopB(" OGR ");
        const std::string nomina = Clip(db.PRT.rec.NOMINA);
        while (db.OGR.Next()) {
            db.EMP.Clear();
            db.EMP.rec.EMPLEADO = Pad(db.OGR.rec.EMPLEADO, 20);
            if (!db.EMP.GetByKey()) continue;
            if (Clip(db.EMP.rec.TIPO_NOM) + Clip(db.EMP.rec.CLASE_NOM) != nomina) continue;
            if (!includeRetired && !IsBlank(db.EMP.rec.ESTADO)) continue;
            if (!Wanted(host, db.EMP.rec.EMPLEADO)) continue;
            retro.ProcesarEmpleado();
        }
    }
}

}  // namespace frtgn
