#pragma once

#include <cstdint>
#include <cstring>

#include "oss_base.h"

// The window encoder of the published LZSS program, shared by the LZSS and
// LZHUF packers: a binary search tree over the window finds the longest
// match for the look-ahead, and the driver is resumable between writes, so
// the output does not depend on how the input is divided.
//
// Format names the constants and writes the items:
//   static constexpr int kWindowSize, kLookAhead, kThreshold;
//   static constexpr bool kCodesDistance;  // position as distance back
//                                          // (nearest of equal matches),
//                                          // else as window index (first)
//   void putLiteral(uint8_t value, OssSaver* out);
//   void putMatch(int length, int position, OssSaver* out);
//   void flush(OssSaver* out);             // after the last item
template <class Format>
class LzWindowEncoder {
public:
    LzWindowEncoder();
    // Feeds bytes; finished items go to out.
    void feed(const uint8_t* data, int count, OssSaver* out);
    // Encodes the rest of the look-ahead and flushes the format.
    void finish(OssSaver* out);

private:
    static constexpr int N = Format::kWindowSize;
    static constexpr int F = Format::kLookAhead;
    static constexpr int THRESHOLD = Format::kThreshold;
    static constexpr int NIL = N;

    bool recordMatch(int r, int p, int length);
    void insertNode(int r);
    void deleteNode(int p);
    void encodeItem(OssSaver* out);
    void advance(uint8_t c);
    void advanceWithoutInput();
    void startEncoding();

    enum class Phase { Filling, Advancing, Done };
    Phase mPhase = Phase::Filling;
    Format mFormat;
    uint8_t mText[N + F - 1];
    int mLeft[N + 1];
    int mRight[N + 257];
    int mParent[N + 1];
    int mMatchPosition = 0;
    int mMatchLength = 0;
    int mS = 0;
    int mR = N - F;
    int mLength = 0;  // bytes in the look-ahead
    int mStep = 0;    // bytes advanced for the last item
    int mLastMatch = 0;
};

template <class Format>
LzWindowEncoder<Format>::LzWindowEncoder()
{
    std::memset(mText, 0, sizeof mText);
    for (int i = N + 1; i <= N + 256; ++i)
        mRight[i] = NIL;
    for (int i = 0; i < N; ++i)
        mParent[i] = NIL;
}

// Keeps the match of node p if it is the better one; true when it fills
// the whole look-ahead.
template <class Format>
bool LzWindowEncoder<Format>::recordMatch(int r, int p, int length)
{
    if constexpr (Format::kCodesDistance) {
        if (length <= THRESHOLD)
            return false;
        const int distance = ((r - p) & (N - 1)) - 1;
        if (length > mMatchLength) {
            mMatchPosition = distance;
            if ((mMatchLength = length) >= F)
                return true;
        }
        if (length == mMatchLength && distance < mMatchPosition)
            mMatchPosition = distance;
        return false;
    } else {
        if (length <= mMatchLength)
            return false;
        mMatchPosition = p;
        mMatchLength = length;
        return length >= F;
    }
}

template <class Format>
void LzWindowEncoder<Format>::insertNode(int r)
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
        if (recordMatch(r, p, i))
            break;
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

template <class Format>
void LzWindowEncoder<Format>::deleteNode(int p)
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

template <class Format>
void LzWindowEncoder<Format>::encodeItem(OssSaver* out)
{
    if (mMatchLength > mLength)
        mMatchLength = mLength;
    if (mMatchLength <= THRESHOLD) {
        mMatchLength = 1;
        mFormat.putLiteral(mText[mR], out);
    } else {
        mFormat.putMatch(mMatchLength, mMatchPosition, out);
    }
    mLastMatch = mMatchLength;
    mStep = 0;
    mPhase = Phase::Advancing;
}

template <class Format>
void LzWindowEncoder<Format>::startEncoding()
{
    if (mLength == 0) {
        mPhase = Phase::Done;
        return;
    }
    for (int i = 1; i <= F; ++i)
        insertNode(mR - i);
    insertNode(mR);
}

template <class Format>
void LzWindowEncoder<Format>::advance(uint8_t c)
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

template <class Format>
void LzWindowEncoder<Format>::advanceWithoutInput()
{
    deleteNode(mS);
    mS = (mS + 1) & (N - 1);
    mR = (mR + 1) & (N - 1);
    if (--mLength)
        insertNode(mR);
    ++mStep;
}

template <class Format>
void LzWindowEncoder<Format>::feed(const uint8_t* data, int count, OssSaver* out)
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

template <class Format>
void LzWindowEncoder<Format>::finish(OssSaver* out)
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
    mFormat.flush(out);
}
