// Salary periods of an employee for the hours-valued concepts (type "PTUD").
// LiquidarPTUD checks that the employee has a salary row, subjects and a
// payroll type, then builds QEMPM: one entry per salary in force during the
// report window, taken from the salary history. When there are periods they
// are walked one by one; when there are none (last change before the window,
// or only day-valued salaries) the programmed hours of the payroll type are
// valued directly. The value lands in LOC:VALORLIQ, the hours worked under
// the new salary in LOC:TOTHRSRET.
#include "hours/hours.h"

#include <algorithm>
#include <cmath>

#include "platform/values.h"

namespace frtgn {

namespace {

// Inserts `e` after the entries dated on or before it, keeping date order.
void InsertByDate(std::vector<QempmEntry>& list, QempmEntry e) {
    auto at = std::upper_bound(list.begin(), list.end(), e,
                               [](const QempmEntry& a, const QempmEntry& b) { return a.FECHA < b.FECHA; });
    list.insert(at, std::move(e));
}

}  // namespace

Hours::Hours(RunState& s, RunLog& runLog, SalaryHistory& salaryHistory)
    : RunModule(s, runLog),
      history(salaryHistory),
      loc(s.loc),
      frt(s.frt),
      rpt(s.rpt),
      w(s.w),
      prm(s.prm),
      prog(s.prog),
      QEMPM(s.QEMPM),
      QHCP(s.QHCP),
      statement(s.statement) {}

void Hours::AbrirHistoria() {
    statement = SalaryHistory::Statement(db.EMP.rec.EMPLEADO);
    Trace(RunDebug(), " FILTRADO HSL BUSCAR SALARIO CAUSADO ", statement);
    if (!db.HSL.SetStatement(Clip(statement))) StopB(" ");
}

void Hours::LiquidarPTUD() {
    const EmpRecord& emp = db.EMP.rec;
    HslRecord& hsl = db.HSL.rec;
    loc.cprdesde = rpt.FCHINI;
    loc.cprhasta = rpt.FCHFNL;
    loc.VALORLIQ = 0;

    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL != 0) {
        Write("Empleado ", emp.EMPLEADO, " sin salario definido");
        return;
    }
    if (IsBlank(hsl.CNSEMD)) {
        Write("Empleado ", emp.EMPLEADO, " sin ASIGNATURAS DEFINIDAS");
        return;
    }

    loc.CNSEMPHACT = Pad(hsl.CNSEMD, 40);
    if (!AsignaturasEncontradas(hsl.CNSEMD)) return;

    db.TNM.Clear();
    db.TNM.rec.TIPO_NOM = Pad(emp.TIPO_NOM, 4);
    if (!db.TNM.GetByKey()) {
        Write("Empleado ", emp.EMPLEADO, " sin NOMINA DEFINIDA");
        return;
    }

    loc.FINICIAL = loc.cprdesde;
    loc.FFINAL = loc.cprhasta;
    loc.TIPOS = std::string(10, ' ');
    RevisarAumento();
    Trace(RunDebug(), " RECORDS(QEMPM) ", QEMPM.size());
    if (!QEMPM.empty()) {
        RecorrerPeriodos();
        return;
    }
    // No periods: the programmed hours of the payroll type, with the salary
    // row the build left in the HSL buffer.
    loc.CNSEMPH = db.EMPH.CNSEMPH;
    loc.HORARPRD = TruncInt32(db.TNM.rec.HRS_DIA * db.TNM.rec.DIAS_P);
    HorasPorTipo();
}

