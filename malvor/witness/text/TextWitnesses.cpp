/*
 * Registers ReadCharset, ZoneCharset and FilterCharset with a Malvor instance so scripts can call
 * them.
 */
#include "malvor/witness/text/TextWitnesses.h"

#include "malvor/witness/text/CharsetWitnesses.h"

void registerTextWitnesses(Malvor& malvor) {
    malvor.registerWitness(ReadCharsetWitness::makeInfo(malvor));
    malvor.registerWitness(ZoneCharsetWitness::makeInfo(malvor));
    malvor.registerWitness(FilterCharsetWitness::makeInfo(malvor));
}
