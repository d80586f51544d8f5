// Hours and value per salary period. RecorrerPeriodos gives each period of
// QEMPM its end (the next change, the last change date, or the day after the
// window), narrows the working window to the part of the report period the
// period covers and computes its programmed hours; HorasPorTipo then
// produces hours and value for the salary type in force: novelty hours and
// programmed hours for monthly salaries per subject ("M"), attendance or
// novelty hours per subject for hourly subject values ("D").
#include "hours/hours.h"

#include <cmath>

#include "platform/values.h"

namespace frtgn {

namespace {
int32_t TruncHours(double hours) { return TruncInt32(hours); }
}  // namespace

void Hours::RecorrerPeriodos() {
    const EmpRecord& emp = db.EMP.rec;
    w.LON = static_cast<int32_t>(QEMPM.size());
    Trace(RunDebug(), " PARA EL EMPLEADO ", emp.EMPLEADO, " LON#  ", w.LON, " EMP:F_ULT_SALAR ", Dots(emp.F_ULT_SALAR),
          " LOC:FFINAL ", Dots(loc.FFINAL));
    if (w.LON == 1 && emp.F_ULT_SALAR > loc.FFINAL) {
        PeriodoAntesDeLaVentana();
        return;
    }
    FinesDePeriodo();
    // The window and programmed hours of every period.
    for (w.IX = 1; w.IX <= static_cast<int32_t>(QEMPM.size()); ++w.IX)
        HorasDelPeriodo(QEMPM[static_cast<size_t>(w.IX - 1)]);
}

// The one salary before a change that lies after the window: its hours run
// from its own date to the window's end, with no day added and the window
// left as the report period.
void Hours::PeriodoAntesDeLaVentana() {
    const EmpRecord& emp = db.EMP.rec;
    const QempmEntry& e = QEMPM[0];
    loc.FECHASIG = loc.FFINAL;
    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL != 0) {
        Write("Empleado ", emp.EMPLEADO, " sin salario definido");
        return;
    }
    loc.CNSEMPH = Pad(db.HSL.rec.CNSEMD, 40);
    loc.HORARPRD = TruncHours(static_cast<double>(loc.FECHASIG - e.FECHA) * db.TNM.rec.HRS_DIA);
    Trace(RunDebug(), " PARA EL EMPLEADO ", emp.EMPLEADO, " LOC:HORARPRD  ", loc.HORARPRD, " LOC:FECHASIG ",
          Dots(loc.FECHASIG), " QEMPM:FECHA ", Dots(e.FECHA), " LOC:CNSEMPH ", loc.CNSEMPH);
    HorasPorTipo();
}

// The end of every period: the next change, the last change date for the
// last but one, the day after the window for the last.
void Hours::FinesDePeriodo() {
    const EmpRecord& emp = db.EMP.rec;
    for (w.IX = 1; w.IX <= static_cast<int32_t>(QEMPM.size()); ++w.IX) {
        QempmEntry& e = QEMPM[static_cast<size_t>(w.IX - 1)];
        Trace(RunDebug(), " PARA EL EMPLEADO ", emp.EMPLEADO, " IX# ", w.IX, " LON#  ", w.LON, " EMP:F_ULT_SALAR ",
              Dots(emp.F_ULT_SALAR));
        const bool lastButOne = w.IX + 1 == w.LON;
        if (lastButOne) {
            loc.FECHASIG = emp.F_ULT_SALAR;
        } else if (w.IX == w.LON) {
            loc.FECHASIG = loc.FFINAL + 1;
        } else {
            const size_t next = static_cast<size_t>(w.IX);
            loc.FECHASIG = next < QEMPM.size() ? QEMPM[next].FECHA : emp.F_ULT_SALAR;
        }
        if (!lastButOne)
            Trace(RunDebug(), " PARA EL EMPLEADO ", emp.EMPLEADO, " IX# ", w.IX, " FECHA ", Dots(e.FECHA),
                  " LOC:FECHASIG ", Dots(loc.FECHASIG), " EMP:F_ULT_SALAR ", Dots(emp.F_ULT_SALAR));
        e.FECHASIG = loc.FECHASIG;
        Trace(RunDebug(), " PUT QEMPM FECHA ", Dots(e.FECHA), " QEMPM:FECHASIG ", Dots(e.FECHASIG));
    }
}

// One period: the part of the report period it covers and its programmed
// hours, valued by the salary type in force.
void Hours::HorasDelPeriodo(const QempmEntry e) {
    const HslRecord& hsl = db.HSL.rec;
    loc.FINICIAL = loc.cprdesde;
    loc.FFINAL = loc.cprhasta;
    Trace(RunDebug(), " FECHA ", Dots(e.FECHA), " LOC:FINICIAL ", Dots(loc.FINICIAL), " LOC:FFINAL ", Dots(loc.FFINAL),
          " QEMPM:FECHASIG ", Dots(e.FECHASIG));
    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL != 0) {
        Write("Empleado ", db.EMP.rec.EMPLEADO, " sin salario definido");
        return;
    }
    if (e.FECHA > loc.FINICIAL) loc.FINICIAL = e.FECHA;
    if (e.FECHASIG < loc.FFINAL) loc.FFINAL = e.FECHASIG - 1;
    Trace(RunDebug(), " FECHA ", Dots(e.FECHA), " LOC:FINICIAL ", Dots(loc.FINICIAL), " LOC:FFINAL ", Dots(loc.FFINAL),
          " QEMPM:FECHASIG ", Dots(e.FECHASIG), " QEMPM:empleado ", e.EMPLEADO, " HSL:CNSEMD ", hsl.CNSEMD);
    loc.CNSEMPH = Pad(hsl.CNSEMD, 40);
    loc.HORARPRD = TruncHours(static_cast<double>(loc.FFINAL - loc.FINICIAL + 1) * db.TNM.rec.HRS_DIA);
    Trace(RunDebug(), " QEMPM:FECHA ", Dots(e.FECHA), " QEMPM:FECHASIG ", Dots(e.FECHASIG), " LOC:HORARPRD ",
          loc.HORARPRD);
    w.w_Valor = 0;
    w.HORASNVN = loc.HORARPRD;
    Trace(RunDebug(), " ***LOC:HORARPRD ", loc.HORARPRD, " HSL:TPSALARIO ", hsl.TPSALARIO);
    HorasPorTipo();
}

void Hours::HorasPorTipo() {
    // The salary type is read afresh at every step: the day-by-day routines
    // may leave another salary row in the HSL buffer.
    auto type = [this] { return ClipUpper(db.HSL.rec.TPSALARIO); };
    if (type() == "M") SalarioAsignatura();
    const std::string t = type();
    if (t == "M") {
        HorasNovedad();
    } else if (t == "D") {
        if (ClipUpper(prm.GenPTUD_D) == "S")
            HorasAsistencia();
        else
            HorasNovedad();
    }
    w.w_Valor = 0;
    w.HORASNVN = loc.HORARPRD;
    Trace(RunDebug(), " ***LOC:HORARPRD ", loc.HORARPRD, " HSL:TPSALARIO ", db.HSL.rec.TPSALARIO);
    if (type() == "M") ValorAsignaturas();
}

}  // namespace frtgn
