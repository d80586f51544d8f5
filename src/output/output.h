// The outputs of a run: the novelties (NVN), the text export file and the
// report "Novedades de Retroactividad". Output alone opens, writes and
// closes the text file and the report; run asks it to, retro hands it each
// accepted concept line.
//
// Writes: NVN rows, GLO:NUMERO/VALORES/HORAS, w.NroNovedad, failedAdds,
// skippedAlreadyPaid; the
// text file and the report it owns. Reads: the line buffer rtr, loc (CPTO,
// OPERACION, HRSRETCPT, APENMB, the accumulator period, TITINF), rpt, the
// EMP/CPR/PRT/NOM buffers and the globals.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "state/run_module.h"

namespace frtgn {

class RetroReport;

class Output : RunModule {
public:
    Output(RunState& s, RunLog& log);
    ~Output();

    // The novelty of the line in hand; what became of it.
    NoveltyOutcome GenerarNVN();
    // True, with a trace line naming them, when the employee and concept
    // of the novelty in the NVN buffer already have one of its period and
    // origin (an --append run): it is not added.
    bool YaPagado();
    // The same test without the trace line.
    bool PagadoAntes() const;

    // ---- the text export file ----
    void PrepararArchivoTexto();  // recreated empty
    void CerrarArchivoTexto();
    void EscribirEncabezado();  // header line
    void EscribirLinea();       // detail line of the concept in hand

    // ---- the report (desktop) ----
    void AbrirReporte();     // its first page, with the run's header
    void ImprimirDetalle();  // the concept in hand
    // The last page closed, the pages exported when asked, the preview shown
    // and the pages printed on request.
    void TerminarReporte();
    void CerrarReporte();  // dropped unfinished (end-of-run clean-up)

private:
    Loc& loc;
    const Rpt& rpt;
    const RtrLine& rtr;
    Work& w;
    const RunHost& host;
    int64_t& failedAdds;
    std::vector<std::string>& skippedAlreadyPaid;
    const bool& replaying;
    const std::function<void(const NvnRecord&, const RtrLine&)>& trialNovelty;
    std::FILE* textFile = nullptr;
    std::string textFileName;                     // its final name
    void EscribirTexto(const std::string& line);  // throws OutputError
    std::unique_ptr<RetroReport> report;
    int32_t lastAdded = std::numeric_limits<int32_t>::min();  // the number of the last novelty added: they rise
};

}  // namespace frtgn
