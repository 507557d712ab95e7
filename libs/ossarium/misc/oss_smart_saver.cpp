/*
 * Extends MemSaver with named labels and fields that refer to them, and can stream finished blocks
 * to storage on a background Writer thread. writeField reserves zero bytes and records its terms,
 * and label records a position under a name. At flushAll each field becomes the plus positions
 * minus the minus positions plus constants, stored little- or big-endian. Streaming starts once
 * output reaches streamFrom and the inner saver supports writeAt. The writer then owns that saver
 * and receives the blocks older than the last two, and patches to bytes already handed off go to
 * it as positioned writes. SmartSaver finds an OssSmartSaver layer in a Saver's chain or adds one
 * on top.
 */
#include "misc/oss_smart_saver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "oss_internal.h"

namespace {

constexpr int kLabelSize = 256;
// Only the address is used, as the type id that identifies OssSmartSaver layers.
char gSmartMarker;

std::string formatLabel(const char* format, va_list args)
{
    char text[kLabelSize];
    // Labels longer than kLabelSize - 1 characters are cut off by vsnprintf.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return text;
}

std::string numberLabel(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// SmartField

SmartField::SmartField(const char* plusFormat, ...)
{
    va_list args;
    va_start(args, plusFormat);
    plus = formatLabel(plusFormat, args);
    va_end(args);
}

SmartField::SmartField(int plusLabel) : plus(numberLabel(plusLabel)) {}

SmartField SmartField::minusLabel(int label)
{
    SmartField field;
    field.minus = numberLabel(label);
    return field;
}

SmartField SmartField::minusFormat(const char* format, ...)
{
    SmartField field;
    va_list args;
    va_start(args, format);
    field.minus = formatLabel(format, args);
    va_end(args);
    return field;
}

SmartField SmartField::distance(int minusLabel, int plusLabel)
{
    SmartField field;
    field.minus = numberLabel(minusLabel);
    field.plus = numberLabel(plusLabel);
    return field;
}

SmartField SmartField::distanceFormat(const char* minusLabel, const char* plusFormat, ...)
{
    SmartField field;
    field.minus = minusLabel ? minusLabel : "";
    va_list args;
    va_start(args, plusFormat);
    field.plus = formatLabel(plusFormat, args);
    va_end(args);
    return field;
}

SmartField SmartField::fromConstant(int constant)
{
    SmartField field;
    field.constant = constant;
    return field;
}

// ---------------------------------------------------------------------------
// OssSmartSaver::Writer

// Writes handed-off blocks and patches to the storage in the order they
// come, on a thread of its own. Handing over a block waits while the writer
// holds maxQueuedBlocks. After the first failure it only frees the blocks it
// is given.
class OssSmartSaver::Writer {
public:
    // mThread is the last member, so the lock, queue and flags are built before run starts on the
    // new thread.
    explicit Writer(OssSaver* storage) : mStorage(storage), mThread([this] { run(); }) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { finish(); }

    OssSaver* storage() const { return mStorage; }
    int error() const { return mError.load(std::memory_order_relaxed); }

    // A block of output; an owned one is recycled once written.
    void write(OssBuffer* block, bool owned)
    {
        {
            std::unique_lock<std::mutex> lock(mLock);
            // A full queue blocks the caller until the writer frees room, which bounds memory
            // while streaming.
            mRoom.wait(lock, [this] { return mBlocksHeld < maxQueuedBlocks; });
            ++mBlocksHeld;
            mJobs.push_back(Job{block, owned, 0, {}});
        }
        mWake.notify_one();
    }
    void patch(int64_t position, const void* data, int count)
    {
        const uint8_t* const bytes = static_cast<const uint8_t*>(data);
        {
            const std::lock_guard<std::mutex> guard(mLock);
            // The bytes are copied into the job, so the caller's buffer can be reused at once;
            // patches do not count toward maxQueuedBlocks.
            mJobs.push_back(Job{nullptr, false, position, std::vector<uint8_t>(bytes, bytes + count)});
        }
        mWake.notify_one();
    }
    // Waits until everything handed over is done.
    int finish()
    {
        {
            const std::lock_guard<std::mutex> guard(mLock);
            // run exits only when the queue is empty, so every job handed over before finish is
            // still performed.
            mClosing = true;
        }
        mWake.notify_one();
        if (mThread.joinable())
            mThread.join();
        return error();
    }

private:
    struct Job {
        OssBuffer* block;
        bool owned;
        int64_t position;
        std::vector<uint8_t> bytes;
    };

    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mLock);
                mWake.wait(lock, [this] { return mClosing || !mJobs.empty(); });
                if (mJobs.empty())
                    return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            perform(job);
            // Patch jobs hold no block, so they neither recycle memory nor free queue room.
            if (!job.block)
                continue;
            // The first block belongs to the saver and is never recycled here.
            if (job.owned)
                recycleBlock(job.block);
            {
                const std::lock_guard<std::mutex> guard(mLock);
                --mBlocksHeld;
            }
            mRoom.notify_one();
        }
    }

    void perform(const Job& job)
    {
        // After the first failure, nothing more is written, but blocks still pass through, so
        // owned ones are recycled and senders are not blocked.
        if (error() != OSS_OK)
            return;
        const bool done = job.block ? mStorage->write(job.block->data, job.block->used)
                                    : mStorage->writeAt(job.position, job.bytes.data(), int(job.bytes.size()));
        if (done && mStorage->error() == OSS_OK)
            return;
        const int code = mStorage->error();
        // A failed write with no error code from storage is kept as OSS_UNKNOWN_ERROR.
        mError.store(code != OSS_OK ? code : OSS_UNKNOWN_ERROR, std::memory_order_relaxed);
    }

    OssSaver* const mStorage;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mRoom;
    std::deque<Job> mJobs;
    int mBlocksHeld = 0;
    bool mClosing = false;
    std::atomic<int> mError{OSS_OK};
    std::thread mThread;
};

