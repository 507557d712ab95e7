/*
 * A FILE chunk that finds its nearest ROOT ancestor on attach and asks it, as a VeskRootChunk, for
 * the nested document its filename names. root() recomputes that document on each call and
 * replaces the stored root only when the pointer differs. A chunk made while a nested file loads,
 * or asked while binding is deferred, gets none.
 */
#include "vesklib/chunks/VeskFileChunk.h"

#include "vesklib/chunks/VeskRootChunk.h"

VeskFileChunk::VeskFileChunk() : m_createdWhileLoading(isLoadingNested()) {}

VeskFileChunk::~VeskFileChunk() = default;

void VeskFileChunk::attach()
{
    m_owner = nullptr;
    for (Chunk* ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (ancestor->tag() == ChunkTag::ROOT) {
            m_owner = dynamic_cast<VeskRootChunk*>(ancestor);
            break;
        }
    }
    // Called for its side effect, so the nested document is bound before the base attach runs.
    root();
    FileChunk::attach();
}

void VeskFileChunk::detach()
{
    setRoot(nullptr);
    m_owner = nullptr;
    FileChunk::detach();
}

RootChunk* VeskFileChunk::root()
{
    RootChunk* nested = nullptr;
    if (!m_createdWhileLoading && !isBindingDeferred() && !filename().empty() && m_owner)
        nested = m_owner->nestedFile(filename());
    if (nested != FileChunk::root())
        setRoot(nested);
    return nested;
}

Chunk* makeVeskFileChunk() { return new VeskFileChunk; }
