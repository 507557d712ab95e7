#pragma once

#include <cstdint>

#include "oss_wrapper.h"

// Directory search, file removal and directory creation and removal.

struct OssFileInfo {
    char name[OSS_NAME_SIZE];  // the pattern's directory part and the entry's name
    char* namePart;            // the entry's own name inside name
    // Times in nanoseconds since 1970-01-01 UTC ("creation" is the status
    // change time of the entry).
    int64_t creationTime;
    int64_t lastWriteTime;
    int64_t lastAccessTime;
    int64_t size;
};

class OssFinder : public TypedOssBase<OssFinder> {
public:
    OssFinder(OssFactory* factory, OssWrapper<OssFinder>* owner) : TypedOssBase(factory, owner) {}
    OssBase* createFromFactory(OssFactory* factory) override;

    // The next entry matching pattern and mode, or null (also for every
    // later call). The text stays valid until the next call or the close.
    virtual const char* next(OssFileInfo* info) = 0;

    int mode() const { return mMode; }
    void setMode(int mode) { mMode = mode; }

protected:
    int mMode = 0;  // 1 = directories, anything else = files
};

class OssRemover : public TypedOssBase<OssRemover> {
public:
    OssRemover(OssFactory* factory, OssWrapper<OssRemover>* owner) : TypedOssBase(factory, owner) {}
    OssBase* createFromFactory(OssFactory* factory) override;
};

class OssMkdir : public TypedOssBase<OssMkdir> {
public:
    OssMkdir(OssFactory* factory, OssWrapper<OssMkdir>* owner) : TypedOssBase(factory, owner) {}
    OssBase* createFromFactory(OssFactory* factory) override;
};

class OssRmdir : public TypedOssBase<OssRmdir> {
public:
    OssRmdir(OssFactory* factory, OssWrapper<OssRmdir>* owner) : TypedOssBase(factory, owner) {}
    OssBase* createFromFactory(OssFactory* factory) override;
};

class FileFinder : public OssWrapper<OssFinder> {
public:
    explicit FileFinder(const char* pattern = nullptr, int findDirectories = 0, int flag = 0);
    bool open(const char* pattern, int flag) override;
    const char* name() const override;
    // The next matching name, or null when there is none (or no stream).
    const char* next(OssFileInfo* info = nullptr);

private:
    int mFindDirectories;
};

class FileRemover : public OssWrapper<OssRemover> {
public:
    explicit FileRemover(const char* name = nullptr, int flag = 0);
    const char* name() const override { return "Removing"; }
};

class DirectoryCreator : public OssWrapper<OssMkdir> {
public:
    explicit DirectoryCreator(const char* name = nullptr, int flag = 0);
    const char* name() const override { return "Creating directory"; }
};

// True when a search over the name finds an entry of the kind asked for.
bool ossExists(const char* name, int directories = 0, int flag = 0);
