/*
 * Keeps each VeskTexChunk's device texture in step with its images: texture() and convertTextures
 * collect stale chunks and hand them to texconvertChunks. That function frees the old textures and
 * groups the chunks by their type attribute. For each group it either runs the matching plug-in
 * program on a temporary root holding the group or converts the images directly, then builds a
 * fresh Texture and records the change count. The locked flag marks chunks moved into the
 * temporary root, so detaching them keeps their texture and images.
 */
#include "veskrender/texture/VeskTexChunk.h"

#include "veskrender/Texture.h"
#include "veskrender/render/Renderer.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/VariableMap.h"
#include "pixelgrove/image.h"
#include "scene/base/BusyState.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <map>

namespace {

const TexconvertPluginSource* pluginSource = nullptr;

Chunk* makeVeskTexChunk()
{
    return new VeskTexChunk;
}

// Without a file the images exist only in the chunk and must stay.
void dropLoadedImages(VeskTexChunk* chunk)
{
    if (chunk->filename().empty())
        return;
    chunk->setFaceCount(0, false);
}

void convertDirectly(const std::vector<VeskTexChunk*>& group)
{
    // With no plug-ins at all the images go to RGBA32 as B8G8R8A8; when plug-ins exist but none
    // matches this type, RGBA8 as R2G2B2A2 is used instead.
    const bool noPlugins = !pluginSource || pluginSource->empty();
    for (VeskTexChunk* chunk : group) {
        if (noPlugins)
            chunk->convertAll(IMAGE_RGBA32, "B8G8R8A8", nullptr);
        else
            chunk->convertAll(IMAGE_RGBA8, "R2G2B2A2", nullptr);
    }
}

void runPlugin(Chunk* parent, StringToken type, const std::vector<VeskTexChunk*>& group, Malvor& interpreter,
               StatementList* program)
{
    const RefCount<RootChunk> temporary(newChunk<RootChunk>());
    if (auto* const parentRoot = dynamic_cast<RootChunk*>(parent))
        temporary->setFilename(parentRoot->filename());
    // The held references keep every chunk alive while it is moved between roots; locked is set
    // before it leaves its parent, so VeskTexChunk::detach keeps its texture and images.
    std::vector<RefCount<VeskTexChunk>> held;
    held.reserve(group.size());
    for (VeskTexChunk* chunk : group) {
        held.emplace_back(chunk);
        chunk->locked = true;
        if (parent && chunk->parent() == parent)
            parent->removeKid(chunk);
        temporary->addKid(chunk);
    }
    Core::debugPrintf("%s texconvert (textures: %d)\n", type.text().c_str(), static_cast<int>(group.size()));
    // The program finds the group's temporary root in the result variable.
    interpreter.variables.setChunk(MalvorTokens::result, temporary.get());
    interpreter.run(program);
    interpreter.variables.clear();
    interpreter.variables.setString(MalvorTokens::msg, "v");
    // A chunk the program left in the temporary root returns to the parent; a chunk it moved
    // elsewhere stays there, and only a parentless chunk is re-added.
    for (VeskTexChunk* chunk : group) {
        if (chunk->parent() == temporary.get())
            temporary->removeKid(chunk);
        if (parent && !chunk->parent())
            parent->addKid(chunk);
        chunk->locked = false;
    }
}

}  // namespace

VeskTexChunk::~VeskTexChunk()
{
    delete deviceTexture;
}

void VeskTexChunk::detach()
{
    // A locked chunk is only moving between roots, so it keeps its texture and images.
    if (!locked) {
        delete deviceTexture;
        deviceTexture = nullptr;
        dropLoadedImages(this);
    }
    TexChunk::detach();
}

bool VeskTexChunk::needsConversion(bool checkFileTime) const
{
    return !deviceTexture || changeCount() != convertedChangeCount || fileChanged(checkFileTime);
}

Texture* VeskTexChunk::texture()
{
    // Conversion runs on this chunk alone, within its current parent.
    if (needsConversion(false))
        texconvertChunks(parent(), {this});
    return deviceTexture;
}

bool convertTextures(Chunk* parent, bool checkFileTime)
{
    auto* const root = dynamic_cast<RootChunk*>(parent);
    if (!root)
        return false;
    std::vector<VeskTexChunk*> stale;
    for (TexChunk* tex = root->textures().first(); tex; tex = KidList<TexChunk>::nextOf(tex)) {
        auto* const chunk = dynamic_cast<VeskTexChunk*>(tex);
        // Unlike needsConversion, a missing device texture alone does not make a chunk stale here.
        if (chunk && (chunk->changeCount() != chunk->convertedChangeCount || chunk->fileChanged(checkFileTime)))
            stale.push_back(chunk);
    }
    if (stale.empty())
        return false;
    texconvertChunks(parent, stale);
    return true;
}

void texconvertChunks(Chunk* parent, const std::vector<VeskTexChunk*>& chunks)
{
    const BusyState busy(true);
    std::map<int32_t, std::vector<VeskTexChunk*>> groups;
    for (VeskTexChunk* chunk : chunks) {
        // Old textures are freed before any conversion, so each chunk is without a device texture
        // until its group finishes.
        if (chunk->deviceTexture) {
            delete chunk->deviceTexture;
            chunk->deviceTexture = nullptr;
            dropLoadedImages(chunk);
        }
        chunk->noteLoadedFile();
        StringToken type = chunk->getStringAttr(StringToken("type"));
        // A chunk with no type attribute is grouped under default.
        if (type.id() == 0)
            type = StringToken("default");
        // std::map keys the groups by token id, so groups run in id order, not in the order the
        // chunks were given.
        groups[type.id()].push_back(chunk);
    }
    for (const auto& [typeId, group] : groups) {
        Malvor* interpreter = nullptr;
        StatementList* program = nullptr;
        if (pluginSource && pluginSource->find(typeId, interpreter, program) && interpreter)
            runPlugin(parent, StringToken::fromId(typeId), group, *interpreter, program);
        else
            convertDirectly(group);
        for (VeskTexChunk* chunk : group) {
            // Each chunk gets a new Texture whichever path converted it, so deviceTexture is never
            // null after this loop.
            chunk->deviceTexture = new Texture(static_cast<TexChunk*>(chunk));
            chunk->convertedChangeCount = chunk->changeCount();
        }
    }
}

void registerTexChunkType()
{
    registerChunkType(ChunkTag::TEX, &makeVeskTexChunk);
}

void registerVeskTexChunkFactory()
{
    registerTexChunkType();
}

void setTexconvertPluginSource(const TexconvertPluginSource* source)
{
    // The source is not owned and must outlive every conversion that uses it.
    pluginSource = source;
}
