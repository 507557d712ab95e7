/*
 * Collects saver output in a chain of OssBuffer blocks and passes it to the inner saver on close.
 * Large blocks are reused between savers through a process-wide spare list. flushFull adds a block
 * whose size doubles up to a cap, and records in mStarts the output offset where it begins.
 * outputSize and storeAt use these offsets to find bytes by position. flushAll writes the chain or
 * marks the inner saver failed, and resetBlocks then gives back every block after the first.
 * LazySaver keeps the chain until close and writes the file only when its bytes differ from the
 * file on disk, or when told to always write.
 */
#include "misc/oss_mem_saver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "oss_finder.h"
#include "oss_internal.h"

namespace {

// Large blocks freed by one saver wait here for the next, so repeated saves
// of a big output reuse memory the process already touched instead of
// faulting in fresh pages. Few are kept: a saver that streams reuses its own
// blocks as they are written, and memory kept here stays with the process.
struct SpareBlocks {
    // The lock guards the list because blocks are taken and given back from any thread, including
    // the streaming writer in the smart saver.
    std::mutex lock;
    std::vector<OssBuffer*> blocks;
};

// Blocks taken from takeBlock and not yet given back.
std::atomic<int> gBlocksInUse{0};

// The list is created once, on first use, and never destroyed; creating it also installs
// releaseSpareBlocks as the hook for releasing kept memory.
SpareBlocks& spareBlocks()
{
    // Blocks kept here would meet allocations that a test makes fail.
    static SpareBlocks* const spare = [] {
        ossSetKeptMemoryRelease(&MemSaver::releaseSpareBlocks);
        return new SpareBlocks;
    }();
    return *spare;
}

OssBuffer* takeBlock(int capacity)
{
    // Only blocks of exactly largeBlockSize are reused; every other size is freshly allocated.
    if (capacity == MemSaver::largeBlockSize) {
        SpareBlocks& spare = spareBlocks();
        const std::lock_guard<std::mutex> guard(spare.lock);
        if (!spare.blocks.empty()) {
            OssBuffer* const block = spare.blocks.back();
            spare.blocks.pop_back();
            // Only used is cleared; a reused block still holds its old bytes until they are
            // overwritten.
            block->used = 0;
            gBlocksInUse.fetch_add(1, std::memory_order_relaxed);
            return block;
        }
    }
    // nothrow means a failed allocation returns null, which flushFull reports as
    // OSS_OUT_OF_MEMORY.
    OssBuffer* const block = new (std::nothrow) OssBuffer;
    if (block && block->allocate(capacity, 1)) {
        gBlocksInUse.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    delete block;
    return nullptr;
}

void giveBack(OssBuffer* block)
{
    if (!block)
        return;
    // The in-use count drops even when the block is kept as a spare.
    gBlocksInUse.fetch_sub(1, std::memory_order_relaxed);
    if (block->capacity == MemSaver::largeBlockSize) {
        SpareBlocks& spare = spareBlocks();
        const std::lock_guard<std::mutex> guard(spare.lock);
        // When maxSpareBlocks blocks are already kept, further large blocks are deleted.
        if (spare.blocks.size() < size_t(MemSaver::maxSpareBlocks)) {
            spare.blocks.push_back(block);
            return;
        }
    }
    delete block;
}

}  // namespace

MemSaver::MemSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize)
    : BufferedSaver(factory, owner)
{
    // A blockSize of 0 or less leaves the first block empty, and flushFull then refuses to grow
    // with OSS_INVALID_ARGUMENT.
    if (blockSize > 0)
        mFirst.allocate(blockSize, 1);
    // mFirst is entry 0 for the saver's whole life and is never given back; resetBlocks starts at
    // index 1.
    mBlocks.push_back(&mFirst);
    mStarts.push_back(0);
    mCurrent = &mFirst;
}

MemSaver::~MemSaver()
{
    resetBlocks();
}

void MemSaver::releaseSpareBlocks()
{
    SpareBlocks& spare = spareBlocks();
    const std::lock_guard<std::mutex> guard(spare.lock);
    for (OssBuffer* block : spare.blocks)
        delete block;
    spare.blocks.clear();
}

int MemSaver::blocksInUse()
{
    return gBlocksInUse.load(std::memory_order_relaxed);
}

int MemSaver::spareBlockCount()
{
    SpareBlocks& spare = spareBlocks();
    const std::lock_guard<std::mutex> guard(spare.lock);
    return int(spare.blocks.size());
}

