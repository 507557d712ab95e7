#pragma once

#include <cstdint>

#include "win/oss_winfile.h"

// A file reader that writes everything it reads into a second file: the
// copy goes to the destination (the name's last option without "=") under
// a temporary name, which becomes the destination on close. An existing
// destination is never replaced.
class CopyingLoader : public WinFileLoader {
public:
    CopyingLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize);
    ~CopyingLoader() override;

    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool close() override;
    // Every byte must pass through to the copy: seeking skips forward.
    bool canSeek() override { return false; }
    bool readBlock(uint8_t* data, int count) override;
    bool waitRead() override;
    // The copy is written from the loader's own buffers.
    bool retargetRead(uint8_t*) override { return false; }

    // Reads one more block; false once the source has been read through.
    bool copyStep();

private:
    void closeCopy();

    char mTemporary[OSS_NAME_SIZE] = {};
    const char* mDestination = nullptr;
    int mCopy = -1;
    int64_t mCopyOffset = 0;
    const uint8_t* mBlockData = nullptr;
    int mBlockCount = 0;
};

// Mounts whose loaders are copying readers.
class CopyingFileFactory : public WinFileFactory {
public:
    using WinFileFactory::WinFileFactory;
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;
};
