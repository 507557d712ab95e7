#pragma once

#include <cstdint>
#include <new>

#include "misc/oss_mem_saver.h"
#include "oss_buffer.h"

// The frame of a packed stream: the unpacked size (32-bit little-endian)
// before the coded items.

// Opens the frame and keeps the window that decoded bytes go through.
class LzPackedLoader : public SingleBufferedLoader {
public:
    static constexpr int kWindowSize = 4096;

    LzPackedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    bool canSeek() override { return false; }

protected:
    // Opens the inner stream, reads the unpacked size and empties the
    // window, whose writing starts at windowStart; false, with the error
    // set, when the stream or the size fails.
    bool openPacked(const char* nativeName, int windowStart);
    OssLoader* packed() const { return static_cast<OssLoader*>(mInner); }

    // Delivers a byte to data and to the window.
    void emit(uint8_t value, uint8_t* data, int* done);
    void startCopy(int position, int length);
    // Emits the next byte of the match being copied; false when none is left.
    bool copyNext(uint8_t* data, int* done);

    uint8_t mWindow[kWindowSize];
    int mR = 0;  // where the next byte goes in the window

private:
    int mCopyPosition = 0;
    int mCopyDone = 0;
    int mCopyLength = 0;
};

// Collects the packed stream in memory and writes it, its size filled in,
// when it closes; a saver that failed keeps the old file.
template <class Encoder>
class LzPackedSaver : public SingleBufferedSaver {
public:
    LzPackedSaver(OssFactory* factory, OssWrapper<OssSaver>* owner)
        : SingleBufferedSaver(factory, owner, 1024)
    {
    }
    ~LzPackedSaver() override { delete mEncoder; }
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;

private:
    Encoder* mEncoder = nullptr;
    uint32_t mInputCount = 0;
};

template <class Encoder>
void LzPackedSaver<Encoder>::doOpen(const char* nativeName)
{
    delete mEncoder;
    mEncoder = nullptr;
    mInputCount = 0;
    if (!nativeName || !nativeName[0]) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    MemSaver* const packed = new MemSaver(nullptr, nullptr, 1024);
    if (!packed->open(nativeName)) {
        setError(packed->error() ? packed->error() : OSS_UNKNOWN_ERROR);
        delete packed;
        return;
    }
    mInner = packed;
    mEncoder = new (std::nothrow) Encoder;
    if (!mEncoder) {
        setError(OSS_OUT_OF_MEMORY);
        return;
    }
    packed->write32(0);
}

template <class Encoder>
bool LzPackedSaver<Encoder>::writeBlock(const uint8_t* data, int count)
{
    OssSaver* const packed = static_cast<OssSaver*>(mInner);
    mEncoder->feed(data, count, packed);
    mInputCount += uint32_t(count);
    if (packed->error() == OSS_OK)
        return true;
    setError(packed->error());
    return false;
}

template <class Encoder>
void LzPackedSaver<Encoder>::doClose()
{
    MemSaver* const packed = static_cast<MemSaver*>(mInner);
    if (packed && mEncoder && mError == OSS_OK) {
        mEncoder->finish(packed);
        const uint8_t size[4] = {uint8_t(mInputCount), uint8_t(mInputCount >> 8),
                                 uint8_t(mInputCount >> 16), uint8_t(mInputCount >> 24)};
        packed->storeAt(0, size, 4);
    }
    if (packed && mError != OSS_OK)
        packed->setError(mError);  // keeps the old file
    SingleBufferedSaver::doClose();
}
