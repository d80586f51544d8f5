// The register and the trace log as listings.
#include "app/register_listing.h"

#include "app/run_options.h"
#include "app/run_register.h"
#include "app/run_types.h"
#include "backend/backend.h"

namespace frtgn {

Listing RunsListing(Backend& be) {
    // keys for CSV and JSON, headings as `frtgn runs` has always shown them
    Listing out({{"id", "id"},
                 {"process", "process"},
                 {"payroll_type", "type"},
                 {"payroll_class", "class"},
                 {"year", "year"},
                 {"month", "month"},
                 {"period", "period"},
                 {"user", "user"},
                 {"started", "started"},
                 {"ended", "ended"},
                 {"mode", "mode"},
                 {"status", "status"},
                 {"novelties", "novelties"},
                 {"value", "value"},
                 {"hours", "hours"},
                 {"not_added", "not added"},
                 {"origin", "origin"},
                 {"options", "options"},
                 // the options one by one, for CSV and JSON
                 {"explain", ""},
                 {"employees", ""},
                 {"replace", ""},
                 {"append", ""},
                 {"dry_run", ""},
                 {"other_payroll", ""},
                 {"again", ""},
                 {"debug", ""}});
    std::vector<std::vector<Cell>> rows;
    {
        auto c = be.query(
            "SELECT ID, PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, USUARIO, INICIO, FIN, MODO, "
            "ESTADO, NOVEDADES, VALOR, HORAS, FALLIDAS, ORIGEN, OPCIONES, EQUIPO, PID FROM RUN ORDER BY ID");
        std::vector<Cell> r;
        while (c->next(r)) rows.push_back(r);
    }
    constexpr size_t kStatus = 11, kListed = 18;  // EQUIPO and PID tell a dead run's row; they are not listed
    for (auto& r : rows) {
        r[kStatus] =
            Cell::text(ShownStatus(be, r[0].asInteger(), r[kStatus].asText(), r[18].asText(), r[19].asInteger()));
        std::vector<ListingCell> row;
        for (size_t i = 0; i < kListed; ++i) {
            const bool number = i == 0 || (i >= 12 && i <= 15);
            row.push_back(number ? ListingCell{r[i].asText(), true, {}, {}} : TextCell(r[i].asText()));
        }
        const RunOptions o = ParseRunOptions(r[17].asText());
        std::string codes;
        for (size_t i = 0; i < o.employees.size(); ++i) codes += (i ? " " : "") + o.employees[i];
        row.push_back(FlagCell(o.explain));
        row.push_back({codes, false, nlohmann::json(o.employees), {}});
        for (bool f : {o.replace, o.append, o.dryRun, o.otherPayroll, o.again, o.debug}) row.push_back(FlagCell(f));
        out.Add(std::move(row));
    }
    return out;
}

void RequireRun(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    std::vector<Cell> row;
    if (!be.query("SELECT ID FROM RUN WHERE ID = ?", p)->next(row))
        throw UsageError("there is no run " + std::to_string(runId) + " in the register (see frtgn runs)");
}

Listing TraceListing(Backend& be, int64_t runId) {
    RequireRun(be, runId);
    Listing out({{"line", "line"}, {"text", "text"}});
    out.SetSource([&be, runId](const ListingSink& sink) {
        Cell p[] = {Cell::integer(runId)};
        auto c = be.query("SELECT TEXTO FROM RRU WHERE RUN_ID = ? ORDER BY ID", p);
        std::vector<Cell> row;
        long long n = 0;
        while (c->next(row)) sink({IntegerCell(++n), TextCell(row[0].asText())});
    });
    return out;
}

}  // namespace frtgn
