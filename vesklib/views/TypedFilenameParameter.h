#pragma once

#include "scene/lum/LumParameter.h"

class FileChunk;
class TexChunk;

// The "filename" row of texture and nested-file pages: its value is the
// chunk's file name member, not an attribute.
template <class ChunkClass>
class TypedFilenameParameter : public FilenameLumParameter {
public:
    TypedFilenameParameter();
    StringToken valueOf(const Chunk* chunk) const override;
};

extern template class TypedFilenameParameter<TexChunk>;
extern template class TypedFilenameParameter<FileChunk>;

// The process's two file-name parameters.
TypedFilenameParameter<TexChunk>& texFilenameParameter();
TypedFilenameParameter<FileChunk>& fileFilenameParameter();
