/*
 * Declares the C-library back end: the errno mapping, a single-buffered loader and saver that each
 * hold a FILE, a finder built on the directory finder, the remove, mkdir and rmdir actions, and
 * the factory that creates them all.
 */
#pragma once

#include <cstdio>

#include "oss_buffer.h"
#include "oss_finder.h"
#include "win/oss_directory_finder.h"

// A second back end over the C library's buffered files.

// errno (errno itself when given 0) onto the library's codes.
int ossStdioError(int errnoValue);

class StdioLoader : public SingleBufferedLoader {
public:
    StdioLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize);
    ~StdioLoader() override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool seekStorage(int offset) override;
    bool readBlock(uint8_t* data, int count) override;

private:
    // Null while not open. doOpen's failure paths and doClose reset it, and the destructor closes
    // any FILE still held.
    FILE* mFile = nullptr;
};

// Options "a" (append) and "t" (text mode) choose the fopen mode.
class StdioSaver : public SingleBufferedSaver {
public:
    StdioSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize);
    ~StdioSaver() override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool writeBlock(const uint8_t* data, int count) override;
    const char* mode() const { return mMode; }

private:
    FILE* mFile = nullptr;
    // May hold 't' as its second letter, but fopen itself always receives binary mode.
    char mMode[3] = "wb";
};

class StdioFinder : public DirectoryFinder {
public:
    using DirectoryFinder::DirectoryFinder;
    // Does not fill the information record.
    const char* next(OssFileInfo*) override { return DirectoryFinder::next(nullptr); }
};

class StdioRemover : public OssRemover {
public:
    using OssRemover::OssRemover;
    // The whole action happens in doOpen, so doClose has nothing to undo.
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};

class StdioMkdir : public OssMkdir {
public:
    using OssMkdir::OssMkdir;
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};

class StdioRmdir : public OssRmdir {
public:
    using OssRmdir::OssRmdir;
    void doOpen(const char* nativeName) override;
    void doClose() override {}
};

class StdioFactory : public OssFactory {
public:
    StdioFactory(const char* prefix, const char* baseFolder, char separator = '/',
                 int bufferSize = 16384);
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;
    OssSaver* createSaver(OssWrapper<OssSaver>* owner) override;
    OssFinder* createFinder(OssWrapper<OssFinder>* owner) override;
    OssRemover* createRemover(OssWrapper<OssRemover>* owner) override;
    OssMkdir* createMkdir(OssWrapper<OssMkdir>* owner) override;
    OssRmdir* createRmdir(OssWrapper<OssRmdir>* owner) override;

private:
    // Passed to every loader and saver. A constructor argument of zero or less becomes 16384.
    int mBufferSize;
};
