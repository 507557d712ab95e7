#include "lzss/oss_lzss_pack.h"

#include <cstring>
#include <new>

using namespace Lzss;

// ---------------------------------------------------------------------------
// lzssLoader

lzssLoader::lzssLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : SingleBufferedLoader(factory, owner, 1024)
{
}

void lzssLoader::doOpen(const char* nativeName)
{
    if (nativeName && nativeName[0])
        SingleBufferedLoader::doOpen(nativeName);
    if (mError != OSS_OK)
        return;
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    if (!inner) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    const int32_t size = int32_t(inner->read32());
    if (inner->error() != OSS_OK) {
        setError(inner->error());
        return;
    }
    if (size < 0) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    mRemaining = size;
    std::memset(mWindow, 0, sizeof mWindow);
    mR = N - F;
    mFlags = 0;
    mCopyPosition = mCopyDone = mCopyLength = 0;
}

bool lzssLoader::nextInput(uint8_t* value)
{
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    *value = inner->readByte();
    if (inner->error() == OSS_OK)
        return true;
    setError(inner->error());
    return false;
}

void lzssLoader::emit(uint8_t value, uint8_t* data, int* done)
{
    data[(*done)++] = value;
    mWindow[mR] = value;
    mR = (mR + 1) & (N - 1);
}

bool lzssLoader::readBlock(uint8_t* data, int count)
{
    if (!mInner) {
        setError(OSS_NOT_OPEN);
        return false;
    }
    int done = 0;
    while (done < count) {
        if (mCopyDone < mCopyLength) {
            emit(mWindow[(mCopyPosition + mCopyDone++) & (N - 1)], data, &done);
            continue;
        }
        mFlags >>= 1;
        if ((mFlags & 256) == 0) {
            uint8_t flags;
            if (!nextInput(&flags))
                return false;
            mFlags = flags | 0xff00u;
        }
        if (mFlags & 1) {
            uint8_t literal;
            if (!nextInput(&literal))
                return false;
            emit(literal, data, &done);
            continue;
        }
        uint8_t low, high;
        if (!nextInput(&low) || !nextInput(&high))
            return false;
        mCopyPosition = low | (high & 0xf0) << 4;
        mCopyLength = (high & 0x0f) + THRESHOLD + 1;
        mCopyDone = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// LzssEncoder

LzssEncoder::LzssEncoder()
{
    std::memset(mText, 0, sizeof mText);
    for (int i = N + 1; i <= N + 256; ++i)
        mRight[i] = NIL;
    for (int i = 0; i < N; ++i)
        mParent[i] = NIL;
    mCode[0] = 0;
}

void LzssEncoder::insertNode(int r)
{
    int cmp = 1;
    const uint8_t* const key = &mText[r];
    int p = N + 1 + key[0];
    mRight[r] = mLeft[r] = NIL;
    mMatchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (mRight[p] != NIL) {
                p = mRight[p];
            } else {
                mRight[p] = r;
                mParent[r] = p;
                return;
            }
        } else {
            if (mLeft[p] != NIL) {
                p = mLeft[p];
            } else {
                mLeft[p] = r;
                mParent[r] = p;
                return;
            }
        }
        int i = 1;
        for (; i < F; ++i)
            if ((cmp = key[i] - mText[p + i]) != 0)
                break;
        if (i > mMatchLength) {
            mMatchPosition = p;
            if ((mMatchLength = i) >= F)
                break;
        }
    }
    mParent[r] = mParent[p];
    mLeft[r] = mLeft[p];
    mRight[r] = mRight[p];
    mParent[mLeft[p]] = r;
    mParent[mRight[p]] = r;
    if (mRight[mParent[p]] == p)
        mRight[mParent[p]] = r;
    else
        mLeft[mParent[p]] = r;
    mParent[p] = NIL;
}

