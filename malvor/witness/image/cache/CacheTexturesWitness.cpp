/*
 * Runs a nested block only on the visible textures of a LUM whose converted form is not stored
 * yet, and keeps those results in per-texture cache files. For each texture, a key text is built
 * from runBlock's key head (version, key parameter, block listing, and the values of the variables
 * the listing names) plus the texture's non-private attributes; its hash and the source path give
 * the file name. A file whose length, source stat, hash and key all match restores the private
 * attributes and images, and the texture is marked hidden while the block runs. The other textures
 * go through the block and are written afterwards, unless the block reported an error.
 * loadFromCache must run before saveToCache, which uses the key it stored in m_keys.
 */
#include "malvor/witness/image/cache/CacheTexturesWitness.h"

#include "malvor/StatementList.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "misc/oss_smart_saver.h"
#include "oss_factory.h"
#include "oss_wrapper.h"
#include "pixelgrove/image.h"
#include "scene/model/KidWalk.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// printf into a string of whatever length the text needs.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Measures first with a copy of the argument list, since vsnprintf consumes it. The second call is
// given size + 1 so its terminator lands on the string's own end. A negative length (an encoding
// error) gives an empty string.
std::string formatText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

// Searches again from the start after each replacement, so text formed by a replacement and what
// precedes it is replaced too: "///" with "//" → "smb/" becomes "smb//", then "smbsmb/".
void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern))
        text.replace(at, pattern.size(), replacement);
}

// A name with no slash is returned whole, not as an empty folder.
std::string folderOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(0, slash);
}

bool isNameChar(char character) {
    const unsigned char byte = static_cast<unsigned char>(character);
    // The byte != 0 test is needed because strchr counts the terminator as part of its set.
    return byte >= 0x80 || std::isalnum(byte) || (byte != 0 && std::strchr("-./:\\_", character) != nullptr);
}

