// Caches of device objects claimed by the windows that used them in their
// latest frame; entries no window claims are deleted.
#pragma once

#include <d3d9types.h>

#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

class CachedResourceBase {
public:
    CachedResourceBase() = default;
    virtual ~CachedResourceBase() = default;
    CachedResourceBase(const CachedResourceBase&) = delete;
    CachedResourceBase& operator=(const CachedResourceBase&) = delete;

    virtual std::string describe() const = 0;

    bool inUse = false;
    std::set<HWND> claims;
};

// One cache: its entries in creation order, owned.
struct ResourceCache {
    std::string typeName;
    std::vector<std::unique_ptr<CachedResourceBase>> entries;
};

// The cache of a type, created on first use.
ResourceCache& resourceCache(std::type_index type, const char* typeName);
void dropWindowClaims(HWND window);
// Deletes every entry of the cache that no window claims and no surface uses.
void purgeCache(ResourceCache& cache);
void purgeUnclaimed();
// Deletes every entry of every cache and empties the registry.
void purgeAllCaches();
