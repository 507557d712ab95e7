/*
 * Buffered loaders and savers built on block operations: readBlock and waitRead for loading,
 * writeBlock and waitWrite for saving, and seekStorage, which refuses unless overridden. A loader
 * keeps three values: mEnd, the storage offset just past the loaded buffer; mRemaining, the bytes
 * in storage beyond it; and mCursor, the read offset in the current buffer. Its position,
 * bytesLeft and seek all derive from these. The double-buffered kinds keep one block read or write
 * in flight in the second buffer. They wait for it before reusing that buffer, seeking, reopening
 * or closing.
 */
#include "oss_buffer.h"

#include <cstring>

#include "oss_internal.h"

// Over-allocates by alignment - 1 and rounds the address up, while allocation keeps the raw
// pointer for release. With address 0x1003 and alignment 16, data is 0x1010. Any failure leaves
// the buffer released with zero capacity.
bool OssBuffer::allocate(int size, int alignment)
{
    release();
    if (size < 0 || alignment < 1 || (alignment & (alignment - 1)) != 0)
        return false;
    void* const block = OSS_ALLOC(size_t(size) + size_t(alignment) - 1);
    if (!block)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (address + uintptr_t(alignment) - 1) & ~(uintptr_t(alignment) - 1);
    allocation = block;
    data = reinterpret_cast<uint8_t*>(aligned);
    capacity = size;
    used = 0;
    return true;
}

void OssBuffer::release()
{
    ossRelease(allocation);
    allocation = nullptr;
    data = nullptr;
    capacity = 0;
    used = 0;
}

// ---------------------------------------------------------------------------
// BufferedLoader

uint8_t BufferedLoader::readByte()
{
    // Returns 0 when no refill is possible; fill has then set the error.
    if (!mCurrent || mCursor >= mCurrent->used) {
        if (!fill())
            return 0;
    }
    return mCurrent->data[mCursor++];
}

uint16_t BufferedLoader::read16()
{
    // The fast path applies only when both bytes are in the current buffer; otherwise the base
    // reads across the refill.
    if (mCurrent && mCursor + 2 <= mCurrent->used) {
        const uint8_t* const p = mCurrent->data + mCursor;
        mCursor += 2;
        return uint16_t(p[0] | p[1] << 8);
    }
    return OssLoader::read16();
}

uint32_t BufferedLoader::read32()
{
    if (mCurrent && mCursor + 4 <= mCurrent->used) {
        const uint8_t* const p = mCurrent->data + mCursor;
        mCursor += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return OssLoader::read32();
}

int BufferedLoader::read(void* buffer, int count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (count > 0) {
        if (!mCurrent || mCursor >= mCurrent->used) {
            if (!fill())
                break;
        }
        const int available = mCurrent->used - mCursor;
        const int n = available < count ? available : count;
        std::memcpy(out, mCurrent->data + mCursor, size_t(n));
        mCursor += n;
        out += n;
        count -= n;
        done += n;
    }
    return done;
}

// The current buffer starts at mEnd - used in storage. With mEnd 8192, used 4096 and cursor 10,
// the position is 4106.
int BufferedLoader::position()
{
    const int used = mCurrent ? mCurrent->used : 0;
    return mEnd + mCursor - used;
}

// Unread bytes in the current buffer plus those still in storage.
int BufferedLoader::bytesLeft()
{
    if (!mCurrent)
        return mRemaining;
    return mRemaining + mCurrent->used - mCursor;
}

bool BufferedLoader::seekStorage(int)
{
    return false;
}

bool BufferedLoader::skipForward(int count)
{
    while (count > 0) {
        if (!mCurrent || mCursor >= mCurrent->used) {
            if (!fill())
                return false;
        }
        const int available = mCurrent->used - mCursor;
        const int n = available < count ? available : count;
        mCursor += n;
        count -= n;
    }
    return true;
}

// mEnd + mRemaining is the total size. A target inside the current buffer (start to mEnd) or the
// next block (mEnd to mEnd + capacity) is reached without repositioning storage.
bool BufferedLoader::seek(int offset, bool relative)
{
    const int used = mCurrent ? mCurrent->used : 0;
    const int capacity = mCurrent ? mCurrent->capacity : 0;
    const int64_t start = int64_t(mEnd) - used;
    const int64_t size = int64_t(mEnd) + mRemaining;
    const int64_t target = relative ? int64_t(offset) + start + mCursor : int64_t(offset);
    if (target < 0) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    if (target < size) {
        // The next block follows in storage, so fill reads it and the cursor becomes the target
        // minus the old mEnd. With mEnd 4096, capacity 4096 and target 5000, the cursor lands at
        // 904.
        if (target >= mEnd && target < int64_t(mEnd) + capacity) {
            if (!fill())
                return false;
            mCursor = int(target - (int64_t(mEnd) - mCurrent->used));
            return true;
        }
        if (target >= start && target < mEnd) {
            mCursor = int(target - start);
            return true;
        }
        // Storage that cannot seek can only be read forward from the current position; a backward
        // target is refused.
        if (!canSeek()) {
            const int64_t skip = target - start - mCursor;
            if (skip < 0) {
                setError(OSS_INVALID_ARGUMENT);
                return false;
            }
            return skipForward(int(skip));
        }
        if (capacity <= 0) {
            setError(OSS_INVALID_ARGUMENT);
            return false;
        }
        // Seeks to the block start below the target while keeping mEnd + mRemaining equal to the
        // size. With capacity 4096 and target 10000, e is 1808 and the block starts at 8192. fill
        // then loads that block, and the cursor lands at 1808.
        const int64_t e = target % capacity;
        mRemaining = int(mRemaining + mEnd + e - target);
        mEnd = int(target - e);
        if (!seekBlock(int(target - e)))
            return false;
        if (!fill())
            return false;
        mCursor = int(e);
        return true;
    }
    // Landing exactly at the size succeeds with an empty buffer. Beyond it, the stream is still
    // moved to the end, but END_OF_FILE is set and false returned.
    if (target > size)
        setError(OSS_END_OF_FILE);
    if (mCurrent)
        mCurrent->used = 0;
    mEnd = int(size);
    mRemaining = 0;
    mCursor = 0;
    return target == size;
}

// ---------------------------------------------------------------------------
// SingleBufferedLoader

SingleBufferedLoader::SingleBufferedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner,
                                           int bufferSize, int alignment)
    : BufferedLoader(factory, owner)
{
    mBuffer.allocate(bufferSize, alignment);
    mCurrent = &mBuffer;
}