// The variables a block's listing names: "$name", or "$" and a quoted name;
// quoted literals are passed over.
std::set<std::string> variablesNamedIn(const std::string& listing) {
    std::set<std::string> names;
    const size_t size = listing.size();
    for (size_t at = 0; at < size;) {
        const char character = listing[at++];
        // A quote outside a name skips to the next same quote character, or to the end when none
        // follows, so names inside literals are not listed.
        if (character == '"' || character == '\'') {
            const size_t close = listing.find(character, at);
            at = close == std::string::npos ? size : close + 1;
            continue;
        }
        if (character != '$' || at == size)
            continue;
        if (listing[at] == '"' || listing[at] == '\'') {
            const size_t close = listing.find(listing[at], at + 1);
            // An unterminated quoted name ends the scan.
            if (close == std::string::npos)
                break;
            names.insert(listing.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        // For "$foo.bar x" the run stops at the space and gives "foo.bar". For "$(" no name
        // character follows, so "(" is taken. "$ " gives nothing.
        const size_t start = at;
        while (at < size && isNameChar(listing[at]))
            ++at;
        if (at == start && !std::isspace(static_cast<unsigned char>(listing[at])))
            ++at;  // a one-character name is listed as it is
        if (at > start)
            names.insert(listing.substr(start, at - start));
    }
    return names;
}

// A zero-terminated text; false when the data ends first.
bool readText(Loader& loader, std::string& text) {
    text.clear();
    // At the end of data the partial text stays in text and the result is false.
    while (loader->bytesLeft() > 0) {
        const int byte = loader->readByte();
        if (byte == 0)
            return true;
        text += char(byte);
    }
    return false;
}

void writeText(SmartSaver& saver, const std::string& text) {
    saver->write(text.data(), int(text.size()));
    saver->writeByte(0);
}

// Peeks at a native image's header: true when its pixel data fit in what is
// left of the file, so that reading it cannot allocate more than the file
// could fill.
bool rawImageFits(Loader& loader) {
    // The position is restored at the end whatever the outcome, so Image::loadRaw reads the header
    // again from its start.
    const int start = loader->position();
    const int left = loader->bytesLeft();
    bool fits = false;
    loader->read32();  // tag
    loader->read32();  // type
    // Lengths are sign-extended into 64 bits so negative values are caught and width × height
    // cannot overflow.
    const std::int64_t width = std::int32_t(loader->read32());
    const std::int64_t height = std::int32_t(loader->read32());
    const std::int64_t formatLength = std::int32_t(loader->read32());
    // Strictly less than what is left, since further length fields must follow each skipped block.
    if (width >= 0 && height >= 0 && formatLength >= 0 && formatLength < left) {
        loader->seek(int(formatLength), true);
        const std::int64_t extraLength = std::int32_t(loader->read32());
        if (extraLength >= 0 && extraLength < loader->bytesLeft()) {
            loader->seek(int(extraLength), true);
            // A 1000 × 1000 image thus needs a pixel length of at least 499992 bytes.
            const std::int64_t pixelLength = std::int32_t(loader->read32());
            // Even the most compact types need a byte per two pixels.
            fits = pixelLength >= 0 && pixelLength <= loader->bytesLeft() && width * height <= 2 * pixelLength + 16;
        }
    }
    loader->seek(start, false);
    return fits && loader.error() == OSS_OK;
}

}  // namespace

std::int32_t cacheKeyHash(const std::string& text) {
    std::uint32_t h = 0;
    for (const char c : text)
        h = h * 31u + std::uint32_t(std::int32_t(static_cast<std::int8_t>(c)));
    return std::int32_t((h & 0x7fffffffu) + 1u);
}

bool makeDirectoriesFor(const std::string& fileName) {
    // Nothing is remembered: a folder removed since the last call is made again.
    const size_t slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    const std::string folder = fileName.substr(0, slash);
    struct stat found;
    if (stat(folder.c_str(), &found) == 0 && S_ISDIR(found.st_mode))
        return true;
    // Leading slashes are skipped so the first prefix of "/x/y" is "/x" rather than an empty name;
    // "a/b/c.cache" creates "a", then "a/b".
    size_t start = 0;
    while (start < folder.size() && folder[start] == '/')
        ++start;
    for (size_t at = folder.find('/', start);; at = folder.find('/', at + 1)) {
        const std::string prefix = at == std::string::npos ? folder : folder.substr(0, at);
        struct stat info;
        // EEXIST is accepted so a folder that appears between the stat and the mkdir is not a
        // failure.
        if (!prefix.empty() && stat(prefix.c_str(), &info) != 0 && mkdir(prefix.c_str(), 0777) != 0 &&
            errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    return true;
}

bool fileStatMatches(const std::string& fileName, int size, int time) {
    struct stat info;
    if (stat(ossNativePath(fileName.c_str()), &info) != 0)
        return false;
    // Both values are compared after truncation to int, matching the 32-bit words saveToCache
    // stores for the texture's loaded size and time.
    return int(info.st_size) == size && int(info.st_mtime) == time;
}

CacheTexturesWitness::CacheTexturesWitness(Malvor& owner) : Witness(owner) {
    // The registration order fixes the parameter slots that invoke fills by position.
    for (Parameter* parameter :
         std::initializer_list<Parameter*>{&m_lum, &m_cachedir, &m_local, &m_hashcache, &m_key, &m_purge})
        addParameter(*parameter);
}

std::unique_ptr<Witness> CacheTexturesWitness::create(const WitnessInfo& info) {
    return createWitness<CacheTexturesWitness>(info);
}

WitnessInfo CacheTexturesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "CacheTextures", "Caches converted versions of textures", "image", imageWitnessAuthor,
                       "CacheTextures", false, false, create);
}

void CacheTexturesWitness::invoke(Malvor& owner, const lumVariable& lum, const stringVariable& cachedir,
                                  const Bool& local, const Bool& hashcache, const stringVariable& key,
                                  const Int& purge) {
    CacheTexturesWitness witness(owner);
    const Variable* const values[] = {&lum, &cachedir, &local, &hashcache, &key, &purge};
    // values must stay in the constructor's parameter order.
    for (size_t slot = 0; slot < std::size(values); ++slot)
        witness.parameters[slot]->variable()->assign(values[slot]);
    witness.execute(nullptr);
}

void CacheTexturesWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    if (!owner.errorFlag)
        runBlock(block);
}

