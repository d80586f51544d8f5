// Attendance and novelty hours, valued day by day. HorasAsistencia reads the
// employee's attendance days (PTUD) in the current window, HorasNovedad the
// liquidation novelties of the run's payroll period (PTLQ). For every day the
// salary in force that day is found first, then the hours are valued per
// subject or at the hourly subject salary; AcumularValor adds each valued
// item to LOC:VALORLIQ.
#include "hours/hours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

namespace {
constexpr int64_t kHundredthsPerDay = 8640000;
constexpr int64_t kHundredthsPerHour = 360000;

bool IsDay31(int32_t date) {
    int y, m, d;
    YearMonthDay(date, y, m, d);
    return d == 31;
}
}  // namespace

void Hours::HorasAsistencia() {
    const EmpRecord& emp = db.EMP.rec;
    const PtudRecord& ptud = db.PTUD.rec;
    const int32_t periodEnd = db.CPR.rec.F_FINAL;
    statement = "SELECT * FROM PTUD  WHERE  PTUD.EMPLEADO = " + Fmt(emp.EMPLEADO) + " AND " +
                " PTUD.ESTADO   = " + Fmt("1") + " AND " + " PTUD.HORA_ENTRADA IS NOT NULL AND " +
                " PTUD.FCH_PRG  IS NOT NULL AND " + " PTUD.FCH_PRG BETWEEN " + FmtDate(loc.FINICIAL) + " AND " +
                FmtDate(loc.FFINAL) + " ORDER BY PTUD.FCH_PRG";
    Trace(RunDebug(), statement);
    if (!db.PTUD.SetStatement(Clip(statement))) StopA(" PTUD ", Clip(statement));
    prog.rows = 0;
    // The statement's row count is not known before its rows are read;
    // counting the whole table per employee would cost more than the loop.
    prog.rowTotal = 0;
    const bool hoursAndMinutes = ClipUpper(prm.HorasMinutos) == "S";
    while (db.PTUD.Next()) {
        PasoProgreso();
        w.FECHA = ptud.FCH_PRG;
        if (ptud.FCH_PRG > periodEnd) w.FECHA = periodEnd;
        // Whole hundredths over whole hundredths: one correctly rounded
        // division, so 8.5 hours are exactly 8.5. A day past midnight counts whole.
        const int64_t span = (static_cast<int64_t>(ptud.F_FIN) - ptud.F_INICIO) * kHundredthsPerDay +
                             (static_cast<int64_t>(ptud.H_FIN) - ptud.H_INICIO);
        double hours = static_cast<double>(span) / static_cast<double>(kHundredthsPerHour);
        loc.HRSDIA = hours;
        if (hoursAndMinutes) {
            // 7.5 hours shown as 7.30: seven hours thirty minutes
            w.HORASENT = std::trunc(hours);
            w.MINUTOS = RoundDecimal((hours - w.HORASENT) * 0.6, 10);
            hours = RoundDecimal(w.HORASENT + w.MINUTOS, 10);
        }
        Trace(RunDebug(), " Para el ", Dots(ptud.FCH_PRG), " DEL ", HhMm{ptud.H_FIN}, " AL ", HhMm{ptud.H_INICIO},
              " HORAS DEL DIA ", hours, " PTUD:MANUAL ", ptud.MANUAL);
        w.HORASNVN = hours;
        loc.FECHA_ = w.FECHA;
        if (loc.FECHA_ >= emp.F_ULT_SALAR) loc.TOTHRSRET += w.HORASNVN;
        BuscarSlrCausado();
        loc.MANUAL = Pad(ptud.MANUAL, 1);
        ValorAsignaturas();
    }
}

void Hours::HorasNovedad() {
    const EmpRecord& emp = db.EMP.rec;
    const PtlqRecord& ptlq = db.PTLQ.rec;
    const int32_t periodEnd = db.CPR.rec.F_FINAL;
    statement = "SELECT * FROM PTLQ  WHERE  PTLQ.ANO = " + Fmt(db.GLO.ANO) + " AND " +
                " PTLQ.MES = " + Fmt(db.GLO.MES) + " AND " + " PTLQ.PERIODO = " + Fmt(db.GLO.PRD) + " AND " +
                " PTLQ.EMPLEADO = " + Fmt(emp.EMPLEADO) + " ORDER BY PTLQ.F_NOVEDAD";
    Trace(RunDebug(), statement);
    if (!db.PTLQ.SetStatement(Clip(statement))) StopA(" ", Clip(statement));
    prog.rows = 0;
    prog.rowTotal = 0;
    while (db.PTLQ.Next()) {
        PasoProgreso();
        if (ptlq.HORAS_AUT <= 0) continue;
        w.FECHA = ptlq.F_NOVEDAD;
        // a novelty of the 31st beyond the period's end is paid on its last day
        if (IsDay31(ptlq.F_NOVEDAD) && ptlq.F_NOVEDAD > periodEnd) w.FECHA = periodEnd;
        Trace(RunDebug(), " fECHA# ", Dots(w.FECHA), " LOC:FINICIAL ", Dots(loc.FINICIAL), " LOC:FFINAL ",
              Dots(loc.FFINAL));
        if (w.FECHA < loc.FINICIAL || w.FECHA > loc.FFINAL) continue;
        w.HORASNVN = ptlq.HORAS_AUT;
        loc.FECHA_ = w.FECHA;
        BuscarSlrCausado();
        loc.MANUAL = Pad(ptlq.MARCA, 1);
        if (ClipUpper(db.HSL.rec.TPSALARIO) == "D") {
            ValorAsignaturas();
            continue;
        }
        // hours of the ordinary schedule are already in the programmed hours
        const bool ordinary = std::any_of(QHCP.begin(), QHCP.end(), [&](const HcpRecord& h) {
            return Clip(h.HORARIO) == Clip(ptlq.HORARIO) && Clip(h.CLASE_DIA) == Clip(ptlq.CLASE_DIA) &&
                   Clip(h.CONCEPTO) == Clip(ptlq.CONCEPTO);
        });
        if (ordinary) continue;
        w.w_Valor = w.HORASNVN * w.SALARIOH;
        loc.OPERACION = kHourlyOperation;
        Trace(RunDebug(), " CPT:CONCEPTO ", ptlq.CONCEPTO, " HORASNVN$ ", w.HORASNVN, " SALARIOH$ ", w.SALARIOH,
              " w_Valor ", w.w_Valor);
        AcumularValor();
    }
}

void Hours::AcumularValor() { loc.VALORLIQ += w.w_Valor; }

}  // namespace frtgn
