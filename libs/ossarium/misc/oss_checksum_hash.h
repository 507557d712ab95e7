#pragma once

#include <cstdint>

#include "oss_buffer.h"
#include "oss_factory.h"

// Exchangeable checksum algorithms and the streams that append a checksum
// to a file and verify it when reading.

class OssChecksum {
public:
    virtual ~OssChecksum() = default;
    virtual bool reset(uint32_t seed) = 0;
    virtual bool update(const void* data, int count) = 0;
    // The checksum's bytes, or null.
    virtual const uint8_t* result() = 0;
    virtual int size() = 0;
};

// value = value * 31 + byte, 32-bit; the result is the value little-endian.
class OssChecksumHash : public OssChecksum {
public:
    bool reset(uint32_t seed) override;
    bool update(const void* data, int count) override;
    const uint8_t* result() override;
    int size() override { return 4; }

private:
    uint32_t mValue = 0;
    uint8_t mBytes[4] = {};
};

OssChecksum* ossNewChecksumHash();

// Passes its data to the inner saver and appends the checksum on close;
// the option "hash" seeds it. Owns its checksum (a hash when given null).
class ChecksumSaver : public SingleBufferedSaver {
public:
    ChecksumSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize,
                  OssChecksum* checksum = nullptr);
    ~ChecksumSaver() override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;

private:
    OssChecksum* mChecksum;
};

// Reads the whole inner file, verifies its trailing checksum (BAD_CHECKSUM
// when it differs) and then serves the data without it.
class ChecksumLoader : public BufferedLoader {
public:
    ChecksumLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, OssChecksum* checksum = nullptr);
    ~ChecksumLoader() override;
    bool open(const char* name) override;
    void doOpen(const char* nativeName) override;
    bool fill() override;

private:
    OssChecksum* mChecksum;
    OssBuffer mData;
};

// A file system whose streams carry checksums: "sum(hash=5)|data|file".
class ChecksumFactory : public OssFactory {
public:
    ChecksumFactory(const char* prefix, const char* baseFolder, char separator = '/',
                    int bufferSize = 16384);
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;
    OssSaver* createSaver(OssWrapper<OssSaver>* owner) override;

private:
    int mBufferSize;
};
