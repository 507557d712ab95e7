#include "lzhuf/oss_lzhuf_pack.h"

#include <cstring>
#include <new>

using namespace Lzhuf;

// ---------------------------------------------------------------------------
// Tables

void Tree::start()
{
    for (int i = 0; i < N_CHAR; ++i) {
        freq[i] = 1;
        son[i] = i + T;
        parent[i + T] = i;
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        freq[j] = freq[i] + freq[i + 1];
        son[j] = i;
        parent[i] = parent[i + 1] = j;
    }
    freq[T] = 0xffff;
    parent[R] = 0;
}

void Tree::rebuild()
{
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            freq[j] = (freq[i] + 1) / 2;
            son[j] = son[i];
            ++j;
        }
    }
    for (int i = 0, k, node = N_CHAR; node < T; i += 2, ++node) {
        const unsigned f = freq[node] = freq[i] + freq[i + 1];
        for (k = node - 1; f < freq[k]; --k) {
        }
        ++k;
        const size_t moved = size_t(node - k);
        std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
        freq[k] = f;
        std::memmove(&son[k + 1], &son[k], moved * sizeof son[0]);
        son[k] = i;
    }
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T)
            parent[k] = i;
        else
            parent[k] = parent[k + 1] = i;
    }
}

void Tree::update(int symbol)
{
    if (freq[R] == MAX_FREQ)
        rebuild();
    int c = parent[symbol + T];
    do {
        const unsigned k = ++freq[c];
        int l = c + 1;
        if (k > freq[l]) {
            while (k > freq[++l]) {
            }
            --l;
            freq[c] = freq[l];
            freq[l] = k;
            const int i = son[c];
            parent[i] = l;
            if (i < T)
                parent[i + 1] = l;
            const int j = son[l];
            son[l] = i;
            parent[j] = c;
            if (j < T)
                parent[j + 1] = c;
            son[c] = j;
            c = l;
        }
    } while ((c = parent[c]) != 0);
}

PositionCodes::PositionCodes()
{
    static const int kCounts[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    int index = 0;
    unsigned code = 0;
    int previous = 3;
    for (const auto& [count, length] : kCounts) {
        for (int n = 0; n < count; ++n, ++index) {
            code <<= (length - previous);
            previous = length;
            encodeLength[index] = uint8_t(length);
            encodeCode[index] = uint8_t(code << (8 - length));
            for (unsigned b = 0; b < (1u << (8 - length)); ++b) {
                decodeCode[encodeCode[index] + b] = uint8_t(index);
                decodeExtra[encodeCode[index] + b] = uint8_t(length - 2);
            }
            ++code;
        }
    }
}

const PositionCodes& Lzhuf::positionCodes()
{
    static const PositionCodes codes;
    return codes;
}

// ---------------------------------------------------------------------------
// lzhufLoader

lzhufLoader::lzhufLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : SingleBufferedLoader(factory, owner, 1024)
{
}

void lzhufLoader::doOpen(const char* nativeName)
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
    mTree.start();
    std::memset(mWindow, 0, sizeof mWindow);
    mR = N - F;
    mBitBuffer = 0;
    mBitCount = 0;
    mPackedLeft = inner->bytesLeft();
    mCopyPosition = mCopyDone = mCopyLength = 0;
}

// Reading past the packed bytes means the stream was cut short.
bool lzhufLoader::bits(int count, uint32_t* value)
{
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    while (mBitCount < count) {
        if (mPackedLeft >= 4) {
            mBitBuffer = mBitBuffer << 32 | __builtin_bswap32(inner->read32());
            mBitCount += 32;
            mPackedLeft -= 4;
        } else if (mPackedLeft > 0) {
            mBitBuffer = mBitBuffer << 8 | inner->readByte();
            mBitCount += 8;
            --mPackedLeft;
        } else {
            setError(OSS_END_OF_FILE);
            return false;
        }
        if (inner->error() != OSS_OK) {
            setError(inner->error());
            return false;
        }
    }
    mBitCount -= count;
    *value = uint32_t(mBitBuffer >> mBitCount) & ((1u << count) - 1);
    return true;
}

bool lzhufLoader::decodeSymbol(int* symbol)
{
    int c = mTree.son[R];
    while (c < T) {
        uint32_t bit;
        if (!bits(1, &bit))
            return false;
        c = mTree.son[c + int(bit)];
    }
    c -= T;
    mTree.update(c);
    *symbol = c;
    return true;
}

bool lzhufLoader::decodePosition(int* position)
{
    const PositionCodes& codes = positionCodes();
    uint32_t first, rest;
    if (!bits(8, &first))
        return false;
    const int extra = codes.decodeExtra[first];
    if (!bits(extra, &rest))
        return false;
    const uint32_t low = (first << extra | rest) & 0x3f;
    *position = int(uint32_t(codes.decodeCode[first]) << 6 | low);
    return true;
}

