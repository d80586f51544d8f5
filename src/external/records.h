// Record buffers of the payroll tables, made from the table layout
// (backend/tables.def). Each struct holds one row of its table with the
// column names as field names; texts are kept padded to their width, as a
// record buffer holds them, dates are day numbers and times hundredths of a
// second. `fields()` maps columns to members so the data library can fill a
// buffer from any statement's row by column name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/backend.h"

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

#define FRTGN_TABLE(name, record) \
    struct record {               \
        using Self = record;      \
        static constexpr const char* TABLE = #name;
#define FRTGN_T(c, width) std::string c;
#define FRTGN_R(c) double c = 0;
#define FRTGN_I(c) int32_t c = 0;
#define FRTGN_D(c) int32_t c = 0;
#define FRTGN_H(c) int32_t c = 0;
#define FRTGN_ID(c) int32_t c = 0;
#define FRTGN_KEY(...)
#define FRTGN_INDEX(name, ...)
#define FRTGN_UNIQUE(name, ...)
#define FRTGN_STORED_ORDER
#define FRTGN_END                                       \
    static const std::vector<FieldRef<Self>>& fields(); \
    }                                                   \
    ;
#include "backend/tables.def"

// Buffer only: the subject link and employee of a subject salary.
struct EmphRecord {
    std::string CNSEMPH, EMPLEADO;
};

// The system-variables buffer; nothing in the procedure fills it.
struct VsyRecord {
    std::string CONCEPTO;
};

}  // namespace frtgn
