#include "thermochron/family_decoder.h"

#include "thermochron/ds1921_decoder.h"
#include "thermochron/ds1922_decoder.h"

namespace fw {

namespace {

const Ds1921Decoder ds1921;
const Ds1922Decoder ds1922;

// Every family the program reads: a new family is one more line.
const FamilyDecoder* const decoders[] = {&ds1921, &ds1922};

} // namespace

const FamilyDecoder* findFamilyDecoder(int familyCode) {
    for (const FamilyDecoder* decoder : decoders)
        if (decoder->familyCode() == familyCode) return decoder;
    return nullptr;
}

const FamilyDecoder& familyDecoder(int familyCode) {
    const FamilyDecoder* decoder = findFamilyDecoder(familyCode);
    return decoder ? *decoder : ds1921;
}

} // namespace fw