// ---------------------------------------------------------------------------
// OssSmartSaver

OssSmartSaver::OssSmartSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize)
    : MemSaver(factory, owner, blockSize)
{
}

// A storage dropped unclosed commits nothing.
OssSmartSaver::~OssSmartSaver()
{
    finishStreaming();
}

const void* OssSmartSaver::marker()
{
    return &gSmartMarker;
}

bool OssSmartSaver::open(const char* name)
{
    finishStreaming();
    // A new output keeps every block in memory again until streaming starts.
    mResident = 0;
    return MemSaver::open(name);
}

bool OssSmartSaver::flushFull()
{
    // A write that failed on the writer thread surfaces on the next block boundary.
    if (mWriter && mWriter->error() != OSS_OK) {
        setError(mWriter->error());
        return false;
    }
    if (!MemSaver::flushFull())
        return false;
    // Keep the block just filled and the new tail: the patches of a writer
    // mostly land close behind it.
    if (mBlocks.size() < 3 || outputSize() < streamFrom || mError != OSS_OK)
        return true;
    if (!mWriter) {
        auto* const storage = static_cast<OssSaver*>(mInner);
        // Storage without positioned writes cannot take late patches, so the whole output stays in
        // memory.
        if (!storage || !storage->canWriteAt())
            return true;
        mWriter = std::make_unique<Writer>(storage);
        // While streaming, only the writer thread uses the storage; finishStreaming gives it back
        // to mInner.
        mInner = nullptr;
    }
    // The two newest blocks stay in memory, and everything before them is handed off.
    handOff(mBlocks.size() - 2);
    return true;
}

void OssSmartSaver::handOff(size_t end)
{
    for (; mResident < end; ++mResident) {
        OssBuffer* const block = mBlocks[mResident];
        const bool owned = block != &mFirst;
        mWriter->write(block, owned);
        // An owned block now belongs to the writer, so its entry is nulled; mFirst stays in place.
        if (owned)
            mBlocks[mResident] = nullptr;
    }
}

