// The text export file: a pipe-separated line per accepted concept, with the
// fields of the concept line in their pictures, after one header line. The
// file is made anew at the start of a run that writes it.
#include "output/output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "platform/output_files.h"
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
    textFileName = Clip(db.SYF.TMPFILE);
    std::string name = textFileName;
    // written aside and put in place when the run has completed; a new
    // file, never through a link planted at its name
    if (host.outputFiles) name = host.outputFiles->temporaryFor(textFileName);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    textFile = OpenNewFile(name, "w+");
    if (!textFile && host.outputFiles)
        throw OutputError("cannot create the text file " + textFileName + ": " + std::strerror(errno));
}

void Output::CerrarArchivoTexto() {
    if (textFile) {
        const bool written = std::fflush(textFile) == 0 && !std::ferror(textFile);
        const int error = errno;
        const bool closed = std::fclose(textFile) == 0;
        textFile = nullptr;
        if ((!written || !closed) && host.outputFiles)
            host.outputFiles->failed("cannot write the text file " + textFileName + ": " +
                                     std::strerror(written ? errno : error));
    }
}

void Output::EscribirTexto(const std::string& line) {
    if (std::fputs(line.c_str(), textFile) < 0 && host.outputFiles)
        throw OutputError("cannot write the text file " + textFileName + ": " + std::strerror(errno));
}

void Output::EscribirEncabezado() {
    if (ClipUpper(db.SYF.DESTINO) != "ARCHIVO" || !textFile) return;
    std::string line =
        Joined({"CONCEPTO", "DESCRIPCION", "FACTOR BASICO", "SALARIO ANTERIOR", "SALARIO ACTUAL", "HORAS ANTERIOR",
                "HORAS ACTUALES", "HORAS PAGADAS", "VALOR PAGADO", "VALOR TOTAL", "VALOR RETROACTIVO"});
    EscribirTexto(line + "\n");
}

void Output::EscribirLinea() {
    if (ClipUpper(db.SYF.DESTINO) != "ARCHIVO" || !textFile) return;
    std::string line =
        Joined({Clip(rtr.CONCEPTO), Clip(rtr.DESCRIPCION), Picture(rtr.FCTBSC, "N-6.2"), Picture(rtr.SLRANT, "n9"),
                Picture(rtr.SLRACT, "n9"), Picture(rtr.HORANTCPT, "n-9.2"), Picture(rtr.HORACTCPT, "n-9.2"),
                Picture(rtr.HORPGDCPT, "n-9.2"), Picture(rtr.VLRPGDCPT, "n10"), Picture(rtr.VLRTTLCPT, "n10"),
                Picture(rtr.VLRRETCPT, "n10")});
    EscribirTexto(line + "\n");
}

}  // namespace frtgn
