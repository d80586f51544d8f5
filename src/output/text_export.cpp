// The text export file: a pipe-separated line per accepted concept, with the
// fields of the concept line in their pictures, after one header line. The
// file is made anew at the start of a run that writes it.
#include "output/output.h"

#include <filesystem>
#include <initializer_list>

#include "platform/values.h"

namespace frtgn {

namespace {
// Each field joins the line with its trailing blanks removed, then "|".
std::string Joined(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& f : fields) line = Clip(line) + f + "|";
    return CutChars(line, 255);
}
}  // namespace

void Output::PrepararArchivoTexto() {
    CerrarArchivoTexto();
    std::string name = Clip(db.SYF.TMPFILE);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    textFile = std::fopen(name.c_str(), "w+");
}

void Output::CerrarArchivoTexto() {
    if (textFile) {
        std::fclose(textFile);
        textFile = nullptr;
    }
}

void Output::EscribirEncabezado() {
    if (ClipUpper(db.SYF.DESTINO) != "ARCHIVO" || !textFile) return;
    std::string line = Joined({"CONCEPTO", "DESCRIPCION", "FACTOR BASICO", "SALARIO ANTERIOR", "SALARIO ACTUAL",
                               "HORAS ANTERIOR", "HORAS ACTUALES", "HORAS PAGADAS", "VALOR PAGADO", "VALOR TOTAL",
                               "VALOR RETROACTIVO"});
    std::fputs((line + "\n").c_str(), textFile);
}

void Output::EscribirLinea() {
    if (ClipUpper(db.SYF.DESTINO) != "ARCHIVO" || !textFile) return;
    std::string line = Joined({Clip(rtr.CONCEPTO), Clip(rtr.DESCRIPCION), Picture(rtr.FCTBSC, "N-6.2"),
                               Picture(rtr.SLRANT, "n9"), Picture(rtr.SLRACT, "n9"), Picture(rtr.HORANTCPT, "n-9.2"),
                               Picture(rtr.HORACTCPT, "n-9.2"), Picture(rtr.HORPGDCPT, "n-9.2"),
                               Picture(rtr.VLRPGDCPT, "n10"), Picture(rtr.VLRTTLCPT, "n10"),
                               Picture(rtr.VLRRETCPT, "n10")});
    std::fputs((line + "\n").c_str(), textFile);
}

}  // namespace frtgn
