#pragma once

#include "scene/chunks/FileChunk.h"

class VeskRootChunk;

// The framework's FILE chunk: its nested document comes from the root of the
// tree it is attached to, shared with every FILE chunk naming the same file.
class VeskFileChunk : public FileChunk {
public:
    VeskFileChunk();
    ~VeskFileChunk() override;

    void attach() override;
    void detach() override;
    RootChunk* root() override;

    VeskRootChunk* owner() const { return m_owner; }
    bool createdWhileLoading() const { return m_createdWhileLoading; }

private:
    VeskRootChunk* m_owner = nullptr;
    bool m_createdWhileLoading;
};

Chunk* makeVeskFileChunk();
