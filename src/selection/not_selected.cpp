// explain of an employee the selection passed by: the reasons, read from the
// employee's record and the process's selection (retired and not included,
// of another payroll, not in the occupation grouping).
#include "platform/values.h"
#include "selection/selection.h"

namespace frtgn {

void Selection::ExplicarNoSeleccionado() {
    if (!host.employeeExplained) return;
    EmployeeExplanation e;
    e.employee = Clip(host.explainEmployee);
    e.processPayroll = Clip(db.PRT.rec.NOMINA);
    db.EMP.Clear();
    db.EMP.rec.EMPLEADO = Pad(host.explainEmployee, 20);
    e.found = db.EMP.GetByKey();
    if (e.found) {
        const EmpRecord& emp = db.EMP.rec;
        e.name = Clip(emp.APELLIDO) + " " + Clip(emp.NOMBRE);
        e.estado = Clip(emp.ESTADO);
        e.payroll = Clip(emp.TIPO_NOM) + Clip(emp.CLASE_NOM);
        e.retired = !e.estado.empty() && ClipUpper(prm.IncRet) != "S";
        e.otherPayroll = e.payroll != e.processPayroll;
        if (ClipUpper(loc.TPFIL) == "AGRUPACION") {
            e.grouping = Clip(db.PRT.rec.AGRUP_OCUP);
            e.groupingValue = Clip(db.PRT.rec.VALOR_OCUP);
            e.notInGrouping = !EnLaAgrupacion();
        }
    }
    host.employeeExplained(e);
}

bool Selection::EnLaAgrupacion() {
    statement = " SELECT * FROM OGR  WHERE  OGR.AGRUPACION = " + Fmt(db.PRT.rec.AGRUP_OCUP) + " And " +
                " OGR.DATO = " + Fmt(db.PRT.rec.VALOR_OCUP) + " And OGR.EMPLEADO = " + Fmt(host.explainEmployee);
    if (!db.OGR.SetStatement(Clip(statement))) StopB(" OGR ");
    const bool member = db.OGR.Next();
    db.OGR.Close();
    return member;
}

}  // namespace frtgn