int OssSmartSaver::finishStreaming()
{
    if (!mWriter)
        return OSS_OK;
    // This joins the writer thread, so every handed-off block and patch is written or dropped
    // before the storage returns to mInner.
    const int result = mWriter->finish();
    mInner = mWriter->storage();
    mWriter.reset();
    return result;
}

bool OssSmartSaver::store(int64_t at, const void* data, int count)
{
    if (at < 0 || count < 0 || at + count > outputSize())
        return false;
    // mStarts[mResident] is the offset of the first block still in memory. With nothing streamed
    // this is 0, so the writer is never used.
    const int64_t residentStart = mStarts[mResident];
    if (at >= residentStart)
        return storeAt(at, data, count);
    // A range that straddles the boundary is split. With the boundary at 8192, at 8190 and count 4
    // send 2 bytes to the writer and store 2 in memory.
    const int early = int(std::min<int64_t>(count, residentStart - at));
    mWriter->patch(at, data, early);
    return storeAt(at + early, static_cast<const uint8_t*>(data) + early, count - early);
}

int OssSmartSaver::position() const
{
    return int(outputSize());
}

void OssSmartSaver::addLabel(int position, std::string name)
{
    mLabels.push_back(Label{position, std::move(name)});
}

void OssSmartSaver::label(int number)
{
    addLabel(position(), numberLabel(number));
}

void OssSmartSaver::label(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    addLabel(position(), formatLabel(format, args));
    va_end(args);
}

void OssSmartSaver::labelAt(int at, int number)
{
    addLabel(at, numberLabel(number));
}

void OssSmartSaver::labelAt(int at, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    addLabel(at, formatLabel(format, args));
    va_end(args);
}

void OssSmartSaver::writeField(const SmartField& field)
{
    writeField(std::span<const SmartField>(&field, 1));
}

void OssSmartSaver::writeField(std::span<const SmartField> fields)
{
    if (fields.empty())
        return;
    mPending.push_back(Pending{position(), std::vector<SmartField>(fields.begin(), fields.end())});
    // A first field of any other width reserves no bytes, and resolveFields then stores none.
    if (fields[0].width == 16)
        write16(0);
    else if (fields[0].width == 32)
        write32(0);
}

bool OssSmartSaver::patch(int at, const void* data, int count)
{
    if (store(at, data, count))
        return true;
    setError(OSS_INVALID_ARGUMENT);
    return false;
}

bool OssSmartSaver::patch32(int at, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return patch(at, bytes, 4);
}

const OssSmartSaver::Label* OssSmartSaver::findLabel(const std::string& name) const
{
    // This binary search needs mLabels sorted by name, which resolveFields does before any lookup.
    const auto found = std::lower_bound(mLabels.begin(), mLabels.end(), name,
                                        [](const Label& l, const std::string& n) { return l.name < n; });
    if (found == mLabels.end() || found->name != name)
        return nullptr;
    return &*found;
}

bool OssSmartSaver::resolveFields()
{
    // A nonzero "endian" option reverses the stored bytes to big-endian.
    const bool bigEndian = optionInt("endian") != 0;
    std::sort(mLabels.begin(), mLabels.end(),
              [](const Label& a, const Label& b) { return a.name < b.name; });
    bool missing = false;
    for (const Pending& item : mPending) {
        uint32_t sum = 0;
        for (const SmartField& field : item.fields) {
            if (!field.plus.empty()) {
                const Label* const label = findLabel(field.plus);
                if (label)
                    sum += uint32_t(label->position);
                else
                    missing = true;
            }
            if (!field.minus.empty()) {
                const Label* const label = findLabel(field.minus);
                if (label)
                    sum -= uint32_t(label->position);
                else
                    missing = true;
            }
            // Every field in the group adds to one sum. For example, plus at 100, minus at 40 and
            // constant 4 give 64; the sum wraps at 32 bits.
            sum += uint32_t(field.constant);
        }
        const int width = item.fields[0].width;
        uint8_t bytes[4];
        int count = 0;
        if (width == 16) {
            count = 2;
            bytes[0] = uint8_t(sum);
            bytes[1] = uint8_t(sum >> 8);
        } else if (width == 32) {
            count = 4;
            for (int i = 0; i < 4; ++i)
                bytes[i] = uint8_t(sum >> (8 * i));
        }
        if (bigEndian)
            std::reverse(bytes, bytes + count);
        // The position was inside the output when the field was reserved, so it still lies inside
        // it here.
        store(item.position, bytes, count);
    }
    return !missing;
}

