// Finishing a desktop run: the last page closed, the pages exported when
// asked, the preview shown and the pages printed on request (to the print
// queue, or to the file of the destination "Disco").
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "output/page_export.h"
#include "output/retro_report.h"
#include "platform/printing.h"
#include "platform/progress.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

// The report is closed before its pages are exported, previewed or printed, so that the last page
// is among them. The text file is closed on its own condition at the end, with or without a
// report.
void FrtgnRun::Terminar() {
    if (progressDisplay) progressDisplay->Close();
    if (report) {
        report->close();
        const std::string destination = ClipUpper(db.SYF.DESTINO);
        if (destination == "METAFILE") {
            // A PageExportError is only noted; the preview and printing below still follow.
            try {
                int pages = ExportPages(report->previewList(), Clip(db.SYF.TMPFILE));
                if (host.note) host.note(std::to_string(pages) + " page(s) exported to " + Clip(db.SYF.TMPFILE) + ".wsy");
            } catch (const PageExportError& e) {
                if (host.note) host.note(std::string("the pages were not exported: ") + e.what());
            }
        }
        // mkstemps replaces the six X in this array, so it must be writable; the 4 is the length
        // of the suffix ".pdf".
        char tmpl[] = "/tmp/frtgn-report-XXXXXX.pdf";
        int fd = mkstemps(tmpl, 4);
        if (fd >= 0) {
            // Only the reserved name is needed, as writePdf takes a path.
            close(fd);
            std::string pdf = tmpl;
            report->writePdf(pdf);
            bool print = ShowPreview(pdf, report->pageTexts(), host.answerPrint);
            if (print) {
                if (Clip(db.SYF.DESTINO) == "Disco") {
                    report->writePdf(Clip(db.SYF.TMPFILE));
                    if (host.note) host.note("report printed to the file " + Clip(db.SYF.TMPFILE));
                } else {
                    PrintOutcome po = PrintDocument(pdf, db.SYF.NCOPIAS);
                    if (host.note && !po.message.empty()) host.note(po.message);
                }
            } else if (Clip(db.SYF.DESTINO) == "Disco" || Clip(db.SYF.DESTINO) == "Impresora") {
                if (host.note) host.note("the report was not printed (answer the preview with --print to print it)");
            }
            // With an error_code, a file that cannot be deleted raises no exception, so the text
            // file below is still closed.
            std::error_code ec;
            std::filesystem::remove(pdf, ec);
        }
    }
    if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") CerrarArchivoTexto();
}

}  // namespace frtgn
