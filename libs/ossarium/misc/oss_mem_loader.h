#pragma once

#include "oss_buffer.h"
#include "oss_factory.h"

// Whole files kept in memory, shared by name between any number of readers.

struct MemFile {
    OssBuffer data;  // capacity and used equal the file size
    char name[OSS_NAME_SIZE] = {};
    int references = 0;
    MemFile* previous = nullptr;
    MemFile* next = nullptr;
};

// The file of that name (compared case-insensitively), loaded and linked in
// at the head when create is set and it is not there yet (empty when the
// name cannot be read).
MemFile* memFileFind(const char* name, bool create);
MemFile* memFileAcquire(const char* name);
void memFileRelease(MemFile* file);
// Releases one reference of the file of that name; nothing when absent.
void memFileRemove(const char* name);
void memFileReleaseAll();
int memFileCount();

class MemLoader : public BufferedLoader {
public:
    using BufferedLoader::BufferedLoader;
    ~MemLoader() override;
    bool open(const char* name) override;
    void doOpen(const char* nativeName) override;
    void doClose() override;
    bool fill() override;

private:
    MemFile* mFile = nullptr;
    OssBuffer mView;  // the shared data, not owned
};

class MemFileFactory : public OssFactory {
public:
    using OssFactory::OssFactory;
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;
};
