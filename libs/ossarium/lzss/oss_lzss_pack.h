#pragma once

#include <cstdint>

#include "misc/oss_mem_saver.h"
#include "oss_buffer.h"

// LZSS packing: a 4096-byte window, matches of 3 to 18 bytes, items in
// groups of eight behind a flag byte (bit set: literal). A packed stream
// starts with its unpacked size (32-bit little-endian).

namespace Lzss {
constexpr int N = 4096;
constexpr int F = 18;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
}

class lzssLoader : public SingleBufferedLoader {
public:
    lzssLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    void doOpen(const char* nativeName) override;
    bool canSeek() override { return false; }
    bool readBlock(uint8_t* data, int count) override;

private:
    bool nextInput(uint8_t* value);
    void emit(uint8_t value, uint8_t* data, int* done);

    uint8_t mWindow[Lzss::N + Lzss::F - 1];
    int mR = 0;
    unsigned mFlags = 0;
    int mCopyPosition = 0;
    int mCopyDone = 0;
    int mCopyLength = 0;
};

// The encoder of the published program, resumable between writes: the
// output does not depend on how the input is divided.
class LzssEncoder {
public:
    LzssEncoder();
    // Feeds bytes; completed flag groups go to out.
    void feed(const uint8_t* data, int count, OssSaver* out);
    // Encodes the rest of the look-ahead and writes the last flag group.
    void finish(OssSaver* out);

private:
    void insertNode(int r);
    void deleteNode(int p);
    void encodeItem(OssSaver* out);
    void advance(uint8_t c);
    void advanceWithoutInput();
    void startEncoding();

    enum class Phase { Filling, Advancing, Done };
    Phase mPhase = Phase::Filling;
    uint8_t mText[Lzss::N + Lzss::F - 1];
    int mLeft[Lzss::N + 1];
    int mRight[Lzss::N + 257];
    int mParent[Lzss::N + 1];
    int mMatchPosition = 0;
    int mMatchLength = 0;
    int mS = 0;
    int mR = Lzss::N - Lzss::F;
    int mLength = 0;       // bytes in the look-ahead
    int mStep = 0;         // bytes advanced for the last item
    int mLastMatch = 0;
    uint8_t mCode[17];
    int mCodeUsed = 1;
    uint8_t mMask = 1;
};

class LzssSaver : public SingleBufferedSaver {
public:
    LzssSaver(OssFactory* factory, OssWrapper<OssSaver>* owner);
    ~LzssSaver() override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;

private:
    LzssEncoder* mEncoder = nullptr;
    uint32_t mInputCount = 0;
};
