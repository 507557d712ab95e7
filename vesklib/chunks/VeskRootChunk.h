#pragma once

#include "scene/base/RefCount.h"
#include "scene/model/RootChunk.h"

#include <map>
#include <string>

// A nested document read for the FILE chunks that name it.
struct NestedFile {
    RefCount<RootChunk> root;
    long long size = 0; // 0 when the file system gave no answer
    long long time = 0;
};

// The framework's scene root: reads each nested file once, shares it between
// the FILE chunks naming it, re-reads it when it changes on disk and drops it
// once nothing names it.
class VeskRootChunk : public RootChunk {
public:
    VeskRootChunk();
    ~VeskRootChunk() override;

    // The nested document named from this root's folder; read on first use.
    RootChunk* nestedFile(const std::string& name);
    // Re-reads nested files that changed on disk (checkDisk) and drops the
    // ones no FILE chunk holds; true when anything was reloaded.
    bool reloadChanged(bool checkDisk);

    const std::map<std::string, NestedFile>& nestedFiles() const { return m_nestedFiles; }

private:
    std::map<std::string, NestedFile> m_nestedFiles;
};

Chunk* makeVeskRootChunk();

// A scene from a LUM file, or from the legacy importer for an "ovm"
// extension in any case; empty when the file cannot be read.
RefCount<RootChunk> readSceneFile(const std::string& name);

// True while a nested document is being read: FILE chunks made then never
// load a document of their own, so nesting is one level deep.
bool isLoadingNested();
// True while a scene document reads its own file: the root learns its file
// name only at the end, so FILE chunks are bound once the tree is complete.
bool isBindingDeferred();

// Sets one of the two flags above for the length of a scope.
class LoadFlagScope {
public:
    enum Flag { LoadingNested, DeferBinding };
    explicit LoadFlagScope(Flag flag);
    ~LoadFlagScope();
    LoadFlagScope(const LoadFlagScope&) = delete;
    LoadFlagScope& operator=(const LoadFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

// Asks every FILE chunk of the tree that is not hidden for its document.
void bindNestedFiles(RootChunk* root);
