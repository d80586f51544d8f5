// The employee run loop: the schedule list, the header of the text export
// file, then every employee of the payroll (or of an occupation grouping)
// handed to the employee processing in order.
#include "selection/selection.h"

#include <functional>
#include <string>
#include <unordered_set>

#include "platform/values.h"

namespace frtgn {

namespace {
// The host's employee list, looked up by code: a run of a long list over a
// large payroll costs one look-up per employee of the payroll, not one
// comparison per employee and listed code.
class EmployeeList {
public:
    explicit EmployeeList(const std::vector<std::string>& employees) {
        for (const auto& e : employees) codes_.insert(Clip(e));
    }
    bool Wanted(const std::string& employee) const { return codes_.empty() || codes_.count(Clip(employee)) > 0; }

private:
    std::unordered_set<std::string> codes_;
};
}  // namespace

Selection::Selection(RunState& s, RunLog& runLog, Retro& retroCalculation, Output& outputs)
    : RunModule(s, runLog),
      state(s),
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
    if (!host.explainEmployee.empty()) {
        ExplicarEmpleado();
        return;
    }
    const EmployeeList listed(host.employees);
    RecorrerSeleccion(
        [&] {
            if (listed.Wanted(db.EMP.rec.EMPLEADO)) retro.ProcesarEmpleado();
            return true;
        },
        [&](const std::string& code) { return listed.Wanted(code); });
}

void Selection::RecorrerSeleccion(const std::function<bool()>& each,
                                  const std::function<bool(const std::string&)>& announced) {
    const bool includeRetired = ClipUpper(prm.IncRet) == "S";
    const std::string tpfil = ClipUpper(loc.TPFIL);
    if (tpfil == "EMPLEADO") {
        loc.FILTER = " SELECT * FROM EMP  WHERE  EMP.TIPO_NOM " + Clip(db.GLO.DRIVERPEGAR) +
                     "  EMP.CLASE_NOM = " + Fmt(db.PRT.rec.NOMINA);
        if (!includeRetired) loc.FILTER += " And EMP.Estado = " + Fmt(" ");
        loc.FILTER += " ORDER BY EMP.APELLIDO";
        Trace(RunDebug(), " loc:filter ", ClippedText{loc.FILTER});
        if (announced) db.AnnounceEmployees(Clip(loc.FILTER), announced);
        if (!db.EMP.SetStatement(Clip(loc.FILTER))) StopA(" EMP ", Clip(loc.FILTER));
        while (db.EMP.Next())
            if (!each()) break;
        db.EMP.Close();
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
            if (!each()) break;
        }
        db.OGR.Close();
    }
}

}  // namespace frtgn
