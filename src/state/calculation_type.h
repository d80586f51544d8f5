// The calculation types of a concept ("Frt:TpRtr"): how its value depends
// on the salary. The code is read from the text once into `TipoRtr`; the
// values of each type are in retro/calculation_types.cpp, one case per type.
// The lists of types that need a payment or count vacation days stand here,
// next to the table, for the measurements and the calculation to share.
#pragma once

#include <string_view>
#include <vector>

namespace frtgn {

// One per row of the table in state/calculation_type.cpp (what each computes).
enum class TipoRtr { V, VU, VN, VH, H, P, T, TN, DS, DD, DF, HE, PV, BV, CW, VD, PTUD, FLEX, PP, Otro };

// The type a text names, ignoring case and trailing blanks.
TipoRtr TipoDeTexto(std::string_view text);
// Every type of the table in its order, "any other" (Otro) last: what the
// tests and the documentation of the types go by.
std::vector<TipoRtr> TodosLosTipos();
// The code of a type as the table writes it; "" for any other.
std::string_view CodigoDeTipo(TipoRtr tipo);
// What the type computes, in words.
std::string_view DescripcionDeTipo(TipoRtr tipo);
// Its total, and where it values again what was paid its paid value
// (VlrPgdCpt; blank otherwise), under the procedure's names.
std::string_view FormulaDeTipo(TipoRtr tipo);
std::string_view FormulaDelPagado(TipoRtr tipo);

// The types that value what was paid: without a payment they are not
// calculated.
constexpr bool NecesitaPago(TipoRtr t) { return t == TipoRtr::VN || t == TipoRtr::BV || t == TipoRtr::VH; }

// The types whose days are those of the employee's vacation in the window;
// without a vacation they have no days at all.
constexpr bool CuentaDiasDeVacacion(TipoRtr t) {
    return t == TipoRtr::V || t == TipoRtr::VU || t == TipoRtr::VN || t == TipoRtr::BV || t == TipoRtr::VH;
}

}  // namespace frtgn
