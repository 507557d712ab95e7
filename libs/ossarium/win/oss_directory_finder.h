#pragma once

#include "oss_finder.h"

// The directory search of both back ends: entries of the pattern's folder
// whose names match its last part, over opendir and fnmatch.
class DirectoryFinder : public OssFinder {
public:
    using OssFinder::OssFinder;
    ~DirectoryFinder() override;

    void doOpen(const char* nativePattern) override;
    void doClose() override;
    // Fills the information record when one is given.
    const char* next(OssFileInfo* info) override;

protected:
    void* mDirectory = nullptr;  // DIR*
    char mFolder[OSS_NAME_SIZE] = {};
    char mGlob[2 * OSS_NAME_SIZE] = {};
    char mResult[OSS_NAME_SIZE] = {};
    int mNameOffset = 0;  // where found names go in mResult
};

// Splits a native pattern at its last separator into folder and the
// fnmatch form of the name pattern ("*.*" is "*"; only "*" and "?" are
// wildcards).
void ossSplitPattern(const char* pattern, char separator, char* folder, int folderSize,
                     char* glob, int globSize);
// Whether a directory entry name is hidden (".", ".." and dot names).
bool ossHiddenName(const char* name);
