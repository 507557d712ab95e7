/*
 * Provides a 32-bit hash (value times 31 plus each byte), and stream layers that append it to
 * saved data and check it on load. ChecksumSaver feeds each block to the checksum before passing
 * it to the inner saver, then writes the result when it closes. ChecksumLoader reads the whole
 * inner file at open, hashes all but its last size() bytes and compares them with the stored sum.
 * It then serves only the data part from memory. Both layers seed the checksum from the option
 * "hash" and delete the checksum object they hold, and ChecksumFactory creates them.
 */
#include "misc/oss_checksum_hash.h"

#include <cstring>

bool OssChecksumHash::reset(uint32_t seed)
{
    mValue = seed;
    return true;
}

bool OssChecksumHash::update(const void* data, int count)
{
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    uint32_t value = mValue;
    // Unsigned arithmetic wraps modulo 2^32. For example, seed 0 and bytes 1, 2 give 1, then
    // 1*31+2 = 33.
    for (int i = 0; i < count; ++i)
        value = value * 31u + bytes[i];
    mValue = value;
    return true;
}

const uint8_t* OssChecksumHash::result()
{
    // The bytes come out little-endian: 0x12345678 becomes 78 56 34 12. The pointer stays valid
    // until the next call to result.
    for (int i = 0; i < 4; ++i)
        mBytes[i] = uint8_t(mValue >> (8 * i));
    return mBytes;
}

OssChecksum* ossNewChecksumHash()
{
    return new OssChecksumHash;
}

// ---------------------------------------------------------------------------
// ChecksumSaver

ChecksumSaver::ChecksumSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize,
                             OssChecksum* checksum)
    : SingleBufferedSaver(factory, owner, bufferSize), mChecksum(checksum ? checksum : ossNewChecksumHash())
{
}

ChecksumSaver::~ChecksumSaver()
{
    delete mChecksum;
}

void ChecksumSaver::doOpen(const char* nativeName)
{
    if (!openInner(nativeName))
        return;
    // If seeding fails, the inner saver just opened is closed again, so the stream is left in the
    // error state with nothing open.
    if (!mChecksum->reset(uint32_t(optionInt("hash")))) {
        setError(OSS_UNKNOWN_ERROR);
        SingleBufferedSaver::doClose();
    }
}

bool ChecksumSaver::writeBlock(const uint8_t* data, int count)
{
    // Hashing comes before the write, so the sum covers exactly the bytes passed to the inner
    // saver.
    if (!mChecksum->update(data, count)) {
        setError(OSS_UNKNOWN_ERROR);
        return false;
    }
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    inner->write(data, count);
    if (inner->error() != OSS_OK) {
        setError(inner->error());
        return false;
    }
    return true;
}

void ChecksumSaver::doClose()
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    // The checksum is appended only when every write so far succeeded, so a failed output never
    // gets a sum that looks valid.
    if (inner && mError == OSS_OK) {
        const uint8_t* const sum = mChecksum->result();
        if (!sum)
            setError(OSS_UNKNOWN_ERROR);
        else if (!inner->write(sum, mChecksum->size()))
            setError(inner->error() ? inner->error() : OSS_UNKNOWN_ERROR);
    }
    // An inner saver that failed must not replace its file.
    if (inner && mError != OSS_OK && inner->error() == OSS_OK)
        inner->setError(mError);
    SingleBufferedSaver::doClose();
}

// ---------------------------------------------------------------------------
// ChecksumLoader

ChecksumLoader::ChecksumLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, OssChecksum* checksum)
    : BufferedLoader(factory, owner), mChecksum(checksum ? checksum : ossNewChecksumHash())
{
    // BufferedLoader serves reads from mCurrent, which here is always the verified copy in mData.
    mCurrent = &mData;
}

ChecksumLoader::~ChecksumLoader()
{
    delete mChecksum;
}

bool ChecksumLoader::open(const char* name)
{
    // The cursor state is cleared before opening, so a reopened loader never serves bytes from the
    // file before.
    mCursor = 0;
    mRemaining = 0;
    mEnd = 0;
    mData.release();
    return BufferedLoader::open(name);
}

void ChecksumLoader::doOpen(const char* nativeName)
{
    if (!openInner(nativeName))
        return;
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    const int size = inner->bytesLeft();
    // A negative size means the inner loader cannot tell its length, and the file cannot be
    // verified without it.
    if (size < 0 || !mData.allocate(size, 1)) {
        BufferedLoader::doClose();
        setError(OSS_BAD_CHECKSUM);
        return;
    }
    const int got = inner->read(mData.data, size);
    const int innerError = inner->error();
    // The inner loader is closed as soon as the bytes are in memory; every later read comes from
    // mData.
    BufferedLoader::doClose();
    if (got != size || innerError != OSS_OK) {
        setError(innerError ? innerError : OSS_END_OF_FILE);
        return;
    }
    if (!mChecksum->reset(uint32_t(optionInt("hash")))) {
        setError(OSS_UNKNOWN_ERROR);
        return;
    }
    // A file shorter than the checksum, for example 3 bytes against a 4-byte sum, gives a negative
    // length and is rejected.
    const int length = size - mChecksum->size();
    if (length < 0) {
        setError(OSS_BAD_CHECKSUM);
        return;
    }
    // The data is hashed in pieces of at most 1024 bytes; a length of 2500 is hashed as 1024, 1024
    // and 452.
    for (int done = 0; done < length; done += 1024) {
        const int piece = length - done < 1024 ? length - done : 1024;
        if (!mChecksum->update(mData.data + done, piece)) {
            setError(OSS_UNKNOWN_ERROR);
            return;
        }
    }
    const uint8_t* const sum = mChecksum->result();
    if (!sum) {
        setError(OSS_UNKNOWN_ERROR);
        return;
    }
    if (std::memcmp(sum, mData.data + length, size_t(mChecksum->size())) != 0) {
        setError(OSS_BAD_CHECKSUM);
        return;
    }
    // mEnd stops at length, so the trailing checksum bytes are never served to the reader.
    mData.used = length;
    mCursor = 0;
    mEnd = length;
    mRemaining = 0;
}

bool ChecksumLoader::fill()
{
    // The whole file is already in memory, so any request past it means end of file.
    setError(OSS_END_OF_FILE);
    return false;
}

// ---------------------------------------------------------------------------
// ChecksumFactory

ChecksumFactory::ChecksumFactory(const char* prefix, const char* baseFolder, char separator,
                                 int bufferSize)
    : OssFactory(prefix, baseFolder, separator), mBufferSize(bufferSize)
{
}

OssLoader* ChecksumFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    return new ChecksumLoader(this, owner);
}

OssSaver* ChecksumFactory::createSaver(OssWrapper<OssSaver>* owner)
{
    return new ChecksumSaver(this, owner, mBufferSize);
}