void Hours::RevisarAumento() {
    const EmpRecord& emp = db.EMP.rec;
    const HslRecord& hsl = db.HSL.rec;
    Trace(RunDebug(), " EMPLEADO ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Dots(emp.F_ULT_SALAR), " LOC:FINICIAL ",
          Dots(loc.FINICIAL), " LOC:FFINAL ", Dots(loc.FFINAL));
    QEMPM.clear();

    if (emp.F_ULT_SALAR > loc.FFINAL) {
        BuscarSlrAnterior();
    } else if (emp.F_ULT_SALAR < loc.FINICIAL) {
        return;
    } else {
        Trace(RunDebug(), " REVISANDO AUMENTO DEL EMPLEADO ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Dots(emp.F_ULT_SALAR));
        BuscarSlrAnterior();
        loc.FchUltSlr = 0;
        AbrirHistoria();
        while (db.HSL.Next()) {
            Trace(RunDebug(), " emp:empleado ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR),
                  " HSL:F_Aumento ", Slashes(hsl.F_AUMENTO), " LOC:FINICIAL ", Slashes(loc.FINICIAL), " LOC:FFINAL ",
                  Slashes(loc.FFINAL));
            if (hsl.F_AUMENTO < loc.FINICIAL) continue;
            if (hsl.F_AUMENTO > loc.FFINAL) break;
            const bool known =
                std::any_of(QEMPM.begin(), QEMPM.end(), [&](const QempmEntry& e) { return e.FECHA == hsl.F_AUMENTO; });
            if (known) continue;
            QempmEntry e;
            e.EMPLEADO = Clip(hsl.EMPLEADO);
            e.CNSEMPH = Clip(hsl.CNSEMD);
            e.TPSALARIO = Clip(hsl.TPSALARIO);
            e.FECHA = hsl.F_AUMENTO;
            const std::string type = e.TPSALARIO;
            Trace(RunDebug(), " ADD QEMPM EMPLEADO ", e.EMPLEADO, " FECHA", Slashes(e.FECHA), " QEMPM:CNSEMPH ",
                  e.CNSEMPH, " QEMPM:TPSALARIO ", e.TPSALARIO, " LOC:TIPOS ", loc.TIPOS);
            InsertByDate(QEMPM, std::move(e));
            // the running text of the salary types met, one letter per change
            if (Clip(loc.TIPOS) != type) loc.TIPOS = Pad((Clip(loc.TIPOS) + type).substr(0, 10), 10);
        }
        db.HSL.Close();
    }

    Trace(RunDebug(), " PARA EL EMPLEADO ", emp.EMPLEADO, " NRO SALARIOS  ", QEMPM.size(), " TIPOS ", loc.TIPOS);
    if (Clip(loc.TIPOS) == "D") {
        // only day-valued salaries: the caller values the programmed hours
        QEMPM.clear();
        return;
    }
    std::stable_sort(QEMPM.begin(), QEMPM.end(), [](const QempmEntry& a, const QempmEntry& b) {
        if (a.EMPLEADO != b.EMPLEADO) return a.EMPLEADO < b.EMPLEADO;
        return a.FECHA < b.FECHA;
    });
}

void Hours::BuscarSlrAnterior() {
    const EmpRecord& emp = db.EMP.rec;
    const HslRecord& hsl = db.HSL.rec;
    loc.FchUltSlr = 0;
    AbrirHistoria();
    while (history.SiguienteSalarioAnterior()) {
        Trace(RunDebug(), " emp:empleado ", emp.EMPLEADO, " EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR),
              " HSL:F_Aumento ", Slashes(hsl.F_AUMENTO), " LOC:FINICIAL ", Slashes(loc.FINICIAL), " LOC:FFINAL ",
              Slashes(loc.FFINAL), " Loc:FchUltSlr ", Slashes(loc.FchUltSlr), " Frt:RevSalPost ",
              Padded{frt.REVSALPOST, 4});
        loc.FchUltSlr = hsl.F_AUMENTO;
        loc.TPSALARIO = Pad(hsl.TPSALARIO, 1);
        loc.CNSEMPHANT = Pad(hsl.CNSEMD, 12);
        Trace(RunDebug(), " HSL:F_Aumento ", Slashes(hsl.F_AUMENTO), " EMP:F_ULT_SALAR ", Slashes(emp.F_ULT_SALAR),
              " Loc:FchUltSlr ", Slashes(loc.FchUltSlr));
    }
    db.HSL.Close();
    if (loc.FchUltSlr <= 0) return;

    QempmEntry e;
    e.EMPLEADO = Clip(emp.EMPLEADO);
    e.CNSEMPH = Clip(loc.CNSEMPHANT);
    e.TPSALARIO = Clip(loc.TPSALARIO);
    e.FECHA = loc.FchUltSlr;
    Trace(RunDebug(), " ADD QEMPM EMPLEADO ", e.EMPLEADO, " FECHA", Slashes(e.FECHA), " QEMPM:CNSEMPH ", e.CNSEMPH,
          " QEMPM:TPSALARIO ", e.TPSALARIO, " LOC:TIPOS ", loc.TIPOS);
    InsertByDate(QEMPM, std::move(e));
    loc.TIPOS = Pad(loc.TPSALARIO, 10);
}

}  // namespace frtgn
