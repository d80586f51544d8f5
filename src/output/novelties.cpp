// Novelty generation: one row of NVN for the concept line in hand, paid by
// the payroll period of the run. A refused add is reported in the trace log
// and the run goes on; the counters move all the same, so the consecutive
// numbers of later novelties skip the failed one.
#include "output/output.h"

#include <cassert>
#include <cmath>

#include "output/retro_report.h"
#include "platform/language.h"
#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

namespace {

// What keeps the novelty from being a sum of money; empty when it is one.
const char* NoveltyProblem(double value, double hours) {
    if (!std::isfinite(value)) return N_("its value {value} is not a finite number");
    if (value <= 0) return nullptr;  // no novelty: nothing is written anyway
    if (std::fabs(value) > kLargestAmount) return N_("its value {value} is beyond 1e15");
    if (!std::isfinite(hours)) return N_("its hours {hours} are not a finite number");
    if (std::fabs(hours) > kLargestAmount) return N_("its hours {hours} are beyond 1e15");
    if (hours < 0) return N_("its hours {hours} are negative");
    return nullptr;
}

}  // namespace

NoveltyOutcome Output::GenerarNVN() {
    Trace(CptDebug(), " GenerarNVN loc:Cpto ", loc.CPTO);
    const EmpRecord& emp = db.EMP.rec;
    db.NVN.Clear();
    NvnRecord& n = db.NVN.rec;
    n.CONSECUTIVO = w.NroNovedad;
    n.TIPO_NOM = Pad(db.GLO.TIPO_NOM, 4);
    n.CLASE_NOM = Pad(db.GLO.CLASE_NOM, 4);
    n.ANO = Pad(db.GLO.ANO, 4);
    n.MES = Pad(db.GLO.MES, 2);
    n.PERIODO = Pad(db.GLO.PRD, 2);
    n.ORIGEN = db.PRT.rec.ORIGEN;
    n.EMPLEADO = emp.EMPLEADO;
    n.CENTRO_COSTO = emp.CENTRO_COSTO;
    n.SUCURSAL = emp.SUCURSAL;
    n.CONCEPTO = loc.CPTO;
    n.F_FINAL = rpt.DIAFIN;
    n.F_INICIAL = rpt.DIAINI;
    n.TIPO_PERIODO = db.CPR.rec.TIPO_PERIODO;
    n.HORAS = loc.HRSRETCPT;
    n.VALOR = rtr.VLRRETCPT;
    n.OPERACION = Pad(loc.OPERACION, 1);
    n.DEPARTAMENTO = emp.DEPARTAMENTO;
    n.CARGO = emp.CARGO;
    n.PROYECTO = emp.PROYECTO;
    n.AREA = emp.AREA;
    n.CIUDAD = emp.CIUDAD;
    n.ANO_ACU = loc.ANOACU;
    n.MES_ACU = loc.MESACU;
    n.PER_ACU = loc.PERACU;
    if (const char* problem = NoveltyProblem(n.VALOR, n.HORAS))
        throw NoveltyOutOfBounds(
            Say(N_("employee {employee}, concept {concept}: the novelty is not written, {problem}; the run stops and "
                   "writes no novelty"),
                fmt::arg("employee", Clip(emp.EMPLEADO)), fmt::arg("concept", Clip(n.CONCEPTO)),
                fmt::arg("problem", Say(problem, fmt::arg("value", n.VALOR), fmt::arg("hours", n.HORAS)))));
    if (n.VALOR <= 0) return NoveltyOutcome::NoValue;
    if (db.NVN.IsNull("OPERACION")) db.NVN.SetNotNull("OPERACION");
    n.ZONA = emp.ZONA;
    if (replaying) {
        // an employee processed for the state it leaves (explain): the add
        // that would have succeeded only clears the error state
        if (!PagadoAntes()) db.ClearError();
        return NoveltyOutcome::Written;
    }
    if (YaPagado()) return NoveltyOutcome::AlreadyPaid;
    NoveltyOutcome outcome = NoveltyOutcome::Written;
    if (trialNovelty) {
        trialNovelty(n, rtr);
        db.ClearError();
    } else {
        // the run's novelties are numbered one after the other, rising
        assert(n.CONSECUTIVO > lastAdded);
        lastAdded = n.CONSECUTIVO;
        if (!db.NVN.Add()) {
            Write("Error ", db.Error(), " ADD NVN ", db.ErrorCode());
            ++failedAdds;
            outcome = NoveltyOutcome::Refused;
        } else if (host.noveltyAdded) {
            host.noveltyAdded(n, rtr);
        }
    }
    ++db.GLO.NUMERO;
    db.GLO.VALORES += n.VALOR;
    db.GLO.HORAS += n.HORAS;
    if (report) report->novelty(n.CONCEPTO, n.VALOR, n.OPERACION == kAccumulatorOperation);
    ++w.NroNovedad;
    return outcome;
}

bool Output::PagadoAntes() const {
    if (host.alreadyPaid.empty()) return false;
    const NvnRecord& n = db.NVN.rec;
    return host.alreadyPaid.count({Clip(n.EMPLEADO), Clip(n.CONCEPTO)}) > 0;
}

bool Output::YaPagado() {
    if (!PagadoAntes()) return false;
    const NvnRecord& n = db.NVN.rec;
    const std::string employee = Clip(n.EMPLEADO), conceptCode = Clip(n.CONCEPTO);
    Write("employee " + employee + " concept " + conceptCode + " already has a novelty of payroll " + Clip(n.TIPO_NOM) +
          "/" + Clip(n.CLASE_NOM) + " " + Clip(n.ANO) + "-" + Clip(n.MES) + " period " + Clip(n.PERIODO) + " origin '" +
          Clip(n.ORIGEN) + "': not added");
    skippedAlreadyPaid.push_back(employee + "/" + conceptCode);
    return true;
}

}  // namespace frtgn
