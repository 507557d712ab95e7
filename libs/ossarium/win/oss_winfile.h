#pragma once

#include <cstdint>
#include <string>

#include "oss_buffer.h"
#include "oss_finder.h"
#include "win/oss_directory_finder.h"

// The file system of plain paths and mounted folders, over POSIX files.

class WinFileFactory : public OssFactory {
public:
    WinFileFactory(const char* prefix, const char* baseFolder, char separator = '/',
                   int bufferSize = 16384);

    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;
    OssSaver* createSaver(OssWrapper<OssSaver>* owner) override;
    OssFinder* createFinder(OssWrapper<OssFinder>* owner) override;
    OssRemover* createRemover(OssWrapper<OssRemover>* owner) override;
    OssMkdir* createMkdir(OssWrapper<OssMkdir>* owner) override;
    OssRmdir* createRmdir(OssWrapper<OssRmdir>* owner) override;

    int bufferSize() const { return mBufferSize; }

protected:
    int mBufferSize;
};

// Maps an errno value (errno itself when given 0) onto the library's codes.
// With a path, ENOENT tells FILE_NOT_FOUND (the folder exists) from
// PATH_NOT_FOUND (it does not).
int ossWinError(int errnoValue, const char* path = nullptr);

class WinFileLoader : public DoubleBufferedLoader {
public:
    WinFileLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize);
    ~WinFileLoader() override;

    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool seekStorage(int offset) override;
    // Records the request; waitRead performs it, so a request in flight
    // can still be moved to the caller's memory.
    bool readBlock(uint8_t* data, int count) override;
    bool waitRead() override;
    bool retargetRead(uint8_t* data) override;

    int fileDescriptor() const { return mFile; }

protected:
    int mFile = -1;
    int64_t mOffset = 0;  // file offset of the next request
    bool mPending = false;
    uint8_t* mPendingData = nullptr;
    int mPendingCount = 0;
    int64_t mPendingOffset = 0;
};

// Writes to a hidden temporary sibling and renames it over the target only
// when the close succeeds, so a failed save leaves the old file intact. A
// target that is a symbolic link is followed: the file it names is replaced
// and the link stays. The old file's mode, owner and group are kept where
// the process may set them. The disk starts writing a large output while
// it is still being written, so the flush on close waits less.
class WinFileSaver : public SingleBufferedSaver {
public:
    WinFileSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize);
    ~WinFileSaver() override;

    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;
    bool canWriteAt() const override { return true; }
    bool writeAt(int64_t position, const void* data, int count) override;

protected:
    void discard();
    void startWriteback();

    int mFile = -1;
    int64_t mStored = 0;     // bytes in the file
    int64_t mWriteback = 0;  // bytes whose writeback has been started
    std::string mTarget;
    std::string mTemporary;
};

class WinFileFinder : public DirectoryFinder {
public:
    using DirectoryFinder::DirectoryFinder;
};

class WinFileRemover : public OssRemover {
public:
    using OssRemover::OssRemover;
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};

class WinFileMkdir : public OssMkdir {
public:
    using OssMkdir::OssMkdir;
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};

class WinFileRmdir : public OssRmdir {
public:
    using OssRmdir::OssRmdir;
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};
