#include "misc/oss_mem_saver.h"

#include <cstring>
#include <new>

#include "oss_finder.h"
#include "oss_internal.h"

MemSaver::MemSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize)
    : BufferedSaver(factory, owner)
{
    if (blockSize > 0)
        mFirst.allocate(blockSize, 1);
    mBlocks.push_back(&mFirst);
    mCurrent = &mFirst;
}

MemSaver::~MemSaver()
{
    resetBlocks();
}

void MemSaver::resetBlocks()
{
    for (size_t i = 1; i < mBlocks.size(); ++i)
        delete mBlocks[i];
    mBlocks.resize(1);
    mFirst.used = 0;
    mCurrent = &mFirst;
}

bool MemSaver::open(const char* name)
{
    resetBlocks();
    mBlockFailed = false;
    return BufferedSaver::open(name);
}

void MemSaver::doOpen(const char* nativeName)
{
    if (mFirst.capacity > 0 && !mFirst.data) {
        setError(OSS_OUT_OF_MEMORY);
        return;
    }
    BufferedSaver::doOpen(nativeName);
}

bool MemSaver::flushFull()
{
    OssBuffer* const tail = mBlocks.back();
    if (tail->used < tail->capacity)
        return true;
    if (mFirst.capacity <= 0) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    OssBuffer* const block = new (std::nothrow) OssBuffer;
    if (!block || !block->allocate(mFirst.capacity, 1)) {
        delete block;
        mBlockFailed = true;
        setError(OSS_OUT_OF_MEMORY);
        return false;
    }
    mBlocks.push_back(block);
    mCurrent = block;
    return true;
}

bool MemSaver::flushAll()
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    if (mBlockFailed || mError != OSS_OK) {
        // The output is incomplete: the file beneath must not be replaced.
        if (inner)
            inner->setError(mError != OSS_OK ? mError : OSS_OUT_OF_MEMORY);
        resetBlocks();
        return false;
    }
    bool ok = true;
    for (OssBuffer* block : mBlocks) {
        if (!inner || !ok || !block->data)
            break;
        inner->write(block->data, block->used);
        if (inner->error() != OSS_OK) {
            setError(inner->error());
            ok = false;
        }
    }
    resetBlocks();
    return ok;
}

const uint8_t* MemSaver::nextBlock(int* size, int* iterator, bool freeAsYouGo)
{
    const int index = *iterator;
    if (freeAsYouGo && index > 1 && size_t(index - 1) < mBlocks.size()) {
        delete mBlocks[size_t(index - 1)];
        mBlocks[size_t(index - 1)] = nullptr;
    }
    if (index < 0 || size_t(index) >= mBlocks.size() || !mBlocks[size_t(index)]->data) {
        if (freeAsYouGo) {
            for (size_t i = 1; i < mBlocks.size(); ++i)
                delete mBlocks[i];
            mBlocks.resize(1);
            mFirst.used = 0;
            mCurrent = &mFirst;
        }
        *iterator = 0;
        *size = 0;
        return nullptr;
    }
    *iterator = index + 1;
    *size = mBlocks[size_t(index)]->used;
    return mBlocks[size_t(index)]->data;
}

int64_t MemSaver::totalSize() const
{
    int64_t total = 0;
    for (const OssBuffer* block : mBlocks)
        total += block->used;
    return total;
}

bool MemSaver::storeAt(int64_t position, const void* data, int count)
{
    const int capacity = mFirst.capacity;
    if (position < 0 || count < 0 || capacity <= 0)
        return false;
    const int64_t written = int64_t(mBlocks.size() - 1) * capacity + mBlocks.back()->used;
    if (position + count > written)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t index = size_t(position / capacity);
    int offset = int(position % capacity);
    while (count > 0) {
        OssBuffer* const block = mBlocks[index];
        const int room = capacity - offset;
        const int n = room < count ? room : count;
        std::memcpy(block->data + offset, in, size_t(n));
        in += n;
        count -= n;
        ++index;
        offset = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// LazySaver

LazySaver::LazySaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize)
    : MemSaver(factory, owner, blockSize)
{
}

bool LazySaver::open(const char* name)
{
    mName.clear();
    return MemSaver::open(name);
}

void LazySaver::doOpen(const char* nativeName)
{
    if (mFirst.capacity > 0 && !mFirst.data) {
        setError(OSS_OUT_OF_MEMORY);
        return;
    }
    if (!nativeName || !nativeName[0]) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    mName = nativeName;
}

bool LazySaver::sameAsFile()
{
    FileFinder finder(mName.c_str(), 0, 0);
    if (!finder.next(nullptr))
        return false;
    Loader loader(mName.c_str(), 0);
    if (!loader.stream() || loader.error() != OSS_OK || loader->bytesLeft() != totalSize())
        return false;
    uint8_t chunk[4096];
    int iterator = 0;
    int size = 0;
    while (const uint8_t* block = nextBlock(&size, &iterator, false)) {
        for (int done = 0; done < size;) {
            const int want = size - done < int(sizeof chunk) ? size - done : int(sizeof chunk);
            if (loader->read(chunk, want) != want || std::memcmp(chunk, block + done, size_t(want)))
                return false;
            done += want;
        }
    }
    return true;
}

bool LazySaver::finishWrite(bool compare)
{
    if (!mOpen)
        return false;
    if (mError == OSS_OK && !mBlockFailed && compare && sameAsFile()) {
        resetBlocks();
        return finishClose();
    }
    if (mError == OSS_OK && !mBlockFailed)
        MemSaver::doOpen(mName.c_str());
    if (mError != OSS_OK || mBlockFailed) {
        if (mError == OSS_OK)
            setError(OSS_OUT_OF_MEMORY);
        resetBlocks();
        doClose();
        return finishClose();
    }
    flushAll();
    doClose();
    return finishClose();
}

bool LazySaver::close()
{
    return finishWrite(true);
}

bool LazySaver::closeAlways()
{
    return finishWrite(false);
}
