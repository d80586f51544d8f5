// Column maps of the record buffers: name, kind and width of every field,
// made from the table layout (backend/tables.def).
#include "external/records.h"

namespace frtgn {

#define FRTGN_TABLE(name, record)                           \
    const std::vector<FieldRef<record>>& record::fields() { \
        using R = record;                                   \
        static const std::vector<FieldRef<R>> f = {
#define FRTGN_T(c, width) FieldRef<R>{#c, ColumnKind::Text, width, &R::c, nullptr, nullptr},
#define FRTGN_R(c) FieldRef<R>{#c, ColumnKind::Real, 0, nullptr, &R::c, nullptr},
#define FRTGN_I(c) FieldRef<R>{#c, ColumnKind::Integer, 0, nullptr, nullptr, &R::c},
#define FRTGN_D(c) FieldRef<R>{#c, ColumnKind::Date, 0, nullptr, nullptr, &R::c},
#define FRTGN_H(c) FieldRef<R>{#c, ColumnKind::Time, 0, nullptr, nullptr, &R::c},
#define FRTGN_ID(c) FRTGN_I(c)
#define FRTGN_KEY(...)
#define FRTGN_INDEX(name, ...)
#define FRTGN_UNIQUE(name, ...)
#define FRTGN_STORED_ORDER
#define FRTGN_END \
    }             \
    ;             \
    return f;     \
    }
#include "backend/tables.def"

}  // namespace frtgn