void MemSaver::recycleBlock(OssBuffer* block)
{
    giveBack(block);
}

void MemSaver::dropBlock(size_t index)
{
    giveBack(mBlocks[index]);
    mBlocks[index] = nullptr;
}

void MemSaver::resetBlocks()
{
    for (size_t i = 1; i < mBlocks.size(); ++i)
        giveBack(mBlocks[i]);
    mBlocks.resize(1);
    mStarts.resize(1);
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
    // A first block with capacity but no data means its allocation failed.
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
    const int largest = mFirst.capacity > largeBlockSize ? mFirst.capacity : largeBlockSize;
    // Capacities double from the tail's size. With a first block of 4096, they run 8192, 16384 and
    // on up to 1048576, then stay there. With 3000, 768000 is followed by 1048576, because
    // anything above half the cap jumps straight to the cap, so the biggest blocks can be reused.
    const int capacity = tail->capacity <= largest / 2 ? tail->capacity * 2 : largest;
    OssBuffer* const block = takeBlock(capacity);
    if (!block) {
        mBlockFailed = true;
        setError(OSS_OUT_OF_MEMORY);
        return false;
    }
    // The new block starts where the full tail's bytes end, which keeps mStarts sorted for
    // storeAt.
    mStarts.push_back(mStarts.back() + tail->used);
    mBlocks.push_back(block);
    mCurrent = block;
    return true;
}

bool MemSaver::flushAll()
{
    OssSaver* const inner = static_cast<OssSaver*>(mInner);
    // Once a block was lost or an error occurred, the collected data is dropped instead of
    // written.
    if (mBlockFailed || mError != OSS_OK) {
        // The output is incomplete: the file beneath must not be replaced.
        if (inner)
            inner->setError(mError != OSS_OK ? mError : OSS_OUT_OF_MEMORY);
        resetBlocks();
        return false;
    }
    bool ok = true;
    for (OssBuffer* block : mBlocks) {
        // A first block without data ends the walk before anything is written.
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
    // Each call frees the block handed out by the previous call, never block 0. For example,
    // iterator 3 frees block 2 before returning block 3.
    if (freeAsYouGo && index > 1 && size_t(index - 1) < mBlocks.size())
        dropBlock(size_t(index - 1));
    // Past the end, the walk resets the iterator to 0; a freeing walk also returns the remaining
    // blocks.
    if (index < 0 || size_t(index) >= mBlocks.size() || !mBlocks[size_t(index)]->data) {
        if (freeAsYouGo)
            resetBlocks();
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
    return outputSize();
}

bool MemSaver::storeAt(int64_t position, const void* data, int count)
{
    if (position < 0 || count < 0 || position + count > outputSize())
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // The last block that starts at or before the position.
    size_t index = size_t(std::upper_bound(mStarts.begin(), mStarts.end(), position) - mStarts.begin()) - 1;
    int offset = int(position - mStarts[index]);
    while (count > 0) {
        OssBuffer* const block = mBlocks[index];
        // Copies are limited to each block's used bytes; the range check above ensures the loop
        // ends within the output.
        const int room = block->used - offset;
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

// The inner saver is not opened here; only the name is kept, so an unchanged output never touches
// the file.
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
    // A missing file, a file of another size or any differing chunk counts as different.
    FileFinder finder(mName.c_str(), 0, 0);
    if (!finder.next(nullptr))
        return false;
    Loader loader(mName.c_str(), 0);
    if (!loader.stream() || loader.error() != OSS_OK || loader->bytesLeft() != totalSize())
        return false;
    uint8_t chunk[4096];
    int iterator = 0;
    int size = 0;
    // The blocks are walked without freeing, so they can still be written if a difference is
    // found.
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
    // Identical content is discarded and the stream closes without opening the inner file.
    if (mError == OSS_OK && !mBlockFailed && compare && sameAsFile()) {
        resetBlocks();
        return finishClose();
    }
    // Only now is the inner saver opened with the stored name.
    if (mError == OSS_OK && !mBlockFailed)
        MemSaver::doOpen(mName.c_str());
    if (mError != OSS_OK || mBlockFailed) {
        // A lost block without an error code is reported as out of memory.
        if (mError == OSS_OK)
            setError(OSS_OUT_OF_MEMORY);
        resetBlocks();
        doClose();
        return finishClose();
    }
    // Errors from the write itself are left in mError for finishClose to report.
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
