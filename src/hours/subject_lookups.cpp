// Subject salary lookups for employees paid by subject. BuscarSlrCausado
// finds the salary change in force on a day and the subject link to use;
// SalarioAsignatura turns the monthly salaries of the subjects marked "1"
// into an hourly salary; ValorAsignaturas values hours per subject of the
// concept's payment grouping (a value per hour for day-valued salaries, a
// monthly salary spread over the hours of a month otherwise).
#include "hours/hours.h"

#include "platform/values.h"

namespace frtgn {

bool Hours::AsignaturasEncontradas(const std::string& link) {
    const EmpRecord& emp = db.EMP.rec;
    db.EMPM.Clear();
    db.EMPH.CNSEMPH = Pad(link, 40);
    db.EMPH.EMPLEADO = Pad(emp.EMPLEADO, 20);
    // The subjects of the salary row must exist before anything is valued.
    statement =
        "SELECT * FROM EMPM  WHERE  EMPM.CNSEMPH = " + Fmt(link) + " AND " + " EMPM.EMPLEADO = " + Fmt(emp.EMPLEADO);
    if (!db.EMPM.SetStatement(Clip(statement))) StopA(" ", Clip(statement));
    const bool subjects = db.EMPM.Next();
    db.EMPM.Close();
    db.EMPM.Clear();
    Trace(!subjects, "Empleado ", emp.EMPLEADO, " SIGNATURAS NO ENCONTRADAS ", link);
    return subjects;
}

void Hours::BuscarSlrCausado() {
    const EmpRecord& emp = db.EMP.rec;
    const HslRecord& hsl = db.HSL.rec;
    loc.CNSEMPH = loc.CNSEMPHACT;
    Trace(RunDebug(), " emp:empleado ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR), " LOC:FECHA_ ",
          Slashes(loc.FECHA_), " LOC:CNSEMPH ", loc.CNSEMPH);
    // on or after the last change the current salary applies
    if (loc.FECHA_ >= emp.F_ULT_SALAR) return;

    loc.FchUltSlr = 0;
    AbrirHistoria();
    while (db.HSL.Next()) {
        if (hsl.F_AUMENTO > emp.F_ULT_SALAR) break;
        if (hsl.F_AUMENTO > loc.FECHA_) continue;
        Trace(RunDebug(), " emp:empleado ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR),
              " HSL:F_Aumento ", Slashes(hsl.F_AUMENTO), " loc:cprdesde ", Slashes(loc.cprdesde), " loc:cprhasta ",
              Slashes(loc.cprhasta), " Loc:FchUltSlr ", Slashes(loc.FchUltSlr));
        loc.FchUltSlr = hsl.F_AUMENTO;
        Trace(RunDebug(), " HSL:F_Aumento ", Slashes(hsl.F_AUMENTO), " Loc:FchUltSlr ", Slashes(loc.FchUltSlr));
    }
    db.HSL.Close();
    // before the first history row: the current link stays
    if (loc.FchUltSlr == 0) return;

    Trace(RunDebug(), " BUSCANDO SALARIO Loc:FchUltSlr ", Slashes(loc.FchUltSlr));
    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL != 0) {
        Write("NO PROCESADO - ", emp.EMPLEADO, "EMP:F_ULT_SALAR ", Dots(emp.F_ULT_SALAR), " sin salario definido ");
        return;
    }
    Trace(RunDebug(), " emp:empleado ", emp.EMPLEADO, "EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR), " LOC:FECHA_ ",
          Slashes(loc.FECHA_), " NUEVO CNSEMPH ", hsl.CNSEMD);

    if (!AsignaturasEncontradas(hsl.CNSEMD)) return;

    loc.CNSEMPH = Pad(hsl.CNSEMD, 40);
    if (ClipUpper(hsl.TPSALARIO) == "M") SalarioAsignatura();
}

void Hours::SalarioAsignatura() {
    const EmpRecord& emp = db.EMP.rec;
    const EmpmRecord& empm = db.EMPM.rec;
    w.SALARIOM = 0;
    w.SALARIOH = 0;
    statement = "SELECT * FROM EMPM  WHERE  EMPM.CNSEMPH = " + Fmt(loc.CNSEMPH) + " AND " +
                " EMPM.EMPLEADO = " + Fmt(emp.EMPLEADO);
    Trace(RunDebug(), statement);
    if (!db.EMPM.SetStatement(Clip(statement))) StopA(" ", Clip(statement));
    while (db.EMPM.Next()) {
        if (Clip(empm.MARCA) == "1") w.SALARIOM += empm.VALOR;
    }
    if (w.SALARIOM <= 0) {
        Write("Empleado ", emp.EMPLEADO, " sin salario POR ASIGNATURA definido");
        return;
    }
    w.SALARIOH = SafeDiv(w.SALARIOM, db.TNM.rec.HORS_POR_MES);
    Trace(RunDebug(), " SALARIOH$ ", w.SALARIOH, " LOC:CNSEMPH ", loc.CNSEMPH);
}

void Hours::ValorAsignaturas() {
    const EmpRecord& emp = db.EMP.rec;
    const EmpmRecord& empm = db.EMPM.rec;
    const double hoursPerMonth = db.TNM.rec.HORS_POR_MES;
    statement = "SELECT * FROM EMPM  WHERE  EMPM.CNSEMPH = " + Fmt(loc.CNSEMPH) + " AND " +
                " EMPM.EMPLEADO = " + Fmt(emp.EMPLEADO) + " AND " +
                " EMPM.ASIGNATRURA IN (SELECT CONCEPTO FROM CAD WHERE AGRUPACION = " + Fmt(frt.AGRPAGO) + ")";
    Trace(RunDebug(), statement);
    if (!db.EMPM.SetStatement(Clip(statement))) StopA(" ", Clip(statement));
    while (db.EMPM.Next()) {
        db.CPT.Clear();
        db.CPT.rec.CONCEPTO = Pad(empm.ASIGNATRURA, 4);
        if (!db.CPT.GetByKey()) {
            Write("Empleado ", emp.EMPLEADO, " Concepto No encontrado  ", empm.ASIGNATRURA);
            continue;
        }
        w.w_Valor = 0;
        if (ClipUpper(db.HSL.rec.TPSALARIO) == "D") {
            // a day marked "2" pays only the subjects marked "1"
            if (ClipUpper(loc.MANUAL) == "2" && Clip(empm.MARCA) != "1") continue;
            w.w_Valor = empm.VALOR * w.HORASNVN;
        } else {
            w.w_Valor = SafeDiv(empm.VALOR * w.HORASNVN, hoursPerMonth);
            Trace(RunDebug(), " w_Valor ", w.w_Valor, " EMPM:VALOR ", empm.VALOR, " HORASNVN$ ", w.HORASNVN,
                  " TNM:HORS_POR_MES ", hoursPerMonth);
        }
        loc.OPERACION = " ";
        AcumularValor();
    }
}

}  // namespace frtgn