bool lzhufLoader::readBlock(uint8_t* data, int count)
{
    if (!mInner) {
        setError(OSS_NOT_OPEN);
        return false;
    }
    int done = 0;
    while (done < count) {
        if (mCopyDone < mCopyLength) {
            const uint8_t c = mWindow[(mCopyPosition + mCopyDone++) & (N - 1)];
            data[done++] = c;
            mWindow[mR] = c;
            mR = (mR + 1) & (N - 1);
            continue;
        }
        int symbol;
        if (!decodeSymbol(&symbol))
            return false;
        if (symbol < 256) {
            data[done++] = uint8_t(symbol);
            mWindow[mR] = uint8_t(symbol);
            mR = (mR + 1) & (N - 1);
            continue;
        }
        int position;
        if (!decodePosition(&position))
            return false;
        mCopyPosition = (mR - position - 1) & (N - 1);
        mCopyLength = symbol - 255 + THRESHOLD;
        mCopyDone = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// LzhufEncoder

LzhufEncoder::LzhufEncoder()
{
    std::memset(mText, 0, sizeof mText);
    for (int i = N + 1; i <= N + 256; ++i)
        mRight[i] = NIL;
    for (int i = 0; i < N; ++i)
        mParent[i] = NIL;
    mTree.start();
}

void LzhufEncoder::insertNode(int r)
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
        if (i > THRESHOLD) {
            const int distance = ((r - p) & (N - 1)) - 1;
            if (i > mMatchLength) {
                mMatchPosition = distance;
                if ((mMatchLength = i) >= F)
                    break;
            }
            if (i == mMatchLength && distance < mMatchPosition)
                mMatchPosition = distance;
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

void LzhufEncoder::deleteNode(int p)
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

void LzhufEncoder::putBits(int count, uint32_t code, OssSaver* out)
{
    mBits = mBits << count | code >> (32 - count);
    mBitCount += count;
    while (mBitCount >= 8) {
        mBitCount -= 8;
        out->writeByte(uint8_t(mBits >> mBitCount));
    }
    mBits &= (uint64_t(1) << mBitCount) - 1;
}

void LzhufEncoder::encodeItem(OssSaver* out)
{
    if (mMatchLength > mLength)
        mMatchLength = mLength;
    const bool literal = mMatchLength <= THRESHOLD;
    if (literal)
        mMatchLength = 1;
    const int symbol = literal ? mText[mR] : 255 - THRESHOLD + mMatchLength;
    // The path from the leaf to the root, sent root first.
    uint32_t code = 0;
    int length = 0;
    int k = mTree.parent[symbol + T];
    do {
        code >>= 1;
        if (k & 1)
            code += 0x80000000u;
        ++length;
    } while ((k = mTree.parent[k]) != R);
    putBits(length, code, out);
    mTree.update(symbol);
    if (!literal) {
        const PositionCodes& codes = positionCodes();
        const int upper = mMatchPosition >> 6;
        putBits(codes.encodeLength[upper], uint32_t(codes.encodeCode[upper]) << 24, out);
        putBits(6, uint32_t(mMatchPosition & 0x3f) << 26, out);
    }
    mLastMatch = mMatchLength;
    mStep = 0;
    mPhase = Phase::Advancing;
}

void LzhufEncoder::startEncoding()
{
    if (mLength == 0) {
        mPhase = Phase::Done;
        return;
    }
    for (int i = 1; i <= F; ++i)
        insertNode(mR - i);
    insertNode(mR);
}

void LzhufEncoder::advance(uint8_t c)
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

void LzhufEncoder::advanceWithoutInput()
{
    deleteNode(mS);
    mS = (mS + 1) & (N - 1);
    mR = (mR + 1) & (N - 1);
    if (--mLength)
        insertNode(mR);
    ++mStep;
}

void LzhufEncoder::feed(const uint8_t* data, int count, OssSaver* out)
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

void LzhufEncoder::finish(OssSaver* out)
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
    if (mBitCount > 0)
        out->writeByte(uint8_t(mBits << (8 - mBitCount)));
    mBits = 0;
    mBitCount = 0;
}

// ---------------------------------------------------------------------------
// LzhufSaver

LzhufSaver::LzhufSaver(OssFactory* factory, OssWrapper<OssSaver>* owner)
    : SingleBufferedSaver(factory, owner, 1024)
{
}

LzhufSaver::~LzhufSaver()
{
    delete mEncoder;
}

void LzhufSaver::doOpen(const char* nativeName)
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
    mEncoder = new (std::nothrow) LzhufEncoder;
    if (!mEncoder) {
        setError(OSS_OUT_OF_MEMORY);
        return;
    }
    packed->write32(0);
}

bool LzhufSaver::writeBlock(const uint8_t* data, int count)
{
    OssSaver* const packed = static_cast<OssSaver*>(mInner);
    mEncoder->feed(data, count, packed);
    mInputCount += uint32_t(count);
    if (packed->error() == OSS_OK)
        return true;
    setError(packed->error());
    return false;
}

void LzhufSaver::doClose()
{
    MemSaver* const packed = static_cast<MemSaver*>(mInner);
    if (packed && mEncoder && mError == OSS_OK) {
        mEncoder->finish(packed);
        const uint8_t size[4] = {uint8_t(mInputCount), uint8_t(mInputCount >> 8),
                                 uint8_t(mInputCount >> 16), uint8_t(mInputCount >> 24)};
        packed->storeAt(0, size, 4);
    }
    if (packed && mError != OSS_OK)
        packed->setError(mError);
    SingleBufferedSaver::doClose();
}
