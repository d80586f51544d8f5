// Column maps of the record buffers: name, kind and width of every field.
#include "external/records.h"

namespace frtgn {

#define R EmpRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_TEXT(R, TIPO_NOM, 4), FRTGN_TEXT(R, CLASE_NOM, 4),
        FRTGN_TEXT(R, ESTADO, 1), FRTGN_TEXT(R, APELLIDO, 30), FRTGN_TEXT(R, NOMBRE, 30),
        FRTGN_DATE(R, F_ULT_SALAR), FRTGN_DATE(R, F_ANTIGUEDAD), FRTGN_TEXT(R, CENTRO_COSTO, 20),
        FRTGN_TEXT(R, SUCURSAL, 20), FRTGN_TEXT(R, DEPARTAMENTO, 20), FRTGN_TEXT(R, CARGO, 20),
        FRTGN_TEXT(R, PROYECTO, 20), FRTGN_TEXT(R, AREA, 20), FRTGN_TEXT(R, CIUDAD, 20), FRTGN_TEXT(R, ZONA, 20)};
    return f;
}
#undef R
#define R HslRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_DATE(R, F_AUMENTO),
                                               FRTGN_REAL(R, SALARIO),      FRTGN_TEXT(R, TPSALARIO, 1),
                                               FRTGN_TEXT(R, CNSEMD, 12),   FRTGN_TEXT(R, CNSEMPB, 12)};
    return f;
}
#undef R
#define R CptRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, CONCEPTO, 4), FRTGN_TEXT(R, DESCRIPCION, 30),
                                               FRTGN_REAL(R, FCTBSC)};
    return f;
}
#undef R
#define R CadRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, AGRUPACION, 4), FRTGN_TEXT(R, CONCEPTO, 4)};
    return f;
}
#undef R
#define R TnmRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, TIPO_NOM, 4), FRTGN_TEXT(R, DESCRIPCION, 30),
                                               FRTGN_REAL(R, HRS_DIA), FRTGN_REAL(R, DIAS_P),
                                               FRTGN_REAL(R, HORS_POR_MES)};
    return f;
}
#undef R
#define R NomRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, NOMINA, 8), FRTGN_TEXT(R, DESCRIPCION, 30)};
    return f;
}
#undef R
#define R CprRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, TIPO_NOM, 4), FRTGN_TEXT(R, CLASE_NOM, 4), FRTGN_TEXT(R, ANO, 4),
        FRTGN_TEXT(R, MES, 2),      FRTGN_TEXT(R, PERIODO, 2),   FRTGN_DATE(R, F_INICIAL),
        FRTGN_DATE(R, F_FINAL),     FRTGN_TEXT(R, TIPO_PERIODO, 2)};
    return f;
}
#undef R
#define R PrtRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, PROCESO, 4),   FRTGN_TEXT(R, DESCRIPCION, 60), FRTGN_TEXT(R, AGRUP_OCUP, 10),
        FRTGN_TEXT(R, VALOR_OCUP, 20), FRTGN_TEXT(R, AGRUP_CPT, 4),  FRTGN_TEXT(R, CPT_RET, 4),
        FRTGN_TEXT(R, NOMINA, 8),    FRTGN_TEXT(R, ANO_INI, 4),      FRTGN_TEXT(R, MES_INI, 2),
        FRTGN_TEXT(R, PER_INI, 2),   FRTGN_TEXT(R, ANO_FIN, 4),      FRTGN_TEXT(R, MES_FIN, 2),
        FRTGN_TEXT(R, PER_FIN, 2),   FRTGN_TEXT(R, ORIGEN, 2)};
    return f;
}
#undef R
#define R OgrRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, AGRUPACION, 10), FRTGN_TEXT(R, DATO, 20),
                                               FRTGN_TEXT(R, OFICIO, 10), FRTGN_TEXT(R, EMPLEADO, 20)};
    return f;
}
#undef R
#define R HcpRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, HORARIO, 4),       FRTGN_TEXT(R, CLASE_DIA, 1),    FRTGN_TEXT(R, CONCEPTO, 4),
        FRTGN_REAL(R, HORAS),            FRTGN_TEXT(R, HOR_VLR, 1),      FRTGN_TIME(R, H_INI),
        FRTGN_TIME(R, H_FIN),            FRTGN_TEXT(R, POLITICA, 8),     FRTGN_REAL(R, DCTO_ALIM),
        FRTGN_INT(R, PRIORIDAD),         FRTGN_TEXT(R, GRUPOCPTOS, 10),  FRTGN_TEXT(R, NONEGOCIABLE, 1),
        FRTGN_TEXT(R, RESPETAHINI, 1),   FRTGN_TEXT(R, RESPETAHFIN, 1),  FRTGN_TEXT(R, SUMAORDINARIO, 1),
        FRTGN_INT(R, CNS)};
    return f;
}
#undef R
#define R EmpmRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, CNSEMPH, 40), FRTGN_TEXT(R, EMPLEADO, 20),
                                               FRTGN_TEXT(R, ASIGNATRURA, 4), FRTGN_REAL(R, VALOR),
                                               FRTGN_TEXT(R, MARCA, 1)};
    return f;
}
#undef R
#define R EmpcRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, CNSEMPB, 12), FRTGN_TEXT(R, EMPLEADO, 20),
                                               FRTGN_TEXT(R, CONCEPTO, 4), FRTGN_REAL(R, VALOR)};
    return f;
}
#undef R
#define R PtudRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_TEXT(R, ESTADO, 1), FRTGN_TIME(R, HORA_ENTRADA),
        FRTGN_DATE(R, FCH_PRG),      FRTGN_DATE(R, F_INICIO),  FRTGN_TIME(R, H_INICIO),
        FRTGN_DATE(R, F_FIN),        FRTGN_TIME(R, H_FIN),     FRTGN_TEXT(R, MANUAL, 1)};
    return f;
}
#undef R
#define R PtlqRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_TEXT(R, ANO, 4),      FRTGN_TEXT(R, MES, 2),      FRTGN_TEXT(R, PERIODO, 2),
        FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_DATE(R, F_NOVEDAD), FRTGN_TEXT(R, CONCEPTO, 4),
        FRTGN_REAL(R, HORAS_AUT),   FRTGN_TEXT(R, HORARIO, 4),  FRTGN_TEXT(R, CLASE_DIA, 1),
        FRTGN_TEXT(R, MARCA, 1)};
    return f;
}
#undef R
#define R VacRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_TEXT(R, ESTADO, 1),
                                               FRTGN_TEXT(R, ANO, 4), FRTGN_DATE(R, F_SAL_R),
                                               FRTGN_DATE(R, F_REG_R)};
    return f;
}
#undef R
#define R HvaRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_TEXT(R, ANO, 4),
                                               FRTGN_DATE(R, F_SAL_R), FRTGN_DATE(R, F_REG_R)};
    return f;
}
#undef R
#define R EmrRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, EMPLEADO, 20), FRTGN_DATE(R, F_ANTIGUEDAD),
                                               FRTGN_DATE(R, F_RETIRO)};
    return f;
}
#undef R
#define R VldRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, INCLUYE_DIA, 1)};
    return f;
}
#undef R
#define R TagRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {FRTGN_TEXT(R, TABLA, 4), FRTGN_TEXT(R, TIPO_CTL, 4),
                                               FRTGN_REAL(R, DESDE), FRTGN_REAL(R, HASTA),
                                               FRTGN_REAL(R, PORCENTAJE)};
    return f;
}
#undef R
#define R NvnRecord
const std::vector<FieldRef<R>>& R::fields() {
    static const std::vector<FieldRef<R>> f = {
        FRTGN_REAL(R, CONSECUTIVO),     FRTGN_TEXT(R, TIPO_NOM, 4),     FRTGN_TEXT(R, CLASE_NOM, 4),
        FRTGN_TEXT(R, ANO, 4),          FRTGN_TEXT(R, MES, 2),          FRTGN_TEXT(R, PERIODO, 2),
        FRTGN_TEXT(R, ORIGEN, 2),       FRTGN_TEXT(R, EMPLEADO, 20),    FRTGN_TEXT(R, CENTRO_COSTO, 20),
        FRTGN_TEXT(R, SUCURSAL, 20),    FRTGN_TEXT(R, CONCEPTO, 4),     FRTGN_DATE(R, F_FINAL),
        FRTGN_DATE(R, F_INICIAL),       FRTGN_TEXT(R, TIPO_PERIODO, 2), FRTGN_REAL(R, HORAS),
        FRTGN_REAL(R, VALOR),           FRTGN_TEXT(R, OPERACION, 1),    FRTGN_TEXT(R, DEPARTAMENTO, 20),
        FRTGN_TEXT(R, CARGO, 20),       FRTGN_TEXT(R, PROYECTO, 20),    FRTGN_TEXT(R, AREA, 20),
        FRTGN_TEXT(R, CIUDAD, 20),      FRTGN_TEXT(R, ANO_ACU, 4),      FRTGN_TEXT(R, MES_ACU, 2),
        FRTGN_TEXT(R, PER_ACU, 2),      FRTGN_TEXT(R, ZONA, 20)};
    return f;
}
#undef R

}  // namespace frtgn
