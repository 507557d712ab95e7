#pragma once

#include <cstdint>

#include "lzss/oss_lz_packed_stream.h"
#include "lzss/oss_lz_window_encoder.h"

// LZSS packing: a 4096-byte window, matches of 3 to 18 bytes, items in
// groups of eight behind a flag byte (bit set: literal). A packed stream
// starts with its unpacked size (32-bit little-endian).

namespace Lzss {
constexpr int N = 4096;
constexpr int F = 18;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;

// Items behind flag bytes: a literal byte, or the window index and length
// of a match in two bytes.
class ItemWriter {
public:
    static constexpr int kWindowSize = N;
    static constexpr int kLookAhead = F;
    static constexpr int kThreshold = THRESHOLD;
    static constexpr bool kCodesDistance = false;

    void putLiteral(uint8_t value, OssSaver* out);
    void putMatch(int length, int position, OssSaver* out);
    // Writes the last, partial flag group.
    void flush(OssSaver* out);

private:
    void endItem(OssSaver* out);

    uint8_t mCode[17] = {};
    int mCodeUsed = 1;
    uint8_t mMask = 1;
};
}

class lzssLoader : public LzPackedLoader {
public:
    lzssLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    void doOpen(const char* nativeName) override;
    bool readBlock(uint8_t* data, int count) override;

private:
    bool nextInput(uint8_t* value);

    unsigned mFlags = 0;
};

// The encoder of the published program.
using LzssEncoder = LzWindowEncoder<Lzss::ItemWriter>;

class LzssSaver : public LzPackedSaver<LzssEncoder> {
public:
    using LzPackedSaver::LzPackedSaver;
};
