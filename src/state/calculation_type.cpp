// The calculation types: the code of each, what it computes in words and
// its formulas under the procedure's names (the same the values of
// retro/calculation_types.cpp follow), one row per type.
#include "state/calculation_type.h"

#include <string>

#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// Holds one row per calculation type and answers lookups on it from both sides. TipoDeTexto turns
// a typed code into its TipoRtr, and the four accessors at the end go through FilaDe to read one
// column of the row for a TipoRtr. The two formula columns are text to show, and nothing here
// evaluates them. Types without a row of their own fall to kOtro, so no lookup fails. The table is
// constant and its texts are literals, so the views handed out stay valid for the whole run.
struct Fila {
    std::string_view code;
    TipoRtr tipo;
    std::string_view words;
    std::string_view formula;
    std::string_view paidFormula;  // where the type values again what was paid
};

// VlrPago and HrsPago are what was paid and its hours as BuscarPago found
// them; VlrPgdCpt is the paid value the type works with.
constexpr Fila kTipos[] = {
    {"V", TipoRtr::V, N_("the days before the change at the old daily salary, the days from it at the new one"),
     "(w_DA × SlrDiaAnt + w_DD × SlrDiaAct) × Factor", ""},
    {"VU", TipoRtr::VU, N_("the raise over the days from the change, plus the growth of a split base"),
     "(SlrDiaAct - SlrDiaAnt) × w_DD × Factor + ValorObase", ""},
    {"VN", TipoRtr::VN, N_("as V, against what was paid valued at the old hourly salary"),
     "(w_DA × SlrDiaAnt + w_DD × SlrDiaAct) × Factor", "HrsPago × SlrAnt × Factor"},
    {"VH", TipoRtr::VH, N_("as VN, with the hours from the change as the novelty's hours"),
     "(w_DA × SlrDiaAnt + w_DD × SlrDiaAct) × Factor", "HrsPago × SlrAnt × Factor"},
    {"H", TipoRtr::H, N_("the raise of the daily salary, once"), "(SlrDiaAct - SlrDiaAnt) × Factor", ""},
    {"P", TipoRtr::P, N_("a percentage on what was paid"), "VlrPgdCpt × FactorPgd + VlrPgdCpt", ""},
    {"T", TipoRtr::T, N_("a seniority percentage of the days valued as V"),
     "FctInt / 100 × (Porcentaje / 100 × (w_DA × SlrDiaAnt + w_DD × SlrDiaAct)) × Factor", ""},
    {"TN", TipoRtr::TN, N_("a seniority percentage of the raise over all days"),
     "FctInt / 100 × (Porcentaje / 100 × ((SlrDiaAct - SlrDiaAnt) × (w_DA + w_DD))) × Factor", ""},
    {"DS", TipoRtr::DS, N_("the raise of the daily salary over all days"),
     "(SlrDiaAct - SlrDiaAnt) × (w_DA + w_DD) × Factor", ""},
    {"DD", TipoRtr::DD, N_("the raise of the daily salary over the days before the change"),
     "(SlrDiaAct - SlrDiaAnt) × w_DA × Factor", ""},
    {"DF", TipoRtr::DF, N_("as V"), "(w_DA × SlrDiaAnt + w_DD × SlrDiaAct) × Factor", ""},
    {"HE", TipoRtr::HE, N_("what was paid, by the factor over ten"), "VlrPgdCpt × Factor / 10", ""},
    {"PV", TipoRtr::PV, N_("what was paid, raised in the proportion of the new daily salary to the old"),
     "SlrDiaAct × VlrPgdCpt / SlrDiaAnt × Factor", ""},
    {"BV", TipoRtr::BV, N_("what was paid per day paid over the days from the change, raised as PV"),
     "SlrDiaAct × VlrPgdCpt / SlrDiaAnt × Factor", "VlrPago / (HrsPago / Hrs_Dia) × w_DD × Factor"},
    {"CW", TipoRtr::CW, N_("the raise of the daily salary over the days from the change"),
     "(SlrDiaAct - SlrDiaAnt) × w_DD × Factor", ""},
    {"VD", TipoRtr::VD, N_("the raise of the hourly salary over the hours paid"), "(SlrAct - SlrAnt) × HorPgdCpt × Factor",
     ""},
    {"PTUD", TipoRtr::PTUD, N_("the hours worked valued period by period at the salary in force, less what was paid"),
     "VALORLIQ", ""},
    {"FLEX", TipoRtr::FLEX, N_("a value no step of the run assigns"), "VALORFLEX", ""},
    {"PP", TipoRtr::PP, N_("the days from the change at the new daily salary, against what was paid per day paid"),
     "w_DD × SlrDiaAct", "VlrPago / (HrsPago / Hrs_Dia) × w_DD × Factor"},
};

// Kept outside kTipos so that its empty code is never compared with a typed text. TipoDeTexto and
// FilaDe reach this case only after every row has failed to match.
constexpr Fila kOtro{"", TipoRtr::Otro, N_("any other code: the days paid at the new daily salary"),
                     "HorPgdCpt / Hrs_Dia × SlrDiaAct × Factor", ""};

// Searches by the tipo column instead of indexing with the enum value, so the rows need not follow
// the order of TipoRtr.
const Fila& FilaDe(TipoRtr tipo) {
    for (const Fila& f : kTipos)
        if (f.tipo == tipo) return f;
    // Taken for Otro itself and for a TipoRtr added to the enum without a row, which would then
    // show the texts of "any other".
    return kOtro;
}

}  // namespace

// The text is clipped and upper-cased but the row's code is compared as it stands, so a code in
// the table must be upper case without trailing blanks. "vn " becomes "VN" and gives TipoRtr::VN;
// "V" does not match "VN", since whole codes are compared.
TipoRtr TipoDeTexto(std::string_view text) {
    const std::string code = ClipUpper(text);
    for (const Fila& f : kTipos)
        if (code == f.code) return f.tipo;
    // A blank text ends here too, as no row of kTipos has an empty code.
    return TipoRtr::Otro;
}

std::vector<TipoRtr> TodosLosTipos() {
    std::vector<TipoRtr> all;
    for (const Fila& f : kTipos) all.push_back(f.tipo);
    // Otro has no row in kTipos, so the loop cannot supply it.
    all.push_back(kOtro.tipo);
    return all;
}

// Gives back a code that TipoDeTexto maps to the same type; for Otro the empty code does so
// through the fallback.
std::string_view CodigoDeTipo(TipoRtr tipo) { return FilaDe(tipo).code; }
std::string_view DescripcionDeTipo(TipoRtr tipo) { return FilaDe(tipo).words; }
std::string_view FormulaDeTipo(TipoRtr tipo) { return FilaDe(tipo).formula; }
// Empty unless the row values the payment again, as VN, VH, BV and PP do.
std::string_view FormulaDelPagado(TipoRtr tipo) { return FilaDe(tipo).paidFormula; }

}  // namespace frtgn