bool SingleBufferedLoader::open(const char* name)
{
    mCursor = 0;
    mRemaining = 0;
    mEnd = 0;
    mBuffer.used = 0;
    return BufferedLoader::open(name);
}

// Reads the smaller of the capacity and the bytes left: capacity 4096 with 1000 left loads 1000.
// With nothing left it sets END_OF_FILE. mEnd and mRemaining advance only after a successful read.
bool SingleBufferedLoader::fill()
{
    ossCallFillHook();
    if (mError != OSS_OK)
        return false;
    if (!mBuffer.data && mBuffer.capacity > 0) {
        setError(OSS_OUT_OF_MEMORY);
        return false;
    }
    const int n = mBuffer.capacity < mRemaining ? mBuffer.capacity : mRemaining;
    mBuffer.used = n > 0 ? n : 0;
    mCursor = 0;
    if (n < 1) {
        setError(OSS_END_OF_FILE);
        return false;
    }
    if (!readBlock(mBuffer.data, n)) {
        mBuffer.used = 0;
        // A failed read that reported nothing still leaves an error, so callers see the fill fail.
        if (mError == OSS_OK)
            setError(OSS_UNKNOWN_ERROR);
        return false;
    }
    mEnd += n;
    mRemaining -= n;
    return true;
}

// ---------------------------------------------------------------------------
// DoubleBufferedLoader

DoubleBufferedLoader::DoubleBufferedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner,
                                           int bufferSize, int alignment)
    : BufferedLoader(factory, owner)
{
    mA.allocate(bufferSize, alignment);
    mB.allocate(bufferSize, alignment);
    mCurrent = &mA;
}

bool DoubleBufferedLoader::open(const char* name)
{
    // A read still in flight from the previous file must finish before the buffers are reset.
    if (mInFlight) {
        mInFlight = false;
        waitRead();
    }
    mCursor = 0;
    mRemaining = 0;
    mEnd = 0;
    mA.used = 0;
    mB.used = 0;
    mCurrent = &mA;
    if (!BufferedLoader::open(name))
        return false;
    if (!mA.data || !mB.data) {
        setError(OSS_OUT_OF_MEMORY);
        return false;
    }
    // With mCurrent on mA and mA empty, the first read goes into mB, and the first fill switches
    // to it.
    return startRead();
}

