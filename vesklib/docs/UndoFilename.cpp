#include "vesklib/docs/UndoFilename.h"

#include "scene/chunks/FileChunk.h"
#include "scene/chunks/TexChunk.h"

template <class ChunkClass>
UndoFilename<ChunkClass>::UndoFilename(ChunkClass* chunk) : m_chunk(chunk), m_fileName(chunk->filename())
{
}

template <class ChunkClass>
UndoFilename<ChunkClass>::~UndoFilename() = default;

template <class ChunkClass>
EditType UndoFilename<ChunkClass>::editType() const
{
    return EditType(EditType::fileName, m_chunk.get());
}

template <class ChunkClass>
Undo* UndoFilename<ChunkClass>::undo()
{
    auto* const reverse = new UndoFilename(m_chunk.get());
    // Both chunk classes store the name and bump their change counter; the
    // renderer converts a texture anew, and a file chunk looks its nested
    // document up by name when next asked.
    m_chunk->setFilename(m_fileName);
    return reverse;
}

template class UndoFilename<TexChunk>;
template class UndoFilename<FileChunk>;
