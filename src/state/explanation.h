// What a run tells of the calculation of one employee, for a person to read
// (frtgn explain): whether the employee was selected and why not, then per
// concept the figures its calculation type used, the adjustments after the
// formula and the novelties written, or why none was. Retro and selection
// fill these records only for the employee the host names
// (RunHost::explained) and hand them to the host as they are complete; the
// host lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/calculation_type.h"

namespace frtgn {

// How the employee fared in the selection.
struct EmployeeExplanation {
    std::string employee;    // code, clipped
    std::string name;        // "surname name"
    bool found = false;      // the employee exists
    bool processed = false;  // reached the concepts
    // Why the selection passed the employee by (any that apply).
    bool retired = false;  // EMP.ESTADO not blank and "Frt:IncRet" not "S"
    bool otherPayroll = false;
    bool notInGrouping = false;
    bool noRaiseInRange = false;  // selected, but its last raise does not count
    std::string estado, payroll, processPayroll, grouping, groupingValue;
    // The salary search and its rule.
    std::string sinFAum;                  // "Frt:SinFAum"
    int32_t fecha = 0;                    // "Frt:Fecha"
    int32_t lastRaise = 0;                // EMP.F_ULT_SALAR
    int32_t rangeFrom = 0, rangeTo = 0;   // the retroactive range
    int32_t payFrom = 0, payTo = 0;       // the paying period
    double slrHorAnt = 0, slrHorAct = 0;  // hourly salary before and from the raise
};

// What became of a concept line.
enum class ConceptOutcome {
    Written,            // novelties written (see `novelties`)
    NotPaid,            // "Frt:Npag" is "S"
    OutOfRange,         // a parameter out of range (`reason`)
    NoAverageGrouping,  // "Frt:promedio" "S" without "Frt:Agrpromedio"
    NoPayment,          // the type values what was paid, and nothing was
    NoOldSalary,        // PV, BV: no salary before the raise
    NoHoursPaid,        // BV: no hours paid
    NothingOwed,        // the total does not exceed what was paid
    NoNoveltyConcept,   // the process names neither a concept nor a grouping
};

// What became of one novelty of a concept line.
enum class NoveltyOutcome { Written, NoValue, AlreadyPaid, Refused };

struct NoveltyExplanation {
    int32_t consecutivo = 0;
    std::string concepto, operacion;     // NVN.CONCEPTO, NVN.OPERACION
    std::string anoAcu, mesAcu, perAcu;  // the accumulator period (operation 5)
    double horas = 0, valor = 0;
    NoveltyOutcome outcome = NoveltyOutcome::Written;
};

struct ConceptExplanation {
    std::string employee, conceptCode, description;
    std::string tpRtr;  // "Frt:TpRtr" as typed
    TipoRtr tipo = TipoRtr::Otro;
    ConceptOutcome outcome = ConceptOutcome::Written;
    std::string reason;  // the parameter out of range
    // days: the window, the change date, the days on each side
    bool measured = false;      // the days were counted
    bool commercial = false;    // "Frt:TipCld" "C": 30-day months
    bool vacationDays = false;  // the type counts the employee's vacation
    bool vacationFound = false;
    int32_t windowFrom = 0, windowTo = 0, change = 0, februaryDays = 0;
    double w_DA = 0, w_DD = 0;
    // salaries; where they came from when not from the salary history alone
    std::string salarySource;
    double slrHorAnt = 0, slrHorAct = 0, promedio = 0, hrsDia = 0;
    double slrDiaAnt = 0, slrDiaAct = 0, slrAnt = 0, slrAct = 0;
    // what was paid before, and where it came from
    std::string agrPago, agrHrsPago;
    int32_t payFrom = 0, payTo = 0;
    double hrsPago = 0, vlrPago = 0;
    // factors
    double factor = 0, factorPgd = 0, factDiasPag = 0, factDiasPer = 0, factDias = 1;
    // figures of single types
    double porcentaje = 0, fctInt = 0;  // T, TN
    int32_t years = 0;
    std::string agrOBase;  // VU: the other base
    double valorAntes = 0, valorDespues = 0, valorObase = 0;
    double valorLiq = 0, totHrsRet = 0;  // PTUD
    // the line after the formula
    double horAntCpt = 0, horActCpt = 0, horPgdCpt = 0, vlrPgdCpt = 0;
    double total = 0;       // the formula's value
    double vlrTtlCpt = 0;   // rounded to units
    double difference = 0;  // VlrTtlCpt - VlrPgdCpt
    double vlrRetCpt = 0;   // after the day factor
    double hrsRetCpt = 0;   // the novelty's hours
    bool valued = false;    // the formula was applied
    bool finished = false;  // the final values were taken
    std::vector<NoveltyExplanation> novelties;
};

}  // namespace frtgn