bool DoubleBufferedLoader::startRead()
{
    if (mError != OSS_OK)
        return false;
    OssBuffer& next = other();
    // used is set before the read so fill knows how many bytes arrive; mRemaining drops only when
    // fill takes the block. When nothing is left, no read starts and the next fill reports
    // END_OF_FILE.
    const int n = next.capacity < mRemaining ? next.capacity : mRemaining;
    next.used = n > 0 ? n : 0;
    if (n < 1) {
        mInFlight = false;
        return true;
    }
    mInFlight = readBlock(next.data, n);
    return mInFlight;
}

bool DoubleBufferedLoader::fill()
{
    ossCallFillHook();
    if (!mInFlight) {
        if (mError == OSS_OK)
            setError(OSS_END_OF_FILE);
        return false;
    }
    // After the wait, the other buffer becomes current and the counters advance by its size. The
    // next read then goes into the buffer just consumed.
    mInFlight = false;
    if (!waitRead())
        return false;
    OssBuffer& next = other();
    mCurrent = &next;
    mEnd += next.used;
    mRemaining -= next.used;
    mCursor = 0;
    return startRead();
}

int DoubleBufferedLoader::read(void* buffer, int count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (count > 0) {
        if (mCursor >= mCurrent->used) {
            OssBuffer& next = other();
            const int n = next.used;
            // Applies when the caller wants at least the whole pending block and retargetRead
            // takes the caller's buffer at out. The block then lands there without a copy: with
            // 4096 pending and 10000 wanted, 4096 bytes are delivered directly.
            if (mInFlight && n > 0 && count >= n && retargetRead(out)) {
                ossCallFillHook();
                mInFlight = false;
                if (!waitRead())
                    break;
                // The block went to the caller: the current buffer is empty
                // and stands at the new end.
                mEnd += n;
                mRemaining -= n;
                mCursor = 0;
                mCurrent->used = 0;
                out += n;
                count -= n;
                done += n;
                if (!startRead())
                    break;
                continue;
            }
            if (!fill())
                break;
        }
        const int available = mCurrent->used - mCursor;
        const int n = available < count ? available : count;
        std::memcpy(out, mCurrent->data + mCursor, size_t(n));
        mCursor += n;
        out += n;
        count -= n;
        done += n;
    }
    return done;
}

bool DoubleBufferedLoader::seekBlock(int offset)
{
    // A pending read belongs to the old position, so it is waited out and discarded. The emptied
    // buffer and the new read at offset prepare the fill that seek calls next.
    if (mInFlight) {
        mInFlight = false;
        if (!waitRead())
            return false;
    }
    if (!seekStorage(offset))
        return false;
    mCurrent->used = 0;
    return startRead();
}

bool DoubleBufferedLoader::close()
{
    if (mInFlight) {
        mInFlight = false;
        waitRead();
    }
    return BufferedLoader::close();
}

// ---------------------------------------------------------------------------
// BufferedSaver

bool BufferedSaver::writeByte(uint8_t value)
{
    if (!mCurrent)
        return false;
    if (mCurrent->used >= mCurrent->capacity && !flushFull())
        return false;
    // Checked again after the flush: with a zero-capacity buffer the flush succeeds yet leaves no
    // room, so the byte is refused.
    if (mCurrent->used >= mCurrent->capacity)
        return false;
    mCurrent->data[mCurrent->used++] = value;
    return true;
}

bool BufferedSaver::write(const void* buffer, int count)
{
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    if (!mCurrent)
        return count <= 0;
    while (count > 0) {
        if (mCurrent->used >= mCurrent->capacity) {
            if (!flushFull() || mCurrent->used >= mCurrent->capacity)
                return false;
        }
        const int room = mCurrent->capacity - mCurrent->used;
        const int n = room < count ? room : count;
        std::memcpy(mCurrent->data + mCurrent->used, in, size_t(n));
        mCurrent->used += n;
        in += n;
        count -= n;
    }
    return true;
}

bool BufferedSaver::write16(uint16_t value)
{
    // Near the buffer end, the base splits the value into bytes so that the flush happens between
    // them.
    if (!mCurrent || mCurrent->capacity - mCurrent->used < 2)
        return OssSaver::write16(value);
    uint8_t* const p = mCurrent->data + mCurrent->used;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    mCurrent->used += 2;
    return true;
}

bool BufferedSaver::write32(uint32_t value)
{
    if (!mCurrent || mCurrent->capacity - mCurrent->used < 4)
        return OssSaver::write32(value);
    uint8_t* const p = mCurrent->data + mCurrent->used;
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
    mCurrent->used += 4;
    return true;
}

