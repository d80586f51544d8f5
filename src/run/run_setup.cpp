// Run parameters and period set-up: the run parameters, the concept list
// and liquidation mode decided by the process record, the retroactive range
// and the payroll period that pays the novelties.
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

// Reads the run's parameters and prepares what the employee loop relies on: the concept list, the
// payroll type and the date ranges. FRTGN calls the initial parameters first, because IniciarENV
// already traces by prm.Debug, and reads the final ones only once the concept list is known not to
// be empty. A failed set-up records its reason in cancelled and leaves through Salir, which
// throws.
void FrtgnRun::LeerParametrosIniciales() {
    prm.Debug = SwitchOf(lib.LEERVSV("Frt:Debug", "Ver Generacion Global de Rectroactivo", "Numerica", "0"));
    // A negative override means none was given; 0 switches tracing off even where the parameter
    // turns it on.
    if (host.debugOverride >= 0) prm.Debug = static_cast<uint8_t>(host.debugOverride);
    prm.GenPTUD_D =
        Pad(lib.LEERVSV("Tovu:GenPTUD_D", "Generar horas del PTUD para Salario Tipo Dias", "Numerica", "N"), 4);
    prm.HorasMinutos = Pad(
        lib.LEERVSV("tovu:HorasMinutos", "Mostrar las Horas Totales en horas y Minutos S/N", "Alfanumerica", "N"), 4);
}

void FrtgnRun::LeerParametrosFinales() {
    // Above 0, BuscarSlr may match this exact raise date; otherwise it tests the period range.
    prm.Fecha = DateOf(lib.LEERVSV("Frt:Fecha", "Fecha de Ultimo Salario para Retroactivo", "Fecha", "0"));
    prm.IncRet = Pad(lib.LEERVSV("Frt:IncRet", "Incluir Empleados Retirados para Retroactivo", "Alfanumerica", "N"), 1);
    prm.SinFAum =
        Pad(lib.LEERVSV("Frt:SinFAum", "No manejar Fecha de Aumento para Retroactivo", "Alfanumerica", "N"), 1);
    frt.REVSALPOST = Pad(lib.LEERVSV("Frt:RevSalPost", "Revisa Salirio Posterior", "Alfanumerica", "N"), 4);
}

void FrtgnRun::IniciarENV() {
    const PrtRecord& prt = db.PRT.rec;
    // Stays 0 when neither a concept nor a group is given; the list is then empty and FRTGN
    // cancels the run after this routine.
    loc.TIPOLIQ = 0;
    log.Trace(log.RunDebug(), " IniciarENV PRT:Cpt_Ret ", prt.CPT_RET, " PRT:Agrup_CPT ", prt.AGRUP_CPT,
              " PRT:PROCESO ", prt.PROCESO);
    if (!IsBlank(prt.CPT_RET)) {
        db.CPT.Clear();
        db.CPT.rec.CONCEPTO = Pad(prt.CPT_RET, 4);
        // The concept must exist even when a group is also given and carga_agr loads the list.
        if (!db.CPT.GetByKey()) {
            log.Write("Concepto no Definido ", ClippedText{prt.CPT_RET});
            cancelled = StartCancel::ConceptNotDefined;
            Salir();
        }
        if (!IsBlank(prt.AGRUP_CPT)) {
            selection.carga_agr();
            loc.TIPOLIQ = 1;
        } else {
            // The list's single line takes its description and factor from the CPT record just
            // read.
            RtrLine line;
            line.CONCEPTO = Pad(prt.CPT_RET, 4);
            line.DESCRIPCION = db.CPT.rec.DESCRIPCION;
            line.FCTBSC = db.CPT.rec.FCTBSC;
            RTR.push_back(line);
            loc.TIPOLIQ = 2;
        }
    } else if (!IsBlank(prt.AGRUP_CPT)) {
        selection.carga_agr();
        loc.TIPOLIQ = 3;
    }

    db.TNM.Clear();
    db.TNM.rec.TIPO_NOM = Pad(db.GLO.TIPO_NOM, 4);
    // The record found here stays in use: BuscarSlr divides salaries by its days and hours.
    if (!db.TNM.GetByKey()) {
        log.Write(" Tipo de Nomina no Definido Envio Generado ", db.GLO.TIPO_NOM);
        cancelled = StartCancel::PayrollTypeNotDefined;
        Salir();
    }

    auto readPeriod = [&](const std::string& ano, const std::string& mes, const std::string& per) {
        db.CPR.Clear();
        db.CPR.rec.TIPO_NOM = Pad(db.GLO.TIPO_NOM, 4);
        db.CPR.rec.CLASE_NOM = Pad(db.GLO.CLASE_NOM, 4);
        db.CPR.rec.ANO = Pad(ano, 4);
        db.CPR.rec.MES = Pad(mes, 2);
        db.CPR.rec.PERIODO = Pad(per, 2);
        // Clearing after a failed read keeps the key fields and any leftover values from passing
        // for a period's dates.
        if (!db.CPR.GetByKey()) db.CPR.Clear();
    };
    // All three reads share the CPR record, so its dates are copied out before the next one. The
    // range runs from the first day of the initial period to the last day of the final one:
    // January to March gives 1 January to 31 March.
    readPeriod(prt.ANO_INI, prt.MES_INI, prt.PER_INI);
    rpt.FCHINI = db.CPR.rec.F_INICIAL;
    log.Trace(log.RunDebug(), " Rpt:FchIni ", Dots(rpt.FCHINI));
    readPeriod(prt.ANO_FIN, prt.MES_FIN, prt.PER_FIN);
    rpt.FCHFNL = db.CPR.rec.F_FINAL;
    log.Trace(log.RunDebug(), " Rpt:FchIni ", Dots(rpt.FCHINI), " Rpt:FchFnl ", Dots(rpt.FCHFNL), " loc:tpfil ",
              ClippedText{loc.TPFIL}, " PRT:Nomina ", ClippedText{prt.NOMINA});
    // This last read is the period of the run itself, separate from the retroactive range, and it
    // leaves CPR on that period.
    readPeriod(db.GLO.ANO, db.GLO.MES, db.GLO.PRD);
    rpt.DIAINI = db.CPR.rec.F_INICIAL;
    rpt.DIAFIN = db.CPR.rec.F_FINAL;
    w.NroNovedad = host.firstNovelty;
    log.Trace(log.RunDebug(), " Rpt:DiaIni ", Dots(rpt.DIAINI), " Rpt:DiaFin ", Dots(rpt.DIAFIN));
}

}  // namespace frtgn
