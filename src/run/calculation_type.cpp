// The calculation type named by a concept's "Frt:TpRtr".
#include "run/calculation_type.h"

#include <string>

#include "platform/values.h"

namespace frtgn {

// Turns a concept's type text into its enum value by searching a constant table, so later steps
// compare types and not strings.
TipoRtr TipoDeTexto(std::string_view text) {
    struct Name {
        std::string_view code;
        TipoRtr tipo;
    };
    static constexpr Name kNames[] = {
        {"V", TipoRtr::V},   {"VU", TipoRtr::VU}, {"VN", TipoRtr::VN}, {"VH", TipoRtr::VH},     {"H", TipoRtr::H},
        {"P", TipoRtr::P},   {"T", TipoRtr::T},   {"TN", TipoRtr::TN}, {"DS", TipoRtr::DS},     {"DD", TipoRtr::DD},
        {"DF", TipoRtr::DF}, {"HE", TipoRtr::HE}, {"PV", TipoRtr::PV}, {"BV", TipoRtr::BV},     {"CW", TipoRtr::CW},
        {"VD", TipoRtr::VD}, {"PP", TipoRtr::PP}, {"FLEX", TipoRtr::FLEX}, {"PTUD", TipoRtr::PTUD},
    };
    const std::string code = ClipUpper(text);
    // The whole code must match, so "VU" never stops at "V" and the table's order is free.
    for (const Name& n : kNames)
        if (code == n.code) return n.tipo;
    // Blank text ends here too, without an error.
    return TipoRtr::Otro;
}

}  // namespace frtgn
