/*
 * Builds the two file-name parameters, one per chunk class, and reads each value from the chunk's
 * filename() through a typed cast. The extensionsOf overload chosen by the template argument
 * supplies the extension list.
 */
#include "vesklib/views/TypedFilenameParameter.h"

#include "scene/chunks/FileChunk.h"
#include "scene/chunks/TexChunk.h"

namespace {

// Texture file names pass a null list.
const char* const* extensionsOf(TexChunk*) { return nullptr; }

const char* const* extensionsOf(FileChunk*)
{
    // The list ends with a null entry.
    static const char* const lumAndOvm[] = {"lum", "ovm", nullptr};
    return lumAndOvm;
}

} // namespace

template <class ChunkClass>
TypedFilenameParameter<ChunkClass>::TypedFilenameParameter()
    : FilenameLumParameter(StringToken("filename"), extensionsOf(static_cast<ChunkClass*>(nullptr)), StringToken(),
                           std::string())
{
}

template <class ChunkClass>
StringToken TypedFilenameParameter<ChunkClass>::valueOf(const Chunk* chunk) const
{
    // A chunk of another class, or a null chunk, yields the empty token.
    const auto* typed = dynamic_cast<const ChunkClass*>(chunk);
    return typed ? StringToken(typed->filename()) : StringToken();
}

// Explicit instantiations that match the extern declarations, so other files use these two without
// instantiating the template.
template class TypedFilenameParameter<TexChunk>;
template class TypedFilenameParameter<FileChunk>;

TypedFilenameParameter<TexChunk>& texFilenameParameter()
{
    static TypedFilenameParameter<TexChunk> parameter;
    return parameter;
}

TypedFilenameParameter<FileChunk>& fileFilenameParameter()
{
    static TypedFilenameParameter<FileChunk> parameter;
    return parameter;
}