void LzssEncoder::deleteNode(int p)
{
    if (mParent[p] == NIL)
        return;
    int q;
    if (mRight[p] == NIL) {
        q = mLeft[p];
    } else if (mLeft[p] == NIL) {
        q = mRight[p];
    } else {
        q = mLeft[p];
        if (mRight[q] != NIL) {
            do {
                q = mRight[q];
            } while (mRight[q] != NIL);
            mRight[mParent[q]] = mLeft[q];
            mParent[mLeft[q]] = mParent[q];
            mLeft[q] = mLeft[p];
            mParent[mLeft[p]] = q;
        }
        mRight[q] = mRight[p];
        mParent[mRight[p]] = q;
    }
    mParent[q] = mParent[p];
    if (mRight[mParent[p]] == p)
        mRight[mParent[p]] = q;
    else
        mLeft[mParent[p]] = q;
    mParent[p] = NIL;
}

void LzssEncoder::encodeItem(OssSaver* out)
{
    if (mMatchLength > mLength)
        mMatchLength = mLength;
    if (mMatchLength <= THRESHOLD) {
        mMatchLength = 1;
        mCode[0] |= mMask;
        mCode[mCodeUsed++] = mText[mR];
    } else {
        mCode[mCodeUsed++] = uint8_t(mMatchPosition);
        mCode[mCodeUsed++] = uint8_t(((mMatchPosition >> 4) & 0xf0) | (mMatchLength - (THRESHOLD + 1)));
    }
    mMask = uint8_t(mMask << 1);
    if (mMask == 0) {
        out->write(mCode, mCodeUsed);
        mCode[0] = 0;
        mCodeUsed = 1;
        mMask = 1;
    }
    mLastMatch = mMatchLength;
    mStep = 0;
    mPhase = Phase::Advancing;
}

void LzssEncoder::startEncoding()
{
    if (mLength == 0) {
        mPhase = Phase::Done;
        return;
    }
    for (int i = 1; i <= F; ++i)
        insertNode(mR - i);
    insertNode(mR);
}

void LzssEncoder::advance(uint8_t c)
{
    deleteNode(mS);
    mText[mS] = c;
    if (mS < F - 1)
        mText[mS + N] = c;
    mS = (mS + 1) & (N - 1);
    mR = (mR + 1) & (N - 1);
    insertNode(mR);
    ++mStep;
}

void LzssEncoder::advanceWithoutInput()
{
    deleteNode(mS);
    mS = (mS + 1) & (N - 1);
    mR = (mR + 1) & (N - 1);
    if (--mLength)
        insertNode(mR);
    ++mStep;
}

void LzssEncoder::feed(const uint8_t* data, int count, OssSaver* out)
{
    for (int k = 0; k < count; ++k) {
        const uint8_t c = data[k];
        if (mPhase == Phase::Filling) {
            mText[mR + mLength++] = c;
            if (mLength == F) {
                startEncoding();
                encodeItem(out);
            }
            continue;
        }
        if (mPhase != Phase::Advancing)
            continue;
        advance(c);
        if (mStep == mLastMatch)
            encodeItem(out);
    }
}

void LzssEncoder::finish(OssSaver* out)
{
    if (mPhase == Phase::Filling) {
        startEncoding();
        if (mPhase == Phase::Filling)
            encodeItem(out);
    }
    while (mPhase == Phase::Advancing) {
        while (mStep < mLastMatch)
            advanceWithoutInput();
        if (mLength > 0)
            encodeItem(out);
        else
            mPhase = Phase::Done;
    }
    if (mCodeUsed > 1)
        out->write(mCode, mCodeUsed);
    mCodeUsed = 1;
}

// ---------------------------------------------------------------------------
// LzssSaver

LzssSaver::LzssSaver(OssFactory* factory, OssWrapper<OssSaver>* owner)
    : SingleBufferedSaver(factory, owner, 1024)
{
}

LzssSaver::~LzssSaver()
{
    delete mEncoder;
}

void LzssSaver::doOpen(const char* nativeName)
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
    mEncoder = new (std::nothrow) LzssEncoder;
    if (!mEncoder) {
        setError(OSS_OUT_OF_MEMORY);
        return;
    }
    packed->write32(0);
}

bool LzssSaver::writeBlock(const uint8_t* data, int count)
{
    OssSaver* const packed = static_cast<OssSaver*>(mInner);
    mEncoder->feed(data, count, packed);
    mInputCount += uint32_t(count);
    if (packed->error() == OSS_OK)
        return true;
    setError(packed->error());
    return false;
}

void LzssSaver::doClose()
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