bool BufferedSaver::writeFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return BufferedSaver::write32(bits);
}

bool BufferedSaver::close()
{
    if (!mOpen)
        return false;
    // The flush result is not checked here, so the close goes ahead and finishClose decides the
    // result by mError.
    flushAll();
    if (!mOpen)
        return false;
    doClose();
    return finishClose();
}

// ---------------------------------------------------------------------------
// SingleBufferedSaver

SingleBufferedSaver::SingleBufferedSaver(OssFactory* factory, OssWrapper<OssSaver>* owner,
                                         int bufferSize)
    : BufferedSaver(factory, owner)
{
    mBuffer.allocate(bufferSize, 1);
    mCurrent = &mBuffer;
}

bool SingleBufferedSaver::open(const char* name)
{
    mBuffer.used = 0;
    if (!BufferedSaver::open(name))
        return false;
    // A missing buffer is found only after the base open succeeded. The inner stream is therefore
    // closed and the flag cleared directly, without close(), which would flush first.
    if (!mBuffer.data) {
        setError(OSS_OUT_OF_MEMORY);
        doClose();
        mOpen = false;
        return false;
    }
    return true;
}

bool SingleBufferedSaver::flushFull()
{
    if (mError != OSS_OK)
        return false;
    if (mBuffer.used == 0)
        return true;
    // The buffer is emptied before writing, whether or not the write succeeds.
    const int n = mBuffer.used;
    mBuffer.used = 0;
    return writeBlock(mBuffer.data, n);
}

bool SingleBufferedSaver::flushAll()
{
    return flushFull();
}

bool SingleBufferedSaver::write(const void* buffer, int count)
{
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    const int capacity = mBuffer.capacity;
    // Writes shorter than a block take the ordinary buffered path. With capacity 4096, 1000 bytes
    // buffered and count 10000, 3096 bytes complete and flush the buffer. Then 4096 go out
    // directly and the last 2808 stay buffered.
    if (capacity <= 0 || !mBuffer.data || count < capacity)
        return BufferedSaver::write(in, count);
    // Top up a partly filled buffer, then hand whole blocks to storage
    // without copying them.
    if (mBuffer.used > 0) {
        const int room = capacity - mBuffer.used;
        if (!BufferedSaver::write(in, room) || !flushFull())
            return false;
        in += room;
        count -= room;
    }
    if (mError != OSS_OK)
        return false;
    const int whole = count - count % capacity;
    if (whole > 0 && !writeBlock(in, whole))
        return false;
    return BufferedSaver::write(in + whole, count - whole);
}

// ---------------------------------------------------------------------------
// DoubleBufferedSaver

DoubleBufferedSaver::DoubleBufferedSaver(OssFactory* factory, OssWrapper<OssSaver>* owner,
                                         int bufferSize)
    : BufferedSaver(factory, owner)
{
    mA.allocate(bufferSize, 1);
    mB.allocate(bufferSize, 1);
    mCurrent = &mA;
}

bool DoubleBufferedSaver::open(const char* name)
{
    mA.used = 0;
    mB.used = 0;
    mInFlight = false;
    mCurrent = &mA;
    if (!BufferedSaver::open(name))
        return false;
    if (!mA.data || !mB.data) {
        setError(OSS_OUT_OF_MEMORY);
        doClose();
        mOpen = false;
        return false;
    }
    return true;
}

bool DoubleBufferedSaver::issueWrite()
{
    if (mError != OSS_OK)
        return false;
    // At most one write is in flight: the previous one is waited for first, so the buffer swapped
    // to next is free. used is cleared at once, but the write keeps using those bytes until the
    // next issueWrite waits.
    if (mInFlight) {
        mInFlight = false;
        if (!waitWrite())
            return false;
    }
    const int n = mCurrent->used;
    mCurrent->used = 0;
    mInFlight = writeBlock(mCurrent->data, n);
    return mInFlight;
}

bool DoubleBufferedSaver::flushFull()
{
    if (mCurrent->used == 0 || !issueWrite())
        return false;
    // The swap happens only after the write is issued, so new bytes never go into the buffer being
    // written.
    mCurrent = mCurrent == &mA ? &mB : &mA;
    return true;
}

bool DoubleBufferedSaver::flushAll()
{
    // Writes any partial buffer, then waits for the last write. All bytes are in storage on
    // return, and the current buffer can be reused.
    if (mCurrent->used > 0 && !issueWrite())
        return false;
    if (mInFlight) {
        mInFlight = false;
        if (!waitWrite())
            return false;
    }
    return true;
}
