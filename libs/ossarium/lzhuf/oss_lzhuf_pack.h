#pragma once

#include <cstdint>

#include "misc/oss_mem_saver.h"
#include "oss_buffer.h"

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
}

class lzhufLoader : public SingleBufferedLoader {
public:
    lzhufLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    void doOpen(const char* nativeName) override;
    bool canSeek() override { return false; }
    bool readBlock(uint8_t* data, int count) override;

private:
    bool bits(int count, uint32_t* value);
    bool decodeSymbol(int* symbol);
    bool decodePosition(int* position);

    Lzhuf::Tree mTree;
    uint8_t mWindow[Lzhuf::N];
    int mR = 0;
    uint64_t mBitBuffer = 0;
    int mBitCount = 0;
    int mPackedLeft = 0;
    int mCopyPosition = 0;
    int mCopyDone = 0;
    int mCopyLength = 0;
};

class LzhufEncoder {
public:
    LzhufEncoder();
    void feed(const uint8_t* data, int count, OssSaver* out);
    void finish(OssSaver* out);

private:
    void insertNode(int r);
    void deleteNode(int p);
    void encodeItem(OssSaver* out);
    void putBits(int count, uint32_t code, OssSaver* out);
    void advance(uint8_t c);
    void advanceWithoutInput();
    void startEncoding();

    enum class Phase { Filling, Advancing, Done };
    Phase mPhase = Phase::Filling;
    Lzhuf::Tree mTree;
    uint8_t mText[Lzhuf::N + Lzhuf::F - 1];
    int mLeft[Lzhuf::N + 1];
    int mRight[Lzhuf::N + 257];
    int mParent[Lzhuf::N + 1];
    int mMatchPosition = 0;
    int mMatchLength = 0;
    int mS = 0;
    int mR = Lzhuf::N - Lzhuf::F;
    int mLength = 0;
    int mStep = 0;
    int mLastMatch = 0;
    uint64_t mBits = 0;  // pending output bits, the newest lowest
    int mBitCount = 0;
};

class LzhufSaver : public SingleBufferedSaver {
public:
    LzhufSaver(OssFactory* factory, OssWrapper<OssSaver>* owner);
    ~LzhufSaver() override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;

private:
    LzhufEncoder* mEncoder = nullptr;
    uint32_t mInputCount = 0;
};
