// The report of a run from its register rows.
#include "web/run_report.h"

#include <cstdio>

#include "backend/backend.h"
#include "output/retro_report.h"
#include "platform/values.h"

namespace frtgn::web {

namespace {

// Gives the first column of the first row, or an empty text when the query finds nothing, so a
// missing setting or description leaves a blank in the header.
std::string One(Backend& be, const std::string& sql, std::vector<Cell> params) {
    auto c = be.query(sql, params);
    std::vector<Cell> row;
    return c->next(row) ? row[0].asText() : "";
}

// The start and end of a paying period of CPR.
std::pair<int32_t, int32_t> PeriodDates(Backend& be, const std::string& type, const std::string& cls,
                                        const std::string& year, const std::string& month, const std::string& period) {
    Cell p[] = {Cell::text(type), Cell::text(cls), Cell::text(year), Cell::text(month), Cell::text(period)};
    auto c = be.query(
        "SELECT F_INICIAL, F_FINAL FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND "
        "MES = ? AND PERIODO = ?",
        p);
    std::vector<Cell> row;
    // An unknown period gives 0 for both dates instead of failing the report.
    if (!c->next(row)) return {0, 0};
    return {static_cast<int32_t>(row[0].asInteger()), static_cast<int32_t>(row[1].asInteger())};
}

}  // namespace

bool WriteRunReport(Backend& be, int64_t runId, const std::string& path) {
    Cell id[] = {Cell::integer(runId)};
    std::vector<Cell> run;
    {
        auto c = be.query(
            "SELECT R.PROCESO, R.TIPO_NOM, R.CLASE_NOM, R.ANO, R.MES, R.PERIODO, R.USUARIO, R.INICIO, "
            "P.NOMINA, P.ANO_INI, P.MES_INI, P.PER_INI, P.ANO_FIN, P.MES_FIN, P.PER_FIN FROM RUN R "
            "LEFT JOIN PRT P ON P.PROCESO = R.PROCESO WHERE R.ID = ?",
            id);
        // The only way to return false; nothing has been written to `path` by then. The braces end
        // the cursor's life before the next queries.
        if (!c->next(run)) return false;
    }
    // The numbers are positions in the SELECT above: a column added anywhere but at its end shifts
    // every use below.
    auto t = [&](int i) { return Clip(run[i].asText()); };
    ReportHeaderData h;
    h.empresa = One(be, "SELECT VALOR FROM CFG WHERE upper(CLAVE) = ?", {Cell::text("EMPRESA")});
    h.titulo = "Novedades de Retroactividad ";
    h.usuario = t(6);
    h.nominaDescripcion = One(be, "SELECT DESCRIPCION FROM NOM WHERE NOMINA = ?", {Cell::text(t(8))});
    int y = 0, mo = 0, d = 0, hh = 0, mi = 0, ss = 0;
    // Unless all six parts are read, date and time both keep their defaults. The time is in
    // hundredths of a second: 08:30:15 is 30,615 s, so 3,061,500.
    if (std::sscanf(t(7).c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &ss) == 6) {
        h.fecha = DayNumber(y, mo, d);
        h.hora = ((hh * 60 + mi) * 60 + ss) * 100;
    }
    // The first pair is the paying period of the run itself. The next two lines take the start of
    // the process's first period and the end of its last, looked up under the run's payroll type
    // and class.
    std::tie(h.diaIni, h.diaFin) = PeriodDates(be, t(1), t(2), t(3), t(4), t(5));
    h.fchIni = PeriodDates(be, t(1), t(2), t(9), t(10), t(11)).first;
    h.fchFnl = PeriodDates(be, t(1), t(2), t(12), t(13), t(14)).second;

    RetroReport report;
    report.open(h, ReportFont{}, false);
    // The LEFT JOINs keep a novelty whose employee or concept has no row any more, so no amount
    // drops out of the report. CONSECUTIVO fixes the order of the details.
    auto c = be.query(
        "SELECT R.EMPLEADO, E.APELLIDO, E.NOMBRE, R.CONCEPTO, C.DESCRIPCION, C.FCTBSC, R.SLRANT, "
        "R.SLRACT, R.HORANT, R.HORACT, R.HORPGD, R.VLRPGD, R.VLRTTL, R.VLRRET FROM RNV R "
        "LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO LEFT JOIN CPT C ON C.CONCEPTO = R.CONCEPTO "
        "WHERE R.RUN_ID = ? AND R.OPERACION <> '5' ORDER BY R.CONSECUTIVO",
        id);
    std::vector<Cell> row;
    while (c->next(row)) {
        ReportDetailData line;
        line.concepto = Clip(row[3].asText());
        line.descripcion = Clip(row[4].asText());
        line.fctbsc = row[5].asReal();
        line.slrant = row[6].asReal();
        line.slract = row[7].asReal();
        line.horant = row[8].asReal();
        line.horact = row[9].asReal();
        line.horpgd = row[10].asReal();
        line.vlrpgd = row[11].asReal();
        line.vlrttl = row[12].asReal();
        line.vlrret = row[13].asReal();
        // Cut to 30 and then padded to 30, so long and short names fill the same width.
        const std::string name = Pad((Clip(row[1].asText()) + " " + Clip(row[2].asText())).substr(0, 30), 30);
        report.detail(Pad(Clip(row[0].asText()), 20), name, line);
    }
    report.close();
    report.writePdf(path);
    return true;
}

}  // namespace frtgn::web
