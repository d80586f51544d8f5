// Finishing a desktop run: the last page closed, the pages exported when
// asked, the preview shown and the pages printed on request.
#include "output/retro_report.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::Terminar() {
    if (report) report->close();
    if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") CerrarArchivoTexto();
}

}  // namespace frtgn
