#pragma once

#include "oss_wrapper.h"

// Sub-range readers that take a Loader's place while attached, and the
// byte-swapping reader and writer. A sub-range reader reads only its own
// bytes and ends with END_OF_FILE at its end.

class ParasiteLoader : public OssLoader {
public:
    // Attaches to the handle's current stream at its position.
    ParasiteLoader(OssWrapper<OssLoader>* handle, int length, bool detachOnDestruction);
    // Unattached, for opening by name (then it reads a whole file).
    ParasiteLoader(OssFactory* factory, OssWrapper<OssLoader>* owner);
    ~ParasiteLoader() override;

    // Skips what was not read and gives the handle its parent stream back.
    void detach(OssWrapper<OssLoader>* handle);

    void doOpen(const char* nativeName) override;
    bool seek(int offset, bool relative) override;
    int read(void* buffer, int count) override;
    uint8_t readByte() override;
    uint16_t read16() override;
    uint32_t read32() override;
    int position() override;
    int bytesLeft() override;

    int start() const { return mStart; }
    int length() const { return mLength; }
    void setRange(int start, int length)
    {
        mStart = start;
        mLength = length;
    }
    OssLoader* parent() const { return static_cast<OssLoader*>(mInner); }

protected:
    void takeParentError(OssLoader* parent);

    int mStart = 0;
    int mLength = 0;
    OssWrapper<OssLoader>* mDetachTarget = nullptr;
};

class EndianLoader : public ParasiteLoader {
public:
    using ParasiteLoader::ParasiteLoader;
    uint16_t read16() override;
    uint32_t read32() override;
};

class EndianSaver : public OssSaver {
public:
    using OssSaver::OssSaver;
    bool write(const void* buffer, int count) override;
    bool writeByte(uint8_t value) override;
    bool write16(uint16_t value) override;
    bool write32(uint32_t value) override;
    bool writeFloat(float value) override;
};
