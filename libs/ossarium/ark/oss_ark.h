#pragma once

#include <cstdint>

#include "oss_factory.h"
#include "oss_parasite.h"

// Members of ".ark" archives: "folder/name" reads member "name" of
// "folder.ark", stored or packed, from one shared archive stream.

struct ArkEntry {
    int32_t type;    // 0 stored, 1 lzss, 2 lzhuf; others read as stored
    int32_t offset;  // in the body stream
    int32_t size;    // bytes in the body
    uint32_t key;    // name hash (hash table) or name offset (entry table)
};

// The name hash of the directory: h = h * 31 + lower-cased signed byte.
uint32_t arkNameHash(const char* name);

class ArkLoader : public ParasiteLoader {
public:
    // The texts are not copied. The copy template's "*" stands for the
    // archive name, which is also appended; without a template archives are
    // read from the source root.
    ArkLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, const char* sourceRoot,
              const char* cacheRoot, const char* copyTemplate);
    ~ArkLoader() override;

    void doOpen(const char* nativeName) override;
    void doClose() override;

    bool openArchive(const char* archiveName);
    bool reopenArchive();
    void createDirectories(const char* relativeName);

    static int mInstanceCount;

private:
    const char* mSourceRoot;
    const char* mCacheRoot;
    const char* mCopyTemplate;
    bool mCounted = false;
};

bool arkOpenArchiveFile(const char* name, OssBase* caller);
// The member of the open archive, or null (a hash hit counts only when the
// entry of that offset carries the name).
const ArkEntry* arkFindMember(const char* memberName);
void arkCloseArchive();
void arkSetKeepOpen(bool keepOpen);
// Puts the decompressor for a member or body type in front of a stream:
// the stream itself for stored data.
OssLoader* arkMakeDecompressor(OssLoader* stream, int type);

class ArkFactory : public OssFactory {
public:
    ArkFactory(const char* prefix, const char* sourceRoot, const char* cacheRoot,
               const char* copyTemplate, char separator = '/');
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override;

private:
    const char* mSourceRoot;
    const char* mCacheRoot;
    const char* mCopyTemplate;
};
