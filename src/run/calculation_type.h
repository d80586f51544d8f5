// The calculation types of a concept ("Frt:TpRtr"): how its value depends
// on the salary. The code is read from the text once into `TipoRtr`; the
// values of each type are in retro/calculation_types.cpp, one case per type.
// The lists of types that need a payment or count vacation days stand here,
// next to the table, for the measurements and the calculation to share.
#pragma once

#include <string_view>

namespace frtgn {

enum class TipoRtr {
    V,     // days before at the old daily salary, days after at the new one
    VU,    // the raise over the days after, plus the growth of a split base
    VN,    // as V, less what was paid valued at the old hourly salary
    VH,    // as VN, with the hours after the change as the novelty's hours
    H,     // the raise of the daily salary, once
    P,     // a percentage on what was paid
    T,     // a seniority percentage of the days valued as V
    TN,    // a seniority percentage of the raise over all days
    DS,    // the raise over all days
    DD,    // the raise over the days before the change
    DF,    // as V
    HE,    // what was paid, by the factor over ten
    PV,    // what was paid, raised in the salaries' proportion
    BV,    // what was paid per day over the days after, raised as PV
    CW,    // the raise over the days after the change
    VD,    // the raise of the hourly salary over the hours paid
    PTUD,  // hours valued period by period at the salary in force
    FLEX,  // a value no step assigns
    PP,    // the days after at the new daily salary
    Otro,  // any other code: the hours paid at the new daily salary
};

// The type a text names, ignoring case and trailing blanks.
TipoRtr TipoDeTexto(std::string_view text);

// The types that value what was paid: without a payment they are not
// calculated.
constexpr bool NecesitaPago(TipoRtr t) { return t == TipoRtr::VN || t == TipoRtr::BV || t == TipoRtr::VH; }

// The types whose days are those of the employee's vacation in the window;
// without a vacation they have no days at all.
constexpr bool CuentaDiasDeVacacion(TipoRtr t) {
    return t == TipoRtr::V || t == TipoRtr::VU || t == TipoRtr::VN || t == TipoRtr::BV || t == TipoRtr::VH;
}

}  // namespace frtgn
