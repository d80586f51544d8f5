// Record buffers of the payroll tables. Each struct holds one row of its
// table with the column names as field names; texts are kept padded to their
// width, as a record buffer holds them, dates are day numbers and times
// hundredths of a second. `fields()` maps columns to members so the data
// library can fill a buffer from any statement's row by column name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "external/backend.h"

namespace frtgn {

template <class R>
struct FieldRef {
    const char* name;
    ColumnKind kind;
    int width;
    std::string R::*text = nullptr;
    double R::*real = nullptr;
    int32_t R::*integer = nullptr;  // integers, dates and times
};

#define FRTGN_TEXT(R, F, W) FieldRef<R>{#F, ColumnKind::Text, W, &R::F, nullptr, nullptr}
#define FRTGN_REAL(R, F) FieldRef<R>{#F, ColumnKind::Real, 0, nullptr, &R::F, nullptr}
#define FRTGN_INT(R, F) FieldRef<R>{#F, ColumnKind::Integer, 0, nullptr, nullptr, &R::F}
#define FRTGN_DATE(R, F) FieldRef<R>{#F, ColumnKind::Date, 0, nullptr, nullptr, &R::F}
#define FRTGN_TIME(R, F) FieldRef<R>{#F, ColumnKind::Time, 0, nullptr, nullptr, &R::F}

struct EmpRecord {
    static constexpr const char* TABLE = "EMP";
    std::string EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE;
    int32_t F_ULT_SALAR = 0, F_ANTIGUEDAD = 0;
    std::string CENTRO_COSTO, SUCURSAL, DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ZONA;
    static const std::vector<FieldRef<EmpRecord>>& fields();
};

struct HslRecord {
    static constexpr const char* TABLE = "HSL";
    std::string EMPLEADO;
    int32_t F_AUMENTO = 0;
    double SALARIO = 0;
    std::string TPSALARIO, CNSEMD, CNSEMPB;
    static const std::vector<FieldRef<HslRecord>>& fields();
};

struct CptRecord {
    static constexpr const char* TABLE = "CPT";
    std::string CONCEPTO, DESCRIPCION;
    double FCTBSC = 0;
    static const std::vector<FieldRef<CptRecord>>& fields();
};

struct CadRecord {
    static constexpr const char* TABLE = "CAD";
    std::string AGRUPACION, CONCEPTO;
    static const std::vector<FieldRef<CadRecord>>& fields();
};

struct TnmRecord {
    static constexpr const char* TABLE = "TNM";
    std::string TIPO_NOM, DESCRIPCION;
    double HRS_DIA = 0, DIAS_P = 0, HORS_POR_MES = 0;
    static const std::vector<FieldRef<TnmRecord>>& fields();
};

struct NomRecord {
    static constexpr const char* TABLE = "NOM";
    std::string NOMINA, DESCRIPCION;
    static const std::vector<FieldRef<NomRecord>>& fields();
};

struct CprRecord {
    static constexpr const char* TABLE = "CPR";
    std::string TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO;
    int32_t F_INICIAL = 0, F_FINAL = 0;
    std::string TIPO_PERIODO;
    static const std::vector<FieldRef<CprRecord>>& fields();
};

struct PrtRecord {
    static constexpr const char* TABLE = "PRT";
    std::string PROCESO, DESCRIPCION, AGRUP_OCUP, VALOR_OCUP, AGRUP_CPT, CPT_RET, NOMINA, ANO_INI, MES_INI,
        PER_INI, ANO_FIN, MES_FIN, PER_FIN, ORIGEN;
    static const std::vector<FieldRef<PrtRecord>>& fields();
};

struct OgrRecord {
    static constexpr const char* TABLE = "OGR";
    std::string AGRUPACION, DATO, OFICIO, EMPLEADO;
    static const std::vector<FieldRef<OgrRecord>>& fields();
};

struct HcpRecord {
    static constexpr const char* TABLE = "HCP";
    std::string HORARIO, CLASE_DIA, CONCEPTO;
    double HORAS = 0;
    std::string HOR_VLR;
    int32_t H_INI = 0, H_FIN = 0;
    std::string POLITICA;
    double DCTO_ALIM = 0;
    int32_t PRIORIDAD = 0;
    std::string GRUPOCPTOS, NONEGOCIABLE, RESPETAHINI, RESPETAHFIN, SUMAORDINARIO;
    int32_t CNS = 0;
    static const std::vector<FieldRef<HcpRecord>>& fields();
};

struct EmpmRecord {
    static constexpr const char* TABLE = "EMPM";
    std::string CNSEMPH, EMPLEADO, ASIGNATRURA;
    double VALOR = 0;
    std::string MARCA;
    static const std::vector<FieldRef<EmpmRecord>>& fields();
};

struct EmpcRecord {
    static constexpr const char* TABLE = "EMPC";
    std::string CNSEMPB, EMPLEADO, CONCEPTO;
    double VALOR = 0;
    static const std::vector<FieldRef<EmpcRecord>>& fields();
};

// Buffer only: the subject link and employee of a subject salary.
struct EmphRecord {
    std::string CNSEMPH, EMPLEADO;
};

struct PtudRecord {
    static constexpr const char* TABLE = "PTUD";
    std::string EMPLEADO, ESTADO;
    int32_t HORA_ENTRADA = 0, FCH_PRG = 0, F_INICIO = 0, H_INICIO = 0, F_FIN = 0, H_FIN = 0;
    std::string MANUAL;
    static const std::vector<FieldRef<PtudRecord>>& fields();
};

struct PtlqRecord {
    static constexpr const char* TABLE = "PTLQ";
    std::string ANO, MES, PERIODO, EMPLEADO;
    int32_t F_NOVEDAD = 0;
    std::string CONCEPTO;
    double HORAS_AUT = 0;
    std::string HORARIO, CLASE_DIA, MARCA;
    static const std::vector<FieldRef<PtlqRecord>>& fields();
};

struct VacRecord {
    static constexpr const char* TABLE = "VAC";
    std::string EMPLEADO, ESTADO, ANO;
    int32_t F_SAL_R = 0, F_REG_R = 0;
    static const std::vector<FieldRef<VacRecord>>& fields();
};

struct HvaRecord {
    static constexpr const char* TABLE = "HVA";
    std::string EMPLEADO, ANO;
    int32_t F_SAL_R = 0, F_REG_R = 0;
    static const std::vector<FieldRef<HvaRecord>>& fields();
};

struct EmrRecord {
    static constexpr const char* TABLE = "EMR";
    std::string EMPLEADO;
    int32_t F_ANTIGUEDAD = 0, F_RETIRO = 0;
    static const std::vector<FieldRef<EmrRecord>>& fields();
};

struct VldRecord {
    static constexpr const char* TABLE = "VLD";
    std::string INCLUYE_DIA;
    static const std::vector<FieldRef<VldRecord>>& fields();
};

struct TagRecord {
    static constexpr const char* TABLE = "TAG";
    std::string TABLA, TIPO_CTL;
    double DESDE = 0, HASTA = 0, PORCENTAJE = 0;
    static const std::vector<FieldRef<TagRecord>>& fields();
};

struct NvnRecord {
    static constexpr const char* TABLE = "NVN";
    double CONSECUTIVO = 0;
    std::string TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, ORIGEN, EMPLEADO, CENTRO_COSTO, SUCURSAL, CONCEPTO;
    int32_t F_FINAL = 0, F_INICIAL = 0;
    std::string TIPO_PERIODO;
    double HORAS = 0, VALOR = 0;
    std::string OPERACION, DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ANO_ACU, MES_ACU, PER_ACU, ZONA;
    static const std::vector<FieldRef<NvnRecord>>& fields();
};

// The system-variables buffer; nothing in the procedure fills it.
struct VsyRecord {
    std::string CONCEPTO;
};

}  // namespace frtgn
