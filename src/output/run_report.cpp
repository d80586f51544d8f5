// The report of a desktop run: opened with the run's header, a detail line
// per accepted concept, and the finishing: the last page closed, the pages
// exported when asked, the preview shown and the pages printed on request
// (to the print queue, or to the file of the destination "Disco").
#include "output/output.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "output/page_export.h"
#include "output/retro_report.h"
#include "platform/printing.h"
#include "platform/values.h"
#include "platform/language.h"

namespace frtgn {

Output::Output(RunState& s, RunLog& runLog)
    : RunModule(s, runLog),
      loc(s.loc),
      rpt(s.rpt),
      rtr(s.rtr),
      w(s.w),
      host(s.host),
      failedAdds(s.failedAdds),
      skippedAlreadyPaid(s.skippedAlreadyPaid),
      replaying(s.replaying),
      trialNovelty(s.trialNovelty) {}

Output::~Output() { CerrarArchivoTexto(); }

void Output::AbrirReporte() {
    report = std::make_unique<RetroReport>();
    ReportHeaderData h;
    h.empresa = db.GLO.EMPRESA;
    h.titulo = loc.TITINF;
    h.usuario = db.GLO.USUARIO;
    h.nominaDescripcion = db.NOM.rec.DESCRIPCION;
    h.hora = db.GLO.HORA;
    h.fecha = db.GLO.FECHA;
    h.diaIni = rpt.DIAINI;
    h.diaFin = rpt.DIAFIN;
    h.fchIni = rpt.FCHINI;
    h.fchFnl = rpt.FCHFNL;
    ReportFont font;
    if (db.SYF.SLCFONT) {
        font.set = true;
        font.typeface = Clip(db.SYF.TYPEFACE);
        font.size = db.SYF.FONTSIZE;
        font.color = db.SYF.FONTCOLOR;
        font.style = db.SYF.FONTSTYLE;
    }
    report->open(h, font, db.SYF.LANDSCAPE, host.reconcile);
    // drawn page by page as the run goes: a report of any length holds one
    // page in memory, and ends with the last employee
    report->streamPdf();
}

void Output::ImprimirDetalle() {
    if (!report) return;
    ReportDetailData d;
    d.concepto = rtr.CONCEPTO;
    d.descripcion = rtr.DESCRIPCION;
    d.fctbsc = rtr.FCTBSC;
    d.slrant = rtr.SLRANT;
    d.slract = rtr.SLRACT;
    d.horant = rtr.HORANTCPT;
    d.horact = rtr.HORACTCPT;
    d.horpgd = rtr.HORPGDCPT;
    d.vlrpgd = rtr.VLRPGDCPT;
    d.vlrttl = rtr.VLRTTLCPT;
    d.vlrret = rtr.VLRRETCPT;
    report->detail(db.EMP.rec.EMPLEADO, loc.APENMB, d);
}

void Output::CerrarReporte() { report.reset(); }

void Output::TerminarReporte() {
    if (!report) return;
    log.MostrarEmpleado("Reporte");
    report->close();
    const std::string pdf = report->finishPdf();
    const std::string destination = ClipUpper(db.SYF.DESTINO);
    if (destination == "METAFILE") {
        try {
            // written aside, put in place when the run has committed
            int pages = ExportPages(report->previewList(), Clip(db.SYF.TMPFILE), [this](const std::string& f) {
                return host.outputFiles ? host.outputFiles->temporaryFor(f) : f;
            });
            if (host.note) host.note(Say(pages == 1 ? N_("{count} page exported to {file}") : N_("{count} pages exported to {file}"),
                                             fmt::arg("count", pages), fmt::arg("file", Clip(db.SYF.TMPFILE) + ".wsy")));
        } catch (const PageExportError& e) {
            if (host.note) host.note(std::string("the pages were not exported: ") + e.what());
            if (host.outputFiles) host.outputFiles->failed(std::string("the pages were not exported: ") + e.what());
        }
    }
    // the report is made: the display shows the run done before the preview
    // or the question to print
    log.CompletarProgreso();
    log.CerrarProgreso();
    ReportDestination where{Clip(db.SYF.DESTINO), Clip(db.SYF.TMPFILE), db.SYF.NCOPIAS,
                            host.answerPrint     ? PrintAnswer::Yes
                            : host.answerNoPrint ? PrintAnswer::No
                                                 : PrintAnswer::Ask,
                            db.GLO.appPath};
    // the page texts are for a pager on a terminal only
    const std::vector<std::string> texts =
        PreviewSurroundings::Detect().stdoutTty ? report->pageTexts() : std::vector<std::string>{};
    for (const auto& n : DeliverReport(pdf, texts, where, [this](const std::string& f) {
             // the file of "Disco": written aside, put in place when the run has
             // committed; a failure names the file asked for, not the aside one
             const std::string aside = host.outputFiles ? host.outputFiles->temporaryFor(f) : f;
             try {
                 report->writePdf(aside);
             } catch (const std::exception& e) {
                 std::string why = e.what();
                 for (size_t at = why.find(aside); at != std::string::npos; at = why.find(aside, at + f.size()))
                     why.replace(at, aside.size(), f);
                 throw std::runtime_error(why + " (--file)");
             }
         }))
        if (host.note) host.note(n);
}

}  // namespace frtgn
