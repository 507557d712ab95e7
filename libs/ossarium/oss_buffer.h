#pragma once

#include <cstdint>

#include "oss_base.h"

// Buffered readers and writers: the byte-level stream operations served
// from memory blocks, with storage reached only in whole blocks.

struct OssBuffer {
    uint8_t* data = nullptr;
    void* allocation = nullptr;
    int capacity = 0;
    int used = 0;

    OssBuffer() = default;
    OssBuffer(const OssBuffer&) = delete;
    OssBuffer& operator=(const OssBuffer&) = delete;
    ~OssBuffer() { release(); }

    // Frees a previous allocation; false when the new one fails (the record
    // is then empty).
    bool allocate(int size, int alignment = 1);
    void release();
};

template <class T> class BufferedFile;

template <>
class BufferedFile<OssLoader> : public OssLoader {
public:
    using OssLoader::OssLoader;
    // Makes the next block current.
    virtual bool fill() = 0;

protected:
    OssBuffer* mCurrent = nullptr;
};

template <>
class BufferedFile<OssSaver> : public OssSaver {
public:
    using OssSaver::OssSaver;
    // Makes room in a full current buffer.
    virtual bool flushFull() = 0;

protected:
    OssBuffer* mCurrent = nullptr;
};

class BufferedLoader : public BufferedFile<OssLoader> {
public:
    using BufferedFile<OssLoader>::BufferedFile;

    bool seek(int offset, bool relative) override;
    int read(void* buffer, int count) override;
    uint8_t readByte() override;
    uint16_t read16() override;
    uint32_t read32() override;
    int position() override;
    int bytesLeft() override;

    virtual bool canSeek() { return true; }
    virtual bool seekBlock(int offset) { return seekStorage(offset); }
    virtual bool seekStorage(int offset);

protected:
    // Forward skip for streams that cannot seek.
    bool skipForward(int count);

    int mCursor = 0;
    int mRemaining = 0;
    int mEnd = 0;
};

class SingleBufferedLoader : public BufferedLoader {
public:
    SingleBufferedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize,
                         int alignment = 1);
    bool open(const char* name) override;
    bool fill() override;
    // Delivers exactly count bytes of storage into data.
    virtual bool readBlock(uint8_t* data, int count) = 0;

protected:
    OssBuffer mBuffer;
};

class DoubleBufferedLoader : public BufferedLoader {
public:
    DoubleBufferedLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize,
                         int alignment = 1);
    bool open(const char* name) override;
    bool close() override;
    bool fill() override;
    bool seekBlock(int offset) override;
    // Whole blocks that a read wants go straight to the caller's memory
    // when the storage can still redirect the request in flight.
    int read(void* buffer, int count) override;
    // Starts (or performs) the delivery of count bytes into data.
    virtual bool readBlock(uint8_t* data, int count) = 0;
    // Finishes the delivery started last.
    virtual bool waitRead() = 0;
    // Moves the request in flight to other memory; false when it cannot.
    virtual bool retargetRead(uint8_t*) { return false; }

protected:
    bool startRead();
    OssBuffer& other() { return mCurrent == &mA ? mB : mA; }

    OssBuffer mA;
    OssBuffer mB;
    bool mInFlight = false;
};

class BufferedSaver : public BufferedFile<OssSaver> {
public:
    using BufferedFile<OssSaver>::BufferedFile;

    bool write(const void* buffer, int count) override;
    bool writeByte(uint8_t value) override;
    // Values that fit the current buffer are stored in place.
    bool write16(uint16_t value) override;
    bool write32(uint32_t value) override;
    bool writeFloat(float value) override;
    bool close() override;
    // Pushes everything collected to storage.
    virtual bool flushAll() = 0;
};

class SingleBufferedSaver : public BufferedSaver {
public:
    SingleBufferedSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize);
    bool open(const char* name) override;
    bool flushFull() override;
    bool flushAll() override;
    // Whole blocks that find the buffer empty go straight to storage.
    bool write(const void* buffer, int count) override;
    virtual bool writeBlock(const uint8_t* data, int count) = 0;

protected:
    OssBuffer mBuffer;
};

class DoubleBufferedSaver : public BufferedSaver {
public:
    DoubleBufferedSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize);
    bool open(const char* name) override;
    bool flushFull() override;
    bool flushAll() override;
    virtual bool writeBlock(const uint8_t* data, int count) = 0;
    virtual bool waitWrite() = 0;

protected:
    bool issueWrite();

    OssBuffer mA;
    OssBuffer mB;
    bool mInFlight = false;
};
