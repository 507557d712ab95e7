/*
 * Implements a sub-range reader that takes a handle's place and serves only a window of its parent
 * stream, together with a byte-swapping reader and writer. The attaching constructor takes the
 * parent's current position as mStart and installs itself in the handle. After that, seek, read,
 * position and bytesLeft all work relative to mStart and are capped at mLength. detach skips
 * whatever was not read and gives the handle its parent back. EndianLoader swaps 16- and 32-bit
 * values read through this window, and EndianSaver swaps them before passing them to its inner
 * saver.
 */
#include "oss_parasite.h"

#include <algorithm>
#include <cstring>

// mDetachTarget is set only when detachOnDestruction is true, so only then does the destructor
// detach.
ParasiteLoader::ParasiteLoader(OssWrapper<OssLoader>* handle, int length, bool detachOnDestruction)
    : OssLoader(nullptr, handle), mLength(length), mDetachTarget(detachOnDestruction ? handle : nullptr)
{
    OssLoader* const parent = handle ? handle->stream() : nullptr;
    mInner = parent;
    mStart = parent ? parent->position() : 0;
    // From here on, code reading through the handle is held to the range.
    if (handle)
        handle->setStream(this);
    mOpen = true;
}

ParasiteLoader::ParasiteLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : OssLoader(factory, owner)
{
}

ParasiteLoader::~ParasiteLoader()
{
    if (mDetachTarget)
        detach(mDetachTarget);
}

void ParasiteLoader::detach(OssWrapper<OssLoader>* handle)
{
    OssLoader* const parent = this->parent();
    if (parent) {
        // Skipping the rest leaves the parent just past the range. Example: with start 100 and
        // length 50, after 20 bytes are read, seek(30, true) moves the parent to 150. A negative
        // count means the parent was moved beyond the range.
        const int left = bytesLeft();
        if (left > 0)
            seek(left, true);
        else if (left < 0)
            setError(OSS_END_OF_FILE);
    }
    // The handle is restored only if it still holds this reader, so a stream installed in it later
    // is not overwritten.
    if (handle && handle->stream() == this)
        handle->setStream(parent);
    mOpen = false;
    mInner = nullptr;
    mDetachTarget = nullptr;
}

void ParasiteLoader::doOpen(const char* nativeName)
{
    OssLoader::doOpen(nativeName);
    // When opened by name, the range starts at 0 and covers whatever the parent has left.
    mStart = 0;
    mLength = parent() ? parent()->bytesLeft() : 0;
}

bool ParasiteLoader::seek(int offset, bool relative)
{
    OssLoader* const parent = this->parent();
    if (!parent) {
        setError(OSS_NOT_OPEN);
        return false;
    }
    // The target is computed in 64 bits so that offset plus position cannot overflow int. A target
    // equal to mLength, the end of the range, is allowed.
    const int64_t target = relative ? int64_t(offset) + position() : int64_t(offset);
    if (target > mLength || target < 0) {
        setError(target < 0 ? OSS_INVALID_ARGUMENT : OSS_END_OF_FILE);
        return false;
    }
    parent->seek(int(mStart + target), false);
    if (parent->error() != OSS_OK) {
        setError(parent->error());
        return false;
    }
    return true;
}

// Reads stop at the end of the range: a read that reaches past it delivers
// what is left and sets END_OF_FILE. An error of the parent is copied here,
// so that whatever reads through this stream sees it.
int ParasiteLoader::read(void* buffer, int count)
{
    OssLoader* const parent = this->parent();
    if (!parent || count <= 0)
        return 0;
    // bytesLeft can be negative if the parent was moved past the range; it is clamped to 0.
    // Example: count 100 with 30 left reads 30 and then sets END_OF_FILE.
    const int wanted = std::min(count, std::max(bytesLeft(), 0));
    const int got = wanted > 0 ? parent->read(buffer, wanted) : 0;
    takeParentError(parent);
    if (wanted < count && mError == OSS_OK)
        setError(OSS_END_OF_FILE);
    return got;
}

uint8_t ParasiteLoader::readByte()
{
    OssLoader* const parent = this->parent();
    if (!parent)
        return 0;
    if (bytesLeft() < 1) {
        setError(OSS_END_OF_FILE);
        return 0;
    }
    const uint8_t value = parent->readByte();
    takeParentError(parent);
    return value;
}

uint16_t ParasiteLoader::read16()
{
    OssLoader* const parent = this->parent();
    // With fewer than 2 bytes left, the base class read16 handles the request instead of the
    // parent.
    if (!parent || bytesLeft() < 2)
        return OssLoader::read16();
    const uint16_t value = parent->read16();
    takeParentError(parent);
    return value;
}

uint32_t ParasiteLoader::read32()
{
    OssLoader* const parent = this->parent();
    if (!parent || bytesLeft() < 4)
        return OssLoader::read32();
    const uint32_t value = parent->read32();
    takeParentError(parent);
    return value;
}

void ParasiteLoader::takeParentError(OssLoader* parent)
{
    // Only the first error is kept; a later parent error does not overwrite it.
    if (parent->error() != OSS_OK && mError == OSS_OK)
        setError(parent->error());
}

int ParasiteLoader::position()
{
    OssLoader* const parent = this->parent();
    return parent ? parent->position() - mStart : 0;
}

int ParasiteLoader::bytesLeft()
{
    OssLoader* const parent = this->parent();
    // Example: start 100, length 50, parent at 120 gives 30.
    return parent ? mLength + mStart - parent->position() : 0;
}

uint16_t EndianLoader::read16()
{
    const uint16_t value = ParasiteLoader::read16();
    // Swaps the two bytes, so 0x1234 becomes 0x3412.
    return uint16_t(value >> 8 | value << 8);
}

uint32_t EndianLoader::read32()
{
    return __builtin_bswap32(ParasiteLoader::read32());
}

bool EndianSaver::write(const void* buffer, int count)
{
    // mInner holds the inner saver. Without one, every write fails.
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    return inner && inner->write(buffer, count);
}

bool EndianSaver::writeByte(uint8_t value)
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    return inner && inner->writeByte(value);
}

bool EndianSaver::write16(uint16_t value)
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    return inner && inner->write16(uint16_t(value >> 8 | value << 8));
}

bool EndianSaver::write32(uint32_t value)
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    return inner && inner->write32(__builtin_bswap32(value));
}

bool EndianSaver::writeFloat(float value)
{
    uint32_t bits;
    // The float's bits are copied unchanged and written as a swapped 32-bit value.
    std::memcpy(&bits, &value, sizeof bits);
    return write32(bits);
}