void CacheTexturesWitness::runBlock(StatementList* block) {
    if (!block) {
        error("There is no point doing a CacheTextures without a nested code block!");
        return;
    }
    // Checked before any key or file work, since purgeStale deletes files by comparing their age
    // in days with this value.
    if (m_purge.value < 0) {
        error("purge of %d days is not an age (0 = never purge)", m_purge.value);
        return;
    }
    // The key head is shared by every texture of this call and must be set before checkTexture
    // builds any key.
    m_keyHead = "\n<version=1>\n";
    if (!m_key.value.empty())
        m_keyHead += "key=" + m_key.value + "\n";
    const std::string listing = block->toString(0);
    m_keyHead += "<scrivance>\n" + listing + "\n";
    // The listing names variables, not their values: another value is
    // another conversion.
    std::string values;
    // The names come as a sorted set, so the variables section has a fixed order; names with no
    // variable are left out.
    for (const std::string& name : variablesNamedIn(listing))
        if (const Variable* const value = owner.variables.get(StringToken(name)))
            values += name + "=" + value->toString() + "\n";
    if (!values.empty())
        m_keyHead += "<variables>\n" + values;

    // Only textures passing visibleCondition are looked at; each lands in exactly one of m_cached
    // or m_uncached.
    forEachKid<TexChunk>(m_lum.root(), [this](TexChunk* texture) { checkTexture(texture); }, visibleCondition);
    print("cached textures: %d, uncached: %d", int(m_cached.size()), int(m_uncached.size()));
    // When every texture was a hit the block is not run at all.
    if (!m_uncached.empty()) {
        Witness::runBlock(block);
        if (owner.errorFlag) {
            print("the block reported an error: nothing is written to the texture cache");
        } else {
            print("writing texture cache");
            for (const RefCount<TexChunk>& texture : m_uncached)
                saveToCache(texture.get());
        }
    }
    // The hidden attribute set by checkTexture is set back to an empty token here, after the
    // block, whether or not it ran.
    for (const RefCount<TexChunk>& texture : m_cached)
        texture->setStringAttr(StringToken("hidden"), StringToken(), true);
}

void CacheTexturesWitness::checkTexture(TexChunk* texture) {
    if (loadFromCache(texture)) {
        m_cached.emplace_back(texture);
        // Hidden is set after writeKey has run, so it is not part of this texture's key.
        texture->setStringAttr(StringToken("hidden"), StringToken("true"), true);
        progress('*');
        return;
    }
    m_uncached.emplace_back(texture);
    progress('.');
}

std::string CacheTexturesWitness::writeKey(TexChunk* texture, std::int32_t& hash) {
    std::string key = m_keyHead;
    bool first = true;
    // Names are sorted so the key does not depend on storage order; a section header appears only
    // when it has at least one non-private entry.
    for (const auto& [name, value] : texture->stringAttributes()->sortedByName()) {
        const StringToken token = StringToken::fromId(name);
        if (isPrivateToken(token))
            continue;
        if (first)
            key += "<strings>\n";
        first = false;
        key += formatText("%s=%s\n", token.c_str(), StringToken::textOf(value).c_str());
    }
    first = true;
    for (const auto& [name, value] : texture->numberAttributes()->sortedByName()) {
        const StringToken token = StringToken::fromId(name);
        if (isPrivateToken(token))
            continue;
        if (first)
            key += "<numbers>\n";
        first = false;
        // %#f always prints six decimals and a point: 2 becomes "2.000000".
        key += formatText("%s=%#f\n", token.c_str(), double(value));
    }
    key += "<endkey>\n\n";
    hash = cacheKeyHash(key);
    // A texture met again replaces its earlier entry.
    m_keys[texture] = {key, hash};
    return key;
}

std::string CacheTexturesWitness::cacheFileName(TexChunk* texture, std::int32_t hash) const {
    const std::string path = texture->resolvedFilename();
    std::string name;
    if (!m_local.value) {
        // Splits at the last '/', '\\' or '|': "tex/wood.png" with cachedir "cache" becomes
        // "tex/cache/wood.png".
        const size_t split = path.find_last_of("/\\|");
        const size_t at = split == std::string::npos ? 0 : split + 1;
        name = path.substr(0, at) + m_cachedir.value + "/" + path.substr(at);
    } else {
        // The whole path moves under cachedir. ".." becomes "dotdot", "//" becomes "smb/", colons
        // go, and a leading slash gets "rel", so "/data/a.png" becomes "cache/rel/data/a.png".
        std::string mangled = path;
        replaceAll(mangled, "..", "dotdot");
        replaceAll(mangled, "//", "smb/");
        replaceAll(mangled, "\\\\", "smb\\");
        replaceAll(mangled, ":", "");
        if (!mangled.empty() && (mangled[0] == '/' || mangled[0] == '\\'))
            mangled = "rel" + mangled;
        name = m_cachedir.value + "/" + mangled;
    }
    name = ossNativePath(name.c_str());
    // Hash 3106 adds ".00000C22", so each key gets its own file; without hashcache every key
    // shares one file per texture.
    if (m_hashcache.value)
        name += formatText(".%08X", unsigned(hash));
    return name + ".cache";
}

