/*
 * Gives LZ decoders their frame and window: openPacked reads the unpacked size and resets the
 * window, then a decoder emits literals and queues matches that copyNext replays byte by byte.
 */
#include "lzss/oss_lz_packed_stream.h"

#include <cstring>

LzPackedLoader::LzPackedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : SingleBufferedLoader(factory, owner, 1024)
{
}

bool LzPackedLoader::openPacked(const char* nativeName, int windowStart)
{
    if (!openInner(nativeName))
        return false;
    OssLoader* const inner = packed();
    const int32_t size = int32_t(inner->read32());
    if (inner->error() != OSS_OK) {
        setError(inner->error());
        return false;
    }
    if (size < 0) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    mRemaining = size;
    // A zeroed window lets early matches reach before the first byte, as the encoder's zeroed text
    // allows.
    std::memset(mWindow, 0, sizeof mWindow);
    mR = windowStart;
    mCopyPosition = mCopyDone = mCopyLength = 0;
    return true;
}

void LzPackedLoader::emit(uint8_t value, uint8_t* data, int* done)
{
    data[(*done)++] = value;
    mWindow[mR] = value;
    mR = (mR + 1) & (kWindowSize - 1);
}

void LzPackedLoader::startCopy(int position, int length)
{
    mCopyPosition = position;
    mCopyLength = length;
    mCopyDone = 0;
}

bool LzPackedLoader::copyNext(uint8_t* data, int* done)
{
    if (mCopyDone >= mCopyLength)
        return false;
    // Source and output may overlap: position mR - 1 with length 5 repeats the last byte five
    // times.
    emit(mWindow[(mCopyPosition + mCopyDone++) & (kWindowSize - 1)], data, done);
    return true;
}
