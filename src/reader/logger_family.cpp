#include "reader/logger_family.h"

#include "reader/ds1921_family.h"
#include "reader/ds1922_family.h"

namespace fw {

const LoggerFamily& loggerFamily(int familyCode) {
    static const Ds1921Family ds1921;
    static const Ds1922Family ds1922;
    if (familyCode == FamilyDS1922) return ds1922;
    return ds1921;
}

} // namespace fw
