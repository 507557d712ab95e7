/*
 * Serves members of one archive file at a time, with all of the archive's state held in the global
 * gArk. arkOpenArchiveFile reads a body type, wraps the file in a decompressor when needed, and
 * reads a directory block holding a hash table and a name-sorted entry table. It also checks that
 * every member lies inside the body. arkFindMember looks a name up first by hash and then by
 * binary search on the names. ArkLoader::doOpen splits a path into folder and member, opens the
 * folder's ".ark" from a cache or source root, and seeks the shared stream to the member.
 * mInstanceCount keeps an archive from being closed or replaced while members still read it.
 */
#include "ark/oss_ark.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Utf8.h"
#include "lzhuf/oss_lzhuf_pack.h"
#include "lzss/oss_lzss_pack.h"
#include "oss_finder.h"
#include "oss_internal.h"

namespace {

// The one open archive of the library.
struct ArkState {
    // Memory from OSS_ALLOC, released with ossRelease by arkCloseArchive.
    uint8_t* block = nullptr;
    int blockSize = 0;
    // Sorted by key (the name hash) for the lower-bound search in arkFindMember.
    std::vector<ArkEntry> hashes;
    std::vector<ArkEntry> entries;  // key: name offset in the block
    OssLoader* stream = nullptr;
    // The file actually opened, so that a second open of the same file is skipped.
    char opened[OSS_NAME_SIZE] = {};
    // The archive name as a loader asked for it, before the cache or source root is chosen.
    char requested[OSS_NAME_SIZE] = {};
    // True when the archive is read through a copy path, which cannot seek back and must be opened
    // again.
    bool throughCopy = false;
    bool packedBody = false;  // read through a decompressor: forward only
    // When false, the last member to close also closes the archive.
    bool keepOpen = true;
};

ArkState gArk;

// key is a name offset into the block, checked by parseDirectory to lie inside it and be
// terminated.
const char* entryName(const ArkEntry& entry)
{
    return reinterpret_cast<const char*>(gArk.block) + entry.key;
}

// One code point of a terminated text; a malformed sequence counts as its
// first byte, and nothing past the terminator is read.
int nextCodePoint(const char*& text)
{
    // Bytes below 0xC0 (ASCII and stray continuation bytes), and 0xFE and 0xFF, stand for
    // themselves.
    const uint8_t lead = uint8_t(*text++);
    if (lead < 0xC0 || lead >= 0xFE)
        return lead;
    const int extra = lead >= 0xFC ? 5 : lead >= 0xF8 ? 4 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // extra counts the continuation bytes, and the mask keeps the lead's payload bits. For
    // example, 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    int value = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const uint8_t next = uint8_t(text[i]);
        // A terminator fails this test, so a truncated sequence stops before it and returns the
        // lead alone.
        if ((next & 0xC0) != 0x80)
            return lead;
        value = value << 6 | (next & 0x3F);
    }
    text += extra;
    return value;
}