void CacheTexturesWitness::purgeStale(const std::string& folder) {
    // Each folder is scanned at most once per witness; purge 0 turns purging off.
    if (m_purge.value == 0 || !m_purgedFolders.insert(folder).second)
        return;
    DIR* const directory = opendir(folder.c_str());
    if (!directory)
        return;
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stale;
    while (const dirent* const entry = readdir(directory)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() < 6 || entryName.compare(entryName.size() - 6, 6, ".cache") != 0)
            continue;
        const std::string full = folder + "/" + entryName;
        struct stat info;
        if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Whole days, rounded down: with purge 14, a file 14 days and 3 hours old counts 14 days
        // and is removed.
        const long long days = (static_cast<long long>(now) - info.st_mtime) / 60 / 60 / 24;
        if (days >= m_purge.value)
            stale.push_back(full);
    }
    closedir(directory);
    // Removal waits until the directory is closed so the listing does not change while it is read.
    // unlink failures are ignored.
    for (const std::string& full : stale) {
        printVerbose("purging stale cache entry %s", full.c_str());
        unlink(full.c_str());
    }
}

bool CacheTexturesWitness::loadFromCache(TexChunk* texture) {
    std::int32_t hash = 0;
    // writeKey stores the entry in m_keys; the reference below stays valid because std::map does
    // not move its elements.
    writeKey(texture, hash);
    const CacheKeyEntry& entry = m_keys[texture];
    const std::string fileName = cacheFileName(texture, hash);
    // Purging runs before the read, so a file past the purge age is deleted first and the open
    // below misses.
    purgeStale(folderOf(fileName));
    return readCacheFile(texture, fileName, entry);
}

bool CacheTexturesWitness::readCacheFile(TexChunk* texture, const std::string& fileName, const CacheKeyEntry& entry) {
    const char* const file = fileName.c_str();
    Loader loader(file);
    if (!loader.stream() || !loader.isOpen() || loader.error() != OSS_OK) {
        printVerbose("cache miss: can't open %s\n", file);
        return false;
    }
    // The leading length must equal the whole file, its own 4 bytes included, so a truncated or
    // extended file is a miss.
    const std::int64_t total = std::int32_t(loader->read32());
    if (total != std::int64_t(loader->bytesLeft()) + 4) {
        printVerbose("cache miss: %s is wrong size\n", file);
        return false;
    }
    const int size = int(loader->read32());
    const int time = int(loader->read32());
    // The stored size and time are those of the source when the file was written, so an edited
    // source misses.
    if (!fileStatMatches(texture->resolvedFilename(), size, time)) {
        printVerbose("cache miss: %s stat() mismatch\n", file);
        return false;
    }
    // The hash and key length are cheap early rejections; the key is then compared in full, so two
    // keys sharing a hash still miss.
    if (std::int32_t(loader->read32()) != entry.hash) {
        printVerbose("cache miss: %s hash mismatch\n", file);
        return false;
    }
    const std::int64_t keyLength = std::int32_t(loader->read32());
    if (keyLength != std::int64_t(entry.key.size())) {
        printVerbose("cache miss: %s key size mismatch\n", file);
        return false;
    }
    std::string key(entry.key.size(), '\0');
    if (loader->read(key.data(), int(key.size())) != int(key.size()) || key != entry.key) {
        printVerbose("cache miss: %s key mismatch\n", file);
        return false;
    }

    // The images come from this source as it is now: a later cache stage
    // records its size and time, not those of a file never loaded.
    texture->noteLoadedFile();
    // Past this point the texture has been changed, so every later failure goes through miss
    // rather than a plain return.
    const auto miss = [&](const char* format) {
        // The texture loads its source again when the block asks for it.
        texture->setFaceCount(0, false);
        printVerbose(format, file);
        return false;
    };
    std::string name, value;
    // Pairs of zero-terminated texts, ended by an empty name, as saveToCache writes them.
    while (readText(loader, name) && !name.empty()) {
        if (!readText(loader, value))
            return miss("cache miss: error reading %s\n");
        texture->setStringAttr(StringToken(name), StringToken(value), true);
    }
    while (readText(loader, name) && !name.empty()) {
        const float number = loader->readFloat();
        texture->setNumberAttr(StringToken(name), number, true);
    }
    // Every count is checked against the bytes left before a table is sized.
    const std::int64_t faces = std::int32_t(loader->read32());
    // Each face needs at least its 4-byte layer count, so more faces than bytesLeft / 4 cannot be
    // real.
    if (faces < 0 || faces > loader->bytesLeft() / 4 || loader.error() != OSS_OK)
        return miss("cache miss: error reading %s\n");
    texture->setFaceCount(int(faces), false);
    int firstLayers = 0;
    for (int face = 0; face < int(faces); ++face) {
        const std::int64_t layers = std::int32_t(loader->read32());
        // Each layer needs at least its presence byte, which bounds layers by the bytes left.
        if (layers < 0 || layers > loader->bytesLeft() || loader.error() != OSS_OK)
            return miss("cache miss: error reading %s\n");
        if (face == 0)
            firstLayers = int(layers);
        texture->setLayerCount(face, int(layers), false);
        for (int layer = 0; layer < int(layers); ++layer) {
            if (loader->bytesLeft() <= 0)
                return miss("cache miss: error reading %s\n");
            // A zero presence byte marks a slot that had no image when written.
            if (loader->readByte() == 0) {
                texture->setImage(nullptr, face, layer);
                continue;
            }
            Image* const image = rawImageFits(loader) ? Image::loadRaw(loader) : nullptr;
            if (!image)
                return miss("cache miss: Image::loadRaw error reading %s\n");
            texture->setImage(image, face, layer);
        }
    }
    // The file must be used up exactly: trailing bytes count as damage.
    if (loader.error() != OSS_OK || loader->bytesLeft() != 0)
        return miss("cache miss: error reading %s\n");
    printVerbose("cache hit: %s, faces %d, levels %d", file, int(faces), firstLayers);
    return true;
}

