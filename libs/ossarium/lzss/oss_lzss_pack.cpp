/*
 * Decodes LZSS-packed data for lzssLoader, and through ItemWriter writes the same flag-group
 * format that the encoder produces. readBlock pulls flag bytes and items from the inner loader
 * through nextInput. Literals go out through emit, and matches are started with startCopy and then
 * drained by copyNext. These three are inherited from LzPackedLoader, which also keeps the window.
 * ItemWriter collects up to eight items behind one flag byte in mCode and writes each full group
 * to the saver.
 */
#include "lzss/oss_lzss_pack.h"

using namespace Lzss;

static_assert(N == LzPackedLoader::kWindowSize);

// ---------------------------------------------------------------------------
// lzssLoader

lzssLoader::lzssLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : LzPackedLoader(factory, owner)
{
}

void lzssLoader::doOpen(const char* nativeName)
{
    if (!openPacked(nativeName, N - F))
        return;
    // Zero has bit 8 clear after the first shift, so the first readBlock call begins by reading a
    // flag byte.
    mFlags = 0;
}

bool lzssLoader::nextInput(uint8_t* value)
{
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    *value = inner->readByte();
    // Any error reported by the inner loader is copied to this loader, and the read stops.
    if (inner->error() == OSS_OK)
        return true;
    setError(inner->error());
    return false;
}

bool lzssLoader::readBlock(uint8_t* data, int count)
{
    if (!mInner) {
        setError(OSS_NOT_OPEN);
        return false;
    }
    int done = 0;
    while (done < count) {
        if (copyNext(data, &done))
            continue;
        mFlags >>= 1;
        // A flag byte is held with 0xff00 above it, so bit 8 stays set for exactly eight shifts.
        // For example, 0x05 becomes 0xff05, and after eight items only 0x00ff is left, which asks
        // for a new flag byte.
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
        // The position is 12 bits: the low byte, plus the high nibble of the second byte moved to
        // bits 8-11. The length is the low nibble plus THRESHOLD + 1, giving 3 to 18. For example,
        // low 0x34 and high 0x5a give position 0x534 and length 13.
        startCopy(low | (high & 0xf0) << 4, (high & 0x0f) + THRESHOLD + 1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// ItemWriter

void ItemWriter::putLiteral(uint8_t value, OssSaver* out)
{
    // mCode[0] is the group's flag byte, and mMask is this item's bit in it; only literals set
    // their bit.
    mCode[0] |= mMask;
    mCode[mCodeUsed++] = value;
    endItem(out);
}

void ItemWriter::putMatch(int length, int position, OssSaver* out)
{
    mCode[mCodeUsed++] = uint8_t(position);
    // This is the same packing readBlock takes apart: the low byte of the position, then its bits
    // 8-11 above the length minus 3.
    mCode[mCodeUsed++] = uint8_t(((position >> 4) & 0xf0) | (length - (THRESHOLD + 1)));
    endItem(out);
}

void ItemWriter::endItem(OssSaver* out)
{
    // After the eighth item the mask shifts out to zero, and the group is written. A group is at
    // most one flag byte plus eight two-byte matches, which is why mCode holds 17 bytes.
    mMask = uint8_t(mMask << 1);
    if (mMask != 0)
        return;
    out->write(mCode, mCodeUsed);
    mCode[0] = 0;
    mCodeUsed = 1;
    mMask = 1;
}

void ItemWriter::flush(OssSaver* out)
{
    // mCodeUsed of 1 means only the flag byte is there and no items, so nothing is written.
    if (mCodeUsed > 1)
        out->write(mCode, mCodeUsed);
    mCodeUsed = 1;
}
