#pragma once

#include "malvor/Witness.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TexChunk;

// The key text of one texture and its hash.
struct CacheKeyEntry {
    std::string key;
    std::int32_t hash = 0;
};

// Low 31 bits of h = h × 31 + byte over the text (bytes as signed 8-bit
// values, so every platform agrees), plus one: never 0.
std::int32_t cacheKeyHash(const std::string& text);

// Makes every missing folder on the path of a file name; true when all exist.
bool makeDirectoriesFor(const std::string& fileName);

// True when stat of the name's native form gives this size and modification time.
bool fileStatMatches(const std::string& fileName, int size, int time);

// CacheTextures(lum, cachedir="cache", local=false, hashcache=true, key="",
// purge=14) { block }: runs the block only on the textures whose converted
// images are not stored yet, and stores them afterwards.
class CacheTexturesWitness : public Witness {
public:
    using Bool = TypedVariable<bool>;
    using Int = TypedVariable<int>;

    explicit CacheTexturesWitness(Malvor& owner);
    const char* name() const override { return "CacheTextures"; }
    void execute(StatementList* block) override;
    void runBlock(StatementList* block) override;

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringVariable& cachedir, const Bool& local,
                       const Bool& hashcache, const stringVariable& key, const Int& purge);

    void checkTexture(TexChunk* texture);
    bool loadFromCache(TexChunk* texture);
    void saveToCache(TexChunk* texture);
    std::string writeKey(TexChunk* texture, std::int32_t& hash);
    std::string cacheFileName(TexChunk* texture, std::int32_t hash) const;
    void purgeStale(const std::string& folder);

private:
    bool readCacheFile(TexChunk* texture, const std::string& fileName, const CacheKeyEntry& entry);

    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to cache textures from"};
    TypedParameter<stringVariable> m_cachedir{"cachedir", "Directory for storing the cache files",
                                              stringVariable("cache")};
    TypedParameter<Bool> m_local{
        "local",
        "If set, cachedir is relative to the current directory (so local to the person doing the convert), otherwise "
        "it is relative to each input texture (ie. shared between anyone converting that texture)",
        Bool(false)};
    TypedParameter<Bool> m_hashcache{
        "hashcache",
        "If set, include a hash of the attributes and conversion scrivance in the cache filename. This allows "
        "multiple differently-converted caches to coexist, but means that if you change the conversion settings, old "
        "cache files will be left behind. If you clear this flag, there will only ever be one cache file per "
        "texture, so you can only convert it once with a single set of settings",
        Bool(true)};
    TypedParameter<stringVariable> m_key{"key", "Cache key: change this to invalidate any existing cached data",
                                         stringVariable("")};
    TypedParameter<Int> m_purge{"purge", "Wipe any cache entries older than this many days (0 = never purge)",
                                Int(14)};

    std::vector<RefCount<TexChunk>> m_cached;
    std::vector<RefCount<TexChunk>> m_uncached;
    std::map<TexChunk*, CacheKeyEntry> m_keys;
    std::string m_keyHead;
    std::set<std::string> m_purgedFolders;
};