// Compares case-insensitively by code point. The entry table must be sorted in this same order for
// the binary search in arkFindMember to work.
int compareNames(const char* a, const char* b)
{
    for (;;) {
        const int ca = Core::toLower(nextCodePoint(a));
        const int cb = Core::toLower(nextCodePoint(b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int32_t readInt(const uint8_t* at)
{
    int32_t value;
    // memcpy reads an unaligned field in host byte order.
    std::memcpy(&value, at, 4);
    return value;
}

ArkEntry readEntry(const uint8_t* at)
{
    // A 16-byte record of four 32-bit fields in aggregate order, the last one read as unsigned.
    return ArkEntry{readInt(at), readInt(at + 4), readInt(at + 8), uint32_t(readInt(at + 12))};
}

// Checks the directory block and reads its tables; false when anything
// lies outside the block or a name is not terminated.
bool parseDirectory(const uint8_t* block, int size)
{
    // The header holds four ints: hash count, hash offset, entry count and entry offset.
    if (size < 16)
        return false;
    const int32_t hashCount = readInt(block);
    const int32_t hashOffset = readInt(block + 4);
    const int32_t entryCount = readInt(block + 8);
    const int32_t entryOffset = readInt(block + 12);
    auto fits = [size](int32_t offset, int32_t count) {
        // Uses 64-bit sums so a large count cannot wrap. For example, offset 16 with 3 records
        // needs 16 + 48 = 64 ≤ size.
        return offset >= 0 && count >= 0 && int64_t(offset) + int64_t(count) * 16 <= size;
    };
    if (!fits(hashOffset, hashCount) || !fits(entryOffset, entryCount))
        return false;
    gArk.hashes.clear();
    gArk.entries.clear();
    for (int32_t i = 0; i < hashCount; ++i)
        gArk.hashes.push_back(readEntry(block + hashOffset + 16 * i));
    for (int32_t i = 0; i < entryCount; ++i) {
        const ArkEntry entry = readEntry(block + entryOffset + 16 * i);
        const int32_t name = int32_t(entry.key);
        // A name must start inside the block and have a terminator before its end, so entryName
        // never reads past it.
        if (name < 0 || name >= size || !std::memchr(block + name, 0, size_t(size - name)))
            return false;
        gArk.entries.push_back(entry);
    }
    return true;
}

// Every member lies inside the body.
bool membersFit(int64_t bodyLength)
{
    auto inside = [bodyLength](const ArkEntry& entry) {
        // A 64-bit sum, so offset + size cannot overflow.
        return entry.offset >= 0 && entry.size >= 0 && int64_t(entry.offset) + entry.size <= bodyLength;
    };
    return std::all_of(gArk.hashes.begin(), gArk.hashes.end(), inside) &&
           std::all_of(gArk.entries.begin(), gArk.entries.end(), inside);
}

// Reads the directory block in pieces, so that a size a packed body only
// claims is never allocated before its bytes arrive.
bool readDirectory(OssLoader* stream, int size, std::vector<uint8_t>& block)
{
    constexpr int piece = 1 << 16;
    while (int(block.size()) < size) {
        const int wanted = std::min(piece, size - int(block.size()));
        const size_t at = block.size();
        block.resize(at + size_t(wanted));
        // A short read or a stream error ends the read as a failure.
        if (stream->read(block.data() + at, wanted) != wanted || stream->error() != OSS_OK)
            return false;
    }
    return true;
}

void releaseStream(OssLoader* stream)
{
    if (!stream)
        return;
    stream->close();
    delete stream;
}

// Records the error on the caller, then closes and deletes the stream and releases the block. It
// always returns false, so callers can return its result.
bool failOpen(OssBase* caller, int code, OssLoader* stream, void* block)
{
    caller->setError(code);
    releaseStream(stream);
    ossRelease(block);
    return false;
}

}  // namespace

int ArkLoader::mInstanceCount = 0;

uint32_t arkNameHash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p; ++p)
        h = h * 31u + uint32_t(Core::toLower(int(int8_t(*p))));
    return h;
}

// Type 1 wraps lzss and type 2 lzhuf. Any other type returns the stream itself. On failure the
// error is copied to the stream, the decompressor lets go of it without closing it, and nullptr is
// returned, so the caller still owns the stream.
OssLoader* arkMakeDecompressor(OssLoader* stream, int type)
{
    OssLoader* decompressor = nullptr;
    if (type == 1)
        decompressor = new lzssLoader(nullptr, nullptr);
    else if (type == 2)
        decompressor = new lzhufLoader(nullptr, nullptr);
    else
        return stream;
    decompressor->setInner(stream);
    if (decompressor->open(""))
        return decompressor;
    stream->setError(decompressor->error());
    decompressor->releaseInner();
    delete decompressor;
    return nullptr;
}

bool arkOpenArchiveFile(const char* name, OssBase* caller)
{
    // The same file is already open, so it is reused as it is.
    if (gArk.stream && std::strcmp(gArk.opened, name) == 0)
        return true;
    arkCloseArchive();
    OssFactory* const factory = ossFindFactory(name);
    if (!factory) {
        ossReportUnknownFactory(name);
        caller->setError(OSS_PATH_NOT_FOUND);
        return false;
    }
    OssLoader* const loader = factory->createLoader(nullptr);
    if (!loader) {
        caller->setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    if (!loader->open(name)) {
        caller->setError(loader->error() ? loader->error() : OSS_UNKNOWN_ERROR);
        delete loader;
        return false;
    }
    // The first 32-bit word selects how the body is packed.
    const int bodyType = int(loader->read32());
    if (loader->error() != OSS_OK)
        return failOpen(caller, loader->error(), loader, nullptr);
    OssLoader* const stream = arkMakeDecompressor(loader, bodyType);
    if (!stream)
        return failOpen(caller, loader->error() ? loader->error() : OSS_INVALID_ARGUMENT, loader, nullptr);
    // The directory size is read through the decompressor, if any, and is bounded by the bytes
    // still left.
    const int32_t size = int32_t(stream->read32());
    if (stream->error() != OSS_OK)
        return failOpen(caller, stream->error(), stream, nullptr);
    if (size < 16 || size > stream->bytesLeft())
        return failOpen(caller, OSS_INVALID_ARGUMENT, stream, nullptr);
    std::vector<uint8_t> read;
    if (!readDirectory(stream, size, read))
        return failOpen(caller, stream->error() ? stream->error() : OSS_END_OF_FILE, stream, nullptr);
    // Copied into OSS_ALLOC memory because arkCloseArchive releases the block with ossRelease.
    uint8_t* const block = static_cast<uint8_t*>(OSS_ALLOC(size_t(size)));
    if (!block)
        return failOpen(caller, OSS_OUT_OF_MEMORY, stream, nullptr);
    std::memcpy(block, read.data(), size_t(size));
    gArk.block = block;
    gArk.blockSize = size;
    // Member offsets are stream positions, so the body ends at the current position plus the bytes
    // left.
    const int64_t bodyLength = int64_t(stream->position()) + stream->bytesLeft();
    if (!parseDirectory(block, size) || !membersFit(bodyLength)) {
        // The tables and the pointer are cleared before failOpen frees the block, so nothing
        // refers to freed memory.
        gArk.block = nullptr;
        gArk.hashes.clear();
        gArk.entries.clear();
        return failOpen(caller, OSS_INVALID_ARGUMENT, stream, block);
    }
    gArk.stream = stream;
    // A decompressor in front of the file can only read forward.
    gArk.packedBody = stream != loader;
    ossCopyText(gArk.opened, name, sizeof gArk.opened);
    return true;
}

const ArkEntry* arkFindMember(const char* memberName)
{
    if (!gArk.block)
        return nullptr;
    const uint32_t hash = arkNameHash(memberName);
    // Lower bound of the hash in the hash table, sorted by key.
    size_t low = 0, high = gArk.hashes.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (gArk.hashes[middle].key < hash)
            low = middle + 1;
        else
            high = middle;
    }
    // Each record with an equal hash must match an entry by offset, size and name, so hash
    // collisions fall through.
    for (size_t i = low; i < gArk.hashes.size() && gArk.hashes[i].key == hash; ++i) {
        for (const ArkEntry& entry : gArk.entries) {
            if (entry.offset == gArk.hashes[i].offset && entry.size == gArk.hashes[i].size &&
                compareNames(entryName(entry), memberName) == 0)
                return &entry;
        }
    }
    // Fallback binary search over the entries, which relies on their compareNames order.
    low = 0;
    high = gArk.entries.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = compareNames(entryName(gArk.entries[middle]), memberName);
        if (order == 0)
            return &gArk.entries[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

void arkCloseArchive()
{
    ossRelease(gArk.block);
    gArk.block = nullptr;
    gArk.blockSize = 0;
    gArk.hashes.clear();
    gArk.entries.clear();
    releaseStream(gArk.stream);
    gArk.stream = nullptr;
    // Clearing the name makes the next arkOpenArchiveFile open the file again.
    gArk.opened[0] = '\0';
}

void arkSetKeepOpen(bool keepOpen)
{
    // Members still reading the archive keep it.
    if (ArkLoader::mInstanceCount == 0)
        arkCloseArchive();
    gArk.keepOpen = keepOpen;
}

// ---------------------------------------------------------------------------
// ArkLoader

ArkLoader::ArkLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, const char* sourceRoot,
                     const char* cacheRoot, const char* copyTemplate)
    : ParasiteLoader(factory, owner), mSourceRoot(sourceRoot ? sourceRoot : ""),
      mCacheRoot(cacheRoot), mCopyTemplate(copyTemplate)
{
}

ArkLoader::~ArkLoader()
{
    // Clearing the inner pointer keeps the shared stream from being treated as this loader's own.
    mInner = nullptr;  // the archive stream is shared
    if (mCounted)
        --mInstanceCount;
}

void ArkLoader::doOpen(const char* nativeName)
{
    mInner = nullptr;
    // Counted before any check, so that the failure path at the end can undo it.
    ++mInstanceCount;
    mCounted = true;
    const char* const slash = std::strrchr(nativeName, '/');
    const char* const backslash = std::strrchr(nativeName, '\\');
    // The last separator of either kind splits folder from member.
    const char* const split = slash > backslash ? slash : backslash;
    char archive[OSS_NAME_SIZE];
    const int folderLength = split ? int(split - nativeName) : 0;
    // The folder plus ".ark" plus the terminator must fit in the buffer.
    if (!split || folderLength + 5 > int(sizeof archive)) {
        setError(OSS_INVALID_ARGUMENT);
    } else {
        // For example, "maps/level1.dat" opens "maps.ark" and looks up the member "level1.dat".
        std::snprintf(archive, sizeof archive, "%.*s.ark", folderLength, nativeName);
        const char* const member = split + 1;
        if (openArchive(archive)) {
            mInner = gArk.stream;
            const ArkEntry* entry = arkFindMember(member);
            // A member behind the current position needs reopenArchive, which returns at once for
            // a plain file and lets the seek below go back.
            if (entry && entry->offset < gArk.stream->position()) {
                mInner = nullptr;
                if (reopenArchive()) {
                    mInner = gArk.stream;
                    entry = arkFindMember(member);
                }
            }
            if (mError == OSS_OK && !entry)
                setError(OSS_FILE_NOT_FOUND);
            // entry is only read when no error has been set, and the check above sets one when
            // entry is null.
            if (mError == OSS_OK && (entry->offset < 0 || entry->size < 0))
                setError(OSS_INVALID_ARGUMENT);
            if (mError == OSS_OK) {
                if (!gArk.stream->seek(entry->offset, false))
                    setError(gArk.stream->error() ? gArk.stream->error() : OSS_INVALID_ARGUMENT);
            }
            if (mError == OSS_OK) {
                // The member's window within the shared stream.
                mStart = entry->offset;
                mLength = entry->size;
                // The member's own packing. When a decompressor is made, it reads through this
                // loader and replaces the owner's stream.
                OssLoader* const front = arkMakeDecompressor(this, entry->type);
                if (!front) {
                    setError(OSS_INVALID_ARGUMENT);
                } else if (front != this && mOwner) {
                    mOwner->setStream(front);
                } else if (front != this) {
                    // Without a handle nothing could read through it.
                    front->releaseInner();
                    delete front;
                    setError(OSS_INVALID_ARGUMENT);
                }
            }
        }
    }
    // On any failure the count is undone and the shared stream dropped.
    if (mError != OSS_OK) {
        mInner = nullptr;
        --mInstanceCount;
        mCounted = false;
    }
}

void ArkLoader::doClose()
{
    mInner = nullptr;
    if (mCounted) {
        --mInstanceCount;
        mCounted = false;
    }
    // With keepOpen false, the last member to close closes the archive.
    if (!gArk.keepOpen && mInstanceCount == 0)
        arkCloseArchive();
}

bool ArkLoader::openArchive(const char* archiveName)
{
    // Same archive name with a directory loaded: nothing to do.
    if (gArk.block && std::strcmp(archiveName, gArk.requested) == 0)
        return true;
    // doOpen has already counted this loader, so a count above 1 means another member is reading.
    if (gArk.stream && mInstanceCount > 1) {
        // Another member still reads the open archive.
        setError(OSS_SHARING_VIOLATION);
        return false;
    }
    ossCopyText(gArk.requested, archiveName, sizeof gArk.requested);
    std::string chosen;
    const std::string candidate = std::string(mCacheRoot ? mCacheRoot : "") + archiveName;
    bool throughCopy = false;
    // The order is an existing cache copy first, then the source root when copying is off or not
    // configured, and otherwise a path built from the copy template.
    if (mCacheRoot && ossExists(candidate.c_str(), 0)) {
        chosen = candidate;
    } else if (optionInt("nocopy") || !mCopyTemplate || !mCacheRoot) {
        chosen = std::string(mSourceRoot) + archiveName;
    } else {
        throughCopy = true;
        createDirectories(archiveName);
        for (const char* p = mCopyTemplate; *p; ++p) {
            if (*p == '*')
                chosen += archiveName;
            else
                chosen += *p;
        }
        chosen += archiveName;
    }
    // The chosen name must fit gArk.opened with its terminator.
    if (chosen.size() >= OSS_NAME_SIZE) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    if (!arkOpenArchiveFile(chosen.c_str(), this)) {
        // Clearing the request lets a later call with the same name try again.
        gArk.requested[0] = '\0';
        return false;
    }
    gArk.throughCopy = throughCopy;
    return true;
}

bool ArkLoader::reopenArchive()
{
    // A plain archive file seeks back; a copy or a packed body starts over.
    if (!gArk.throughCopy && !gArk.packedBody)
        return true;
    if (mInstanceCount > 1) {
        setError(OSS_SHARING_VIOLATION);
        return false;
    }
    char requested[OSS_NAME_SIZE];
    // Saved first, because gArk.requested is cleared before openArchive writes it again.
    ossCopyText(requested, gArk.requested, sizeof requested);
    arkCloseArchive();
    gArk.requested[0] = '\0';
    return openArchive(requested);
}

void ArkLoader::createDirectories(const char* relativeName)
{
    const char separator = mFactory ? mFactory->separator() : '/';
    const std::string root = mCacheRoot ? mCacheRoot : "";
    // Each separator ends a prefix folder, so parents are created before their children.
    // DirectoryCreator is built only for its effect.
    for (const char* p = relativeName; *p; ++p) {
        if (*p != separator)
            continue;
        const std::string folder = root + std::string(relativeName, size_t(p - relativeName));
        if (!ossExists(folder.c_str(), 1))
            DirectoryCreator creator(folder.c_str());
    }
}

// ---------------------------------------------------------------------------
// ArkFactory

ArkFactory::ArkFactory(const char* prefix, const char* sourceRoot, const char* cacheRoot,
                       const char* copyTemplate, char separator)
    : OssFactory(prefix, nullptr, separator), mSourceRoot(sourceRoot), mCacheRoot(cacheRoot),
      mCopyTemplate(copyTemplate)
{
}

OssLoader* ArkFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    // Each loader gets its own copy of the factory's roots and copy template.
    return new ArkLoader(this, owner, mSourceRoot, mCacheRoot, mCopyTemplate);
}
