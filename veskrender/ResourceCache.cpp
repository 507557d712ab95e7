/*
 * Keeps one ResourceCache per C++ type in a registry created on first use, and deletes cached
 * entries once no window claims them and no surface uses them.
 */
#include "veskrender/ResourceCache.h"

#include "Core/Debug.h"

#include <map>

namespace {

std::map<std::type_index, ResourceCache>& cacheRegistry()
{
    static std::map<std::type_index, ResourceCache> registry;
    return registry;
}

void deleteEntry(ResourceCache& cache, size_t index)
{
    // Out of the list before it is destroyed, so a destructor sees a consistent cache.
    std::unique_ptr<CachedResourceBase> entry = std::move(cache.entries[index]);
    // The entry is destroyed when this function returns, after its description is logged.
    cache.entries.erase(cache.entries.begin() + static_cast<std::ptrdiff_t>(index));
    Core::debugPrintf("Removing %s from cache (%s)\n", entry->describe().c_str(), cache.typeName.c_str());
}

} // namespace

ResourceCache& resourceCache(std::type_index type, const char* typeName)
{
    auto [it, created] = cacheRegistry().try_emplace(type);
    // The name is set only when the cache is made; later names are ignored, and null becomes
    // empty.
    if (created)
        it->second.typeName = typeName ? typeName : "";
    return it->second;
}

void dropWindowClaims(HWND window)
{
    for (auto& [type, cache] : cacheRegistry()) {
        for (const std::unique_ptr<CachedResourceBase>& entry : cache.entries)
            entry->claims.erase(window);
    }
}

void purgeCache(ResourceCache& cache)
{
    size_t i = 0;
    // The index advances only when an entry stays, since erasing shifts the next entry into its
    // place.
    while (i < cache.entries.size()) {
        // An entry whose surface is still alive stays until it is returned.
        if (cache.entries[i]->claims.empty() && !cache.entries[i]->inUse)
            deleteEntry(cache, i);
        else
            ++i;
    }
}

void purgeUnclaimed()
{
    for (auto& [type, cache] : cacheRegistry())
        purgeCache(cache);
}

void purgeAllCaches()
{
    for (auto& [type, cache] : cacheRegistry()) {
        // Claims and inUse are ignored here; entries are deleted from the front until none remain.
        while (!cache.entries.empty())
            deleteEntry(cache, 0);
    }
    cacheRegistry().clear();
}
