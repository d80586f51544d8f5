// The table list of the payroll database: names, kinds and widths as the
// procedure reads and writes them.
#include "external/schema.h"

#include <algorithm>

namespace frtgn {
namespace {

// Builds the fixed list of payroll tables on first use and hands it out by reference or by name.
// One-letter helpers make the column entries, build() joins them with keys and indexes, and
// schemaTables() keeps the result for the life of the program. findTable() searches that same
// list, and the SQLite backend walks it in createSchema() to write its CREATE statements, so a
// change here alters what a new database looks like.
ColumnDef T(const char* n, int w) { return {n, ColumnKind::Text, w, true}; }
// Width counts for text alone, so the other kinds pass 0; the last member is likewise true for
// text and false for them.
ColumnDef R(const char* n) { return {n, ColumnKind::Real, 0, false}; }
ColumnDef I(const char* n) { return {n, ColumnKind::Integer, 0, false}; }
ColumnDef D(const char* n) { return {n, ColumnKind::Date, 0, false}; }
ColumnDef H(const char* n) { return {n, ColumnKind::Time, 0, false}; }

// An entry gives the table name, its columns, the primary key columns and the indexes, in that
// order; an optional last true marks a table whose ID the database assigns.
std::vector<TableDef> build() {
    std::vector<TableDef> t;
    t.push_back({"EMP",
                 {T("EMPLEADO", 20), T("TIPO_NOM", 4), T("CLASE_NOM", 4), T("ESTADO", 1), T("APELLIDO", 30),
                  T("NOMBRE", 30), D("F_ULT_SALAR"), D("F_ANTIGUEDAD"), T("CENTRO_COSTO", 20), T("SUCURSAL", 20),
                  T("DEPARTAMENTO", 20), T("CARGO", 20), T("PROYECTO", 20), T("AREA", 20), T("CIUDAD", 20),
                  T("ZONA", 20)},
                 {"EMPLEADO"},
                 {{"EMP_APELLIDO", {"APELLIDO"}}}});
    // No primary key, so one EMPLEADO may have many rows. F_AUMENTO comes second in the index,
    // which gives one employee's rows in date order because dates are stored as yyyymmdd.
    t.push_back({"HSL",
                 {T("EMPLEADO", 20), D("F_AUMENTO"), R("SALARIO"), T("TPSALARIO", 1), T("CNSEMD", 12),
                  T("CNSEMPB", 12)},
                 {},
                 {{"HSL_EMPLEADO", {"EMPLEADO", "F_AUMENTO"}}}});
    t.push_back({"CPT", {T("CONCEPTO", 4), T("DESCRIPCION", 30), R("FCTBSC")}, {"CONCEPTO"}, {}});
    t.push_back({"CAD", {T("AGRUPACION", 4), T("CONCEPTO", 4)}, {"AGRUPACION", "CONCEPTO"}, {}});
    t.push_back({"TNM", {T("TIPO_NOM", 4), T("DESCRIPCION", 30), R("HRS_DIA"), R("DIAS_P"), R("HORS_POR_MES")},
                 {"TIPO_NOM"}, {}});
    t.push_back({"NOM", {T("NOMINA", 8), T("DESCRIPCION", 30)}, {"NOMINA"}, {}});
    // ANO, MES and PERIODO are text, so the key compares characters: '3' and '03' would be two
    // different months.
    t.push_back({"CPR",
                 {T("TIPO_NOM", 4), T("CLASE_NOM", 4), T("ANO", 4), T("MES", 2), T("PERIODO", 2), D("F_INICIAL"),
                  D("F_FINAL"), T("TIPO_PERIODO", 2)},
                 {"TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO"},
                 {}});
    t.push_back({"PRT",
                 {T("PROCESO", 4), T("DESCRIPCION", 60), T("AGRUP_OCUP", 10), T("VALOR_OCUP", 20),
                  T("AGRUP_CPT", 4), T("CPT_RET", 4), T("NOMINA", 8), T("ANO_INI", 4), T("MES_INI", 2),
                  T("PER_INI", 2), T("ANO_FIN", 4), T("MES_FIN", 2), T("PER_FIN", 2), T("ORIGEN", 2)},
                 {"PROCESO"},
                 {}});
    t.push_back({"OGR", {T("AGRUPACION", 10), T("DATO", 20), T("OFICIO", 10), T("EMPLEADO", 20)}, {},
                 {{"OGR_AGRUPACION", {"AGRUPACION", "DATO"}}}});
    t.push_back({"HCP",
                 {T("HORARIO", 4), T("CLASE_DIA", 1), T("CONCEPTO", 4), R("HORAS"), T("HOR_VLR", 1), H("H_INI"),
                  H("H_FIN"), T("POLITICA", 8), R("DCTO_ALIM"), I("PRIORIDAD"), T("GRUPOCPTOS", 10),
                  T("NONEGOCIABLE", 1), T("RESPETAHINI", 1), T("RESPETAHFIN", 1), T("SUMAORDINARIO", 1), I("CNS")},
                 {},
                 {{"HCP_GRUPOCPTOS", {"GRUPOCPTOS"}}}});
    t.push_back({"EMPM", {T("CNSEMPH", 40), T("EMPLEADO", 20), T("ASIGNATRURA", 4), R("VALOR"), T("MARCA", 1)}, {},
                 {{"EMPM_CNSEMPH", {"CNSEMPH", "EMPLEADO"}}}});
    t.push_back({"EMPC", {T("CNSEMPB", 12), T("EMPLEADO", 20), T("CONCEPTO", 4), R("VALOR")}, {},
                 {{"EMPC_CNSEMPB", {"CNSEMPB", "EMPLEADO"}}}});
    t.push_back({"PTUD",
                 {T("EMPLEADO", 20), T("ESTADO", 1), H("HORA_ENTRADA"), D("FCH_PRG"), D("F_INICIO"), H("H_INICIO"),
                  D("F_FIN"), H("H_FIN"), T("MANUAL", 1)},
                 {},
                 {{"PTUD_EMPLEADO", {"EMPLEADO", "FCH_PRG"}}}});
    // The index starts with EMPLEADO, so it serves statements that name the employee, with or
    // without the period, and is of little help to those that give the period alone.
    t.push_back({"PTLQ",
                 {T("ANO", 4), T("MES", 2), T("PERIODO", 2), T("EMPLEADO", 20), D("F_NOVEDAD"), T("CONCEPTO", 4),
                  R("HORAS_AUT"), T("HORARIO", 4), T("CLASE_DIA", 1), T("MARCA", 1)},
                 {},
                 {{"PTLQ_EMPLEADO", {"EMPLEADO", "ANO", "MES", "PERIODO"}}}});
    t.push_back({"VAC", {T("EMPLEADO", 20), T("ESTADO", 1), T("ANO", 4), D("F_SAL_R"), D("F_REG_R")}, {},
                 {{"VAC_EMPLEADO", {"EMPLEADO"}}}});
    t.push_back({"HVA", {T("EMPLEADO", 20), T("ANO", 4), D("F_SAL_R"), D("F_REG_R")}, {},
                 {{"HVA_EMPLEADO", {"EMPLEADO"}}}});
    t.push_back({"EMR", {T("EMPLEADO", 20), D("F_ANTIGUEDAD"), D("F_RETIRO")}, {},
                 {{"EMR_EMPLEADO", {"EMPLEADO", "F_ANTIGUEDAD"}}}});
    t.push_back({"VLD", {T("INCLUYE_DIA", 1)}, {}, {}});
    t.push_back({"TAG", {T("TABLA", 4), T("TIPO_CTL", 4), R("DESDE"), R("HASTA"), R("PORCENTAJE")}, {},
                 {{"TAG_TABLA", {"TABLA"}}}});
    t.push_back({"LIQ",
                 {T("EMPLEADO", 20), T("TIPO_NOM", 4), T("CLASE_NOM", 4), T("CONCEPTO", 4), D("F_PAGO"), R("HORAS"),
                  R("VALOR")},
                 {},
                 {{"LIQ_EMPLEADO", {"EMPLEADO", "F_PAGO"}}}});
    t.push_back({"VSV", {T("CLAVE", 40), T("DESCRIPCION", 60), T("TIPO", 12), T("VALOR", 255)}, {}, {}});
    t.push_back({"VCP", {T("CONCEPTO", 4), T("CLAVE", 40), T("VALOR", 255)}, {"CONCEPTO", "CLAVE"}, {}});
    t.push_back({"CFG", {T("CLAVE", 40), T("VALOR", 255)}, {}, {}});
    // The unique index refuses a second row with the same seven values, and the SQLite backend
    // reports that as kDuplicateKeyCode. CONSECUTIVO may be null, and SQLite treats nulls as
    // different, so such rows do not collide.
    t.push_back({"NVN",
                 {R("CONSECUTIVO"), T("TIPO_NOM", 4), T("CLASE_NOM", 4), T("ANO", 4), T("MES", 2), T("PERIODO", 2),
                  T("ORIGEN", 2), T("EMPLEADO", 20), T("CENTRO_COSTO", 20), T("SUCURSAL", 20), T("CONCEPTO", 4),
                  D("F_FINAL"), D("F_INICIAL"), T("TIPO_PERIODO", 2), R("HORAS"), R("VALOR"), T("OPERACION", 1),
                  T("DEPARTAMENTO", 20), T("CARGO", 20), T("PROYECTO", 20), T("AREA", 20), T("CIUDAD", 20),
                  T("ANO_ACU", 4), T("MES_ACU", 2), T("PER_ACU", 2), T("ZONA", 20)},
                 {},
                 {{"NVN_NOVEDAD", {"TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "ORIGEN", "CONSECUTIVO"}, true}}});
    // ID is assigned by the database, which is why the primary key list is empty. With RUN_ID
    // before ID, the index yields the texts of one run in ascending ID order.
    t.push_back({"RRU", {I("ID"), I("RUN_ID"), T("TEXTO", 1500)}, {}, {{"RRU_RUN", {"RUN_ID", "ID"}}}, true});
    t.push_back({"RUN",
                 {I("ID"), T("PROCESO", 4), T("TIPO_NOM", 4), T("CLASE_NOM", 4), T("ANO", 4), T("MES", 2),
                  T("PERIODO", 2), T("USUARIO", 20), T("INICIO", 19), T("FIN", 19), T("MODO", 10), T("ESTADO", 12),
                  I("NOVEDADES"), R("VALOR"), R("HORAS"), I("FALLIDAS")},
                 {},
                 {},
                 true});
    return t;
}

}  // namespace

// The static is filled on the first call, once even when several threads arrive together. The
// vector does not change afterwards, so references and pointers into it stay valid.
const std::vector<TableDef>& schemaTables() {
    static const std::vector<TableDef> tables = build();
    return tables;
}

// The comparison is exact, so "emp" finds nothing although EMP is in the list. An unknown name
// gives null; otherwise the pointer leads into the static list and must not be freed.
const TableDef* findTable(std::string_view name) {
    const auto& all = schemaTables();
    auto it = std::find_if(all.begin(), all.end(), [&](const TableDef& t) { return t.name == name; });
    return it == all.end() ? nullptr : &*it;
}

}  // namespace frtgn
