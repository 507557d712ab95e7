/*
 * Implements the scene root's cache of nested documents, keyed by resolved path, plus two
 * process-wide load flags. readNested reads a file, records its size and modification time, strips
 * marks and converts stale textures, and substitutes an empty root on failure. reloadChanged drops
 * entries only the map still holds and converts textures again. With checkDisk it also re-reads
 * files whose size or time changed, then rebinds the FILE chunks.
 */
#include "vesklib/chunks/VeskRootChunk.h"

#include "vesklib/app/RendererHooks.h"
#include "vesklib/chunks/ChunkWalks.h"
#include "vesklib/docs/FileNames.h"

#include "Core/Debug.h"
#include "ossarium/oss_factory.h"
#include "scene/base/BusyState.h"
#include "scene/lum/LumFile.h"
#include "scene/ovm/OvmImport.h"

#include <strings.h>
#include <sys/stat.h>

namespace {

bool s_loadingNested = false;
bool s_bindingDeferred = false;

void statFile(const std::string& name, long long& size, long long& time)
{
    struct stat info;
    // A failed stat stores 0 for both, so a file that stays missing never counts as changed, while
    // one that appears later does.
    if (::stat(ossNativePath(name.c_str()), &info) != 0) {
        size = 0;
        time = 0;
        return;
    }
    size = static_cast<long long>(info.st_size);
    // The time is in nanoseconds, e.g. 5 s and 200 ns give 5000000200.
    time = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// The renderer's conversion of stale textures; nothing without a renderer.
bool convertStaleTextures(Chunk* root, bool checkDisk)
{
    const auto& convert = rendererHooks().convertTextures;
    return root && convert && convert(root, checkDisk);
}

} // namespace

RefCount<RootChunk> readSceneFile(const std::string& name)
{
    if (strcasecmp(extensionOf(name).c_str(), "ovm") != 0)
        return RefCount<RootChunk>(loadLumFile(name.c_str(), nullptr));
    // The importer hands its root over holding one reference.
    RefCount<RootChunk> root(importOvmModel(name.c_str()));
    if (root)
        root->release();
    return root;
}

namespace {

void readNested(const std::string& key, NestedFile& entry)
{
    BusyState busy(true);
    // The scope restores the previous flag value on every return, including the early one below.
    const LoadFlagScope loading(LoadFlagScope::LoadingNested);
    Core::debugPrintf("Loading FileChunk %s\n", key.c_str());
    statFile(key, entry.size, entry.time);
    entry.root = readSceneFile(key);
    if (entry.root) {
        cleanChunkMarks(entry.root.get());
        convertStaleTextures(entry.root.get(), false);
        return;
    }
    Core::debugPrintf("Error loading %s\n", key.c_str());
    // A failed read still caches an empty root, so the file is not read again on each request,
    // only once reloadChanged sees its size or time change.
    entry.root = new VeskRootChunk;
}

} // namespace

bool isLoadingNested() { return s_loadingNested; }

bool isBindingDeferred() { return s_bindingDeferred; }

LoadFlagScope::LoadFlagScope(Flag flag)
    : m_flag(flag == LoadingNested ? s_loadingNested : s_bindingDeferred), m_previous(m_flag)
{
    m_flag = true;
}

LoadFlagScope::~LoadFlagScope() { m_flag = m_previous; }

VeskRootChunk::VeskRootChunk() = default;

VeskRootChunk::~VeskRootChunk() { m_nestedFiles.clear(); }

RootChunk* VeskRootChunk::nestedFile(const std::string& name)
{
    const std::string key = resolvePath(name, filename());
    const auto found = m_nestedFiles.find(key);
    if (found != m_nestedFiles.end())
        return found->second.root.get();
    // operator[] creates the entry before the read, so readNested fills it in place.
    NestedFile& entry = m_nestedFiles[key];
    readNested(key, entry);
    return entry.root.get();
}

bool VeskRootChunk::reloadChanged(bool checkDisk)
{
    bool changed = convertStaleTextures(this, checkDisk);
    bool reloaded = false;
    for (auto it = m_nestedFiles.begin(); it != m_nestedFiles.end();) {
        NestedFile& entry = it->second;
        // A count of at most 1 means only this map holds the root, so the entry goes; erase
        // returns the next iterator, which is why ++it is skipped here.
        if (entry.root && entry.root->refCount() <= 1) {
            Core::debugPrintf("Unloading FileChunk %s\n", it->first.c_str());
            it = m_nestedFiles.erase(it);
            continue;
        }
        // The call sits before ||, so textures are converted for every entry even after changed is
        // already true.
        changed = convertStaleTextures(entry.root.get(), checkDisk) || changed;
        if (checkDisk) {
            long long size = 0;
            long long time = 0;
            statFile(it->first, size, time);
            if (size != entry.size || time != entry.time) {
                readNested(it->first, entry);
                reloaded = true;
                changed = true;
            }
        }
        ++it;
    }
    if (reloaded)
        bindNestedFiles(this);
    return changed;
}

Chunk* makeVeskRootChunk() { return new VeskRootChunk; }

void bindNestedFiles(RootChunk* root)
{
    forEachNestedFileChunk(root, [](FileChunk* file) { file->root(); }, notHiddenCondition);
}