void CacheTexturesWitness::saveToCache(TexChunk* texture) {
    progress('.');
    // Textures with no first image are not written.
    if (!texture->image(0, 0)) {
        printVerbose("skipping NULL %s", texture->filename().c_str());
        return;
    }
    const auto found = m_keys.find(texture);
    // Only textures keyed by loadFromCache in this call have an entry.
    if (found == m_keys.end())
        return;
    const CacheKeyEntry& entry = found->second;
    const std::string fileName = cacheFileName(texture, entry.hash);
    printVerbose("writing %s", fileName.c_str());
    if (!makeDirectoriesFor(fileName)) {
        print("error creating cache directory for %s", fileName.c_str());
        return;
    }
    SmartSaver saver(fileName.c_str());
    if (!saver.stream() || !saver.isOpen() || saver.error() != OSS_OK) {
        print("error writing cache file %s", fileName.c_str());
        return;
    }
    // This field and the label("size") call below produce the leading length, which readCacheFile
    // requires to equal the file's length.
    saver.writeField(SmartField("size"));
    // The source's size and time as loaded, checked by fileStatMatches on the next read.
    saver->write32(std::uint32_t(texture->loadedFileSize()));
    saver->write32(std::uint32_t(texture->loadedFileTime()));
    saver->write32(std::uint32_t(entry.hash));
    saver->write32(std::uint32_t(entry.key.size()));
    saver->write(entry.key.data(), int(entry.key.size()));
    // Only private attributes are stored, since the others are already in the key. Iteration order
    // does not matter because the reader takes pairs until the empty name written after them.
    for (const auto& [name, value] : *texture->stringAttributes()) {
        if (!isPrivateToken(StringToken::fromId(name)))
            continue;
        writeText(saver, StringToken::textOf(name));
        writeText(saver, StringToken::textOf(value));
    }
    saver->writeByte(0);
    for (const auto& [name, value] : *texture->numberAttributes()) {
        if (!isPrivateToken(StringToken::fromId(name)))
            continue;
        writeText(saver, StringToken::textOf(name));
        saver->writeFloat(value);
    }
    saver->writeByte(0);
    const int faces = texture->faceCount();
    saver->write32(std::uint32_t(faces));
    bool written = true;
    for (int face = 0; face < faces; ++face) {
        const int layers = texture->layerCount(face);
        saver->write32(std::uint32_t(layers));
        for (int layer = 0; layer < layers; ++layer) {
            Image* const image = texture->image(face, layer);
            saver->writeByte(image ? 1 : 0);
            if (image)
                written = Image::saveRaw(image, saver) && written;
        }
    }
    saver.label("size");
    if (!written) {
        // A stream in error throws its partial file away on close.
        saver->setError(OSS_UNKNOWN_ERROR);
        saver->close();
        print("error writing cache file %s", fileName.c_str());
        return;
    }
    if (!saver->close())
        print("error writing cache file %s", fileName.c_str());
}
