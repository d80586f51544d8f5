// (being written)
#include "run/frtgn_run.h"
namespace frtgn {
void FrtgnRun::ProcesarEmpleado() {}
void FrtgnRun::ActualizarProgreso() {}
void FrtgnRun::ProcesarConcepto() {}
void FrtgnRun::BuscarSlr() {}
bool FrtgnRun::TipoDeCalculo() { return false; }
void FrtgnRun::GenerarNVN() {}
void FrtgnRun::EscribirEncabezado() {}
void FrtgnRun::EscribirLinea() {}
void FrtgnRun::ImprimirDetalle() {}
}  // namespace frtgn