bool OssSmartSaver::flushAll()
{
    const bool resolved = resolveFields();
    mPending.clear();
    mLabels.clear();
    // Before closing the writer, every remaining block, the tail included, is handed off.
    if (mWriter && mError == OSS_OK && !mBlockFailed)
        handOff(mBlocks.size());
    const int streamed = finishStreaming();
    if (streamed != OSS_OK)
        setError(streamed);
    bool written = false;
    // mResident 0 means nothing was streamed, so the plain MemSaver write applies.
    if (mResident == 0) {
        written = MemSaver::flushAll();
    } else {
        // Everything went to storage already, or the output is given up.
        written = mError == OSS_OK && !mBlockFailed;
        // A streamed output that failed marks the storage failed so it does not replace the file.
        if (!written && mInner)
            mInner->setError(mError != OSS_OK ? mError : OSS_OUT_OF_MEMORY);
        resetBlocks();
        mResident = 0;
    }
    // A missing label still lets the file be written, with that label as 0.
    if (!resolved)
        setError(OSS_INVALID_ARGUMENT);
    return written && resolved;
}

// ---------------------------------------------------------------------------
// SmartFactory

SmartFactory::SmartFactory(const char* prefix, const char* baseFolder, char separator,
                           int blockSize)
    : OssFactory(prefix, baseFolder, separator), mBlockSize(blockSize)
{
}

OssSaver* SmartFactory::createSaver(OssWrapper<OssSaver>* owner)
{
    return new OssSmartSaver(this, owner, mBlockSize);
}

// ---------------------------------------------------------------------------
// SmartSaver

SmartSaver::SmartSaver(const char* name, int flag)
{
    // ossInit runs before anything opens.
    ossInit();
    if (name)
        open(name, flag);
}

bool SmartSaver::open(const char* name, int flag)
{
    mSmart = nullptr;
    if (!Saver::open(name, flag))
        return false;
    // An OssSmartSaver already in the chain is reused, and no second layer is added.
    for (OssBase* stream = mStream; stream; stream = stream->inner()) {
        if (stream->typeId() == OssSmartSaver::marker()) {
            mSmart = static_cast<OssSmartSaver*>(stream);
            return true;
        }
    }
    // Otherwise a new layer is put on top of the opened stream, with that stream as its inner
    // saver.
    OssSmartSaver* const smart = new OssSmartSaver(nullptr, this, ossSmartBlockSize());
    smart->open("");
    smart->setInner(mStream);
    mStream = smart;
    mSmart = smart;
    return smart->error() == OSS_OK;
}

void SmartSaver::label(const char* format, ...)
{
    if (!mSmart)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatLabel(format, args);
    va_end(args);
    // The text is passed through "%s" so any percent signs in it are not formatted again.
    mSmart->label("%s", text.c_str());
}

void SmartSaver::writeField(const SmartField& field)
{
    if (mSmart)
        mSmart->writeField(field);
}

int SmartSaver::position() const
{
    return mSmart ? mSmart->position() : 0;
}

bool SmartSaver::patch(int at, const void* data, int count)
{
    // Without a smart layer, patching always fails.
    return mSmart && mSmart->patch(at, data, count);
}

bool SmartSaver::patch32(int at, uint32_t value)
{
    return mSmart && mSmart->patch32(at, value);
}
