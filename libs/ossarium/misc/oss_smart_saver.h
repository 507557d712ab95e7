#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "misc/oss_mem_saver.h"
#include "oss_wrapper.h"

// A field whose value, patched in on close, is position(plus label) -
// position(minus label) + constant; an empty label contributes nothing.
struct SmartField {
    std::string plus;
    std::string minus;
    int constant = 0;
    int width = 32;  // 16 or 32 bits

    SmartField() = default;
    // The plus label from a printf-style format (formatted into 256 bytes).
    explicit SmartField(const char* plusFormat, ...);
    // The plus label as the decimal text of a number.
    explicit SmartField(int plusLabel);

    static SmartField minusLabel(int label);
    static SmartField minusFormat(const char* format, ...);
    // The distance from the first label to the second.
    static SmartField distance(int minusLabel, int plusLabel);
    static SmartField distanceFormat(const char* minusLabel, const char* plusFormat, ...);
    static SmartField fromConstant(int constant);
};

// Over storage that can overwrite what it took (a plain file), a large
// output streams: full blocks, all but the last two, go to the storage from
// a writer thread while the output grows, and fields and patches that land
// in them are written in place. The storage's stream belongs to the writer
// until the close. The writer holds at most maxQueuedBlocks blocks; when it
// has no room the output waits, so a save to slow storage keeps no more
// than a few blocks in memory.
class OssSmartSaver : public MemSaver {
public:
    // Output size from which full blocks start streaming.
    static constexpr int64_t streamFrom = int64_t{2} * largeBlockSize;
    // Blocks handed to the writer and not yet written, at most.
    static constexpr int maxQueuedBlocks = 8;

    OssSmartSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize);
    ~OssSmartSaver() override;

    static const void* marker();
    const void* typeId() const override { return marker(); }

    bool open(const char* name) override;
    bool flushFull() override;
    bool flushAll() override;
    // True while blocks go to storage before the close.
    bool streaming() const { return mWriter != nullptr; }

    // Bytes written through this saver so far.
    int position() const;
    void label(int number);
    void label(const char* format, ...);
    void labelAt(int position, int number);
    void labelAt(int position, const char* format, ...);
    void writeField(const SmartField& field);
    void writeField(std::span<const SmartField> fields);
    // Overwrites bytes written earlier (the range must lie inside what was
    // written); the cost does not grow with the position.
    bool patch(int position, const void* data, int count);
    bool patch32(int position, uint32_t value);  // little-endian

private:
    struct Label {
        int position;
        std::string name;
    };
    struct Pending {
        int position;
        std::vector<SmartField> fields;
    };

    class Writer;

    void addLabel(int position, std::string name);
    // Overwrites output bytes, in memory or, for blocks already handed
    // to the writer, in storage.
    bool store(int64_t position, const void* data, int count);
    // Hands the blocks before index `end` to the writer.
    void handOff(size_t end);
    // Waits for the writer and takes the storage back; its error or OSS_OK.
    int finishStreaming();
    // False when a field names a label that was never defined.
    bool resolveFields();
    const Label* findLabel(const std::string& name) const;

    int64_t mTotal = 0;
    std::vector<Pending> mPending;
    std::vector<Label> mLabels;
    std::unique_ptr<Writer> mWriter;
    size_t mResident = 0;  // index of the first block still in memory
};

// Block size of the default "smart" file system (4096).
int ossSmartBlockSize();

// The "smart" file system: its savers collect the output in memory and
// write it to the file named after the "|" on close.
class SmartFactory : public OssFactory {
public:
    SmartFactory(const char* prefix, const char* baseFolder, char separator, int blockSize);
    OssSaver* createSaver(OssWrapper<OssSaver>* owner) override;
    int blockSize() const { return mBlockSize; }

private:
    int mBlockSize;
};

// A Saver whose output passes through a smart saver: a named file with the
// "smart" prefix uses the one it creates, any other gets one put in front.
class SmartSaver : public Saver {
public:
    explicit SmartSaver(const char* name = nullptr, int flag = 0);
    bool open(const char* name, int flag) override;

    void label(const char* format, ...);
    void writeField(const SmartField& field);
    int position() const;
    bool patch(int position, const void* data, int count);
    bool patch32(int position, uint32_t value);
    OssSmartSaver* smart() const { return mSmart; }

private:
    OssSmartSaver* mSmart = nullptr;
};
