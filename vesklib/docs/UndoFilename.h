#pragma once

#include "vesklib/docs/Undo.h"

#include "scene/base/RefCount.h"

#include <string>
#include <utility>

class FileChunk;
class TexChunk;

// Puts back the file name a texture or nested-file chunk had when the record
// was made; undoing yields the record of the name it replaced. The chunk is
// held by a counted reference, so a chunk removed from the tree meanwhile
// is still alive when the record runs.
template <class ChunkClass>
class UndoFilename : public Undo {
public:
    explicit UndoFilename(ChunkClass* chunk);
    ~UndoFilename() override;

    EditType editType() const override;
    Undo* undo() override;

    const std::string& fileName() const { return m_fileName; }
    ChunkClass* chunk() const { return m_chunk.get(); }
    void setFileName(std::string name) { m_fileName = std::move(name); }

private:
    RefCount<ChunkClass> m_chunk;
    std::string m_fileName;
};

extern template class UndoFilename<TexChunk>;
extern template class UndoFilename<FileChunk>;
