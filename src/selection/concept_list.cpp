// Concept list and schedule loading: the concepts every employee is
// evaluated for, and the concepts of the ordinary schedules.
#include "selection/selection.h"

#include <algorithm>

#include "platform/values.h"

namespace frtgn {

// Entries are added to what RTR already holds; the list is not emptied here.
void Selection::carga_agr() {
    loc.FILTER = " SELECT * FROM CAD  WHERE  CAD.AGRUPACION = " + Fmt(db.PRT.rec.AGRUP_CPT) + " AND " +
                 " CAD.CONCEPTO   > " + Fmt(" ") + " ORDER BY CAD.CONCEPTO";
    if (!db.CAD.SetStatement(Clip(loc.FILTER))) StopB(" EMP ");
    while (db.CAD.Next()) {
        if (IsBlank(db.CAD.rec.CONCEPTO)) continue;
        db.CPT.Clear();
        db.CPT.rec.CONCEPTO = db.CAD.rec.CONCEPTO;
        // A concept listed in the grouping but without a CPT row is left out of RTR, so no
        // employee is evaluated for it.
        if (!db.CPT.GetByKey()) continue;
        RtrLine line;
        line.CONCEPTO = db.CPT.rec.CONCEPTO;
        line.DESCRIPCION = db.CPT.rec.DESCRIPCION;
        line.FCTBSC = db.CPT.rec.FCTBSC;
        // Keeps RTR sorted by the program's own comparison, whatever order the database returns:
        // 020 goes between 010 and 030. An equal concept lands after the one already there.
        auto at = std::upper_bound(RTR.begin(), RTR.end(), line,
                                   [](const RtrLine& a, const RtrLine& b) { return a.CONCEPTO < b.CONCEPTO; });
        RTR.insert(at, line);
        Trace(RunDebug(), " carga_agr RTR:Concepto ", line.CONCEPTO, " Rtr:Descripcion ", line.DESCRIPCION,
              " rtr:FctBsc ", line.FCTBSC, " loc:tipoLiq ", loc.TIPOLIQ);
    }
}

void Selection::CargarHorarios() {
    // Emptied first, so a repeated call does not double the schedules.
    QHCP.clear();
    statement = "SELECT * FROM HCP  WHERE  HCP.GRUPOCPTOS = " + Fmt("Ordinario") + " ORDER BY HCP.HORARIO";
    if (!db.HCP.SetStatement(Clip(statement))) StopA(" ", Clip(statement));
    // The query orders by schedule alone; this adds day class and then concept as tie-breakers,
    // and rows equal in all three keep their reading order.
    auto before = [](const HcpRecord& a, const HcpRecord& b) {
        if (a.HORARIO != b.HORARIO) return a.HORARIO < b.HORARIO;
        if (a.CLASE_DIA != b.CLASE_DIA) return a.CLASE_DIA < b.CLASE_DIA;
        return a.CONCEPTO < b.CONCEPTO;
    };
    while (db.HCP.Next()) {
        auto at = std::upper_bound(QHCP.begin(), QHCP.end(), db.HCP.rec, before);
        QHCP.insert(at, db.HCP.rec);
    }
}

}  // namespace frtgn
