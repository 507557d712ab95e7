#pragma once

#include <cstdint>

#include "lzss/oss_lz_packed_stream.h"
#include "lzss/oss_lz_window_encoder.h"

// LZHUF packing: the LZSS window coder with literals and lengths coded by
// an adaptive Huffman tree and positions by fixed prefix codes; a bit
// stream, most significant bit first, after the 32-bit unpacked size.

namespace Lzhuf {
constexpr int N = 4096;
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;             // 627 nodes
constexpr int R = T - 1;                      // root
constexpr unsigned MAX_FREQ = 0x8000;

// The adaptive Huffman tree of the published program.
struct Tree {
    unsigned freq[T + 1];
    int parent[T + N_CHAR];
    int son[T];

    void start();
    void update(int symbol);

private:
    void rebuild();
};

// Position prefix codes: 6 upper bits coded in 3 to 8 bits (canonical).
struct PositionCodes {
    uint8_t encodeLength[64];
    uint8_t encodeCode[64];
    uint8_t decodeCode[256];
    uint8_t decodeExtra[256];  // bits to read after the first 8
    PositionCodes();
};
const PositionCodes& positionCodes();

// Symbols (literal bytes and match lengths) by the adaptive tree, match
// positions as distances by the prefix codes, in a bit stream.
class ItemWriter {
public:
    static constexpr int kWindowSize = N;
    static constexpr int kLookAhead = F;
    static constexpr int kThreshold = THRESHOLD;
    static constexpr bool kCodesDistance = true;

    ItemWriter() { mTree.start(); }
    void putLiteral(uint8_t value, OssSaver* out);
    void putMatch(int length, int position, OssSaver* out);
    // Pads the last bits to a byte.
    void flush(OssSaver* out);

private:
    void putSymbol(int symbol, OssSaver* out);
    void putBits(int count, uint32_t code, OssSaver* out);

    Tree mTree;
    uint64_t mBits = 0;  // pending output bits, the newest lowest
    int mBitCount = 0;
};
}

class lzhufLoader : public LzPackedLoader {
public:
    lzhufLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    void doOpen(const char* nativeName) override;
    bool readBlock(uint8_t* data, int count) override;

private:
    bool bits(int count, uint32_t* value);
    bool decodeSymbol(int* symbol);
    bool decodePosition(int* position);

    Lzhuf::Tree mTree;
    uint64_t mBitBuffer = 0;
    int mBitCount = 0;
    int mPackedLeft = 0;
};

using LzhufEncoder = LzWindowEncoder<Lzhuf::ItemWriter>;

class LzhufSaver : public LzPackedSaver<LzhufEncoder> {
public:
    using LzPackedSaver::LzPackedSaver;
};
