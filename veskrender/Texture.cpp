/*
 * Wraps one or more Direct3D textures as the frames of a Texture, holding a reference to each and
 * releasing every non-null one on destruction. A Texture is built either around an existing
 * texture, which gets an AddRef, or from a TexChunk. The chunk's attributes choose a cubemap, a
 * volume, or one plain texture per face. The kind comes from the Direct3D resource type and gates
 * the typed getters, which return null on a mismatch.
 */
#include "veskrender/Texture.h"

#include "veskrender/texture/TextureCreation.h"

#include "scene/base/BusyState.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>

int textureKindOf(IDirect3DBaseTexture9* texture)
{
    if (!texture)
        return Texture::KIND_NONE;
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        return Texture::KIND_TEXTURE;
    case D3DRTYPE_CUBETEXTURE:
        return Texture::KIND_CUBEMAP;
    case D3DRTYPE_VOLUMETEXTURE:
        return Texture::KIND_VOLUME;
    default:
        return Texture::KIND_NONE;
    }
}

Texture::Texture(IDirect3DBaseTexture9* texture)
{
    // A null texture leaves kind NONE and no frames, so every getter returns null.
    kind = textureKindOf(texture);
    if (!texture)
        return;
    texture->AddRef();
    frames.push_back(texture);
}

Texture::Texture(TexChunk* chunk)
{
    const BusyState busy(true);
    if (!chunk) {
        frames.push_back(fallbackTexture(false));
    } else if (chunk->getStringAttr("_cubemap").id() != 0) {
        frames.push_back(createCubemap(chunk));
    } else if (chunk->getStringAttr("_volume").id() != 0) {
        frames.push_back(createVolume(chunk));
    } else {
        // A chunk reporting zero or fewer faces still gets one texture.
        const int faces = std::max(chunk->faceCount(), 1);
        for (int face = 0; face < faces; ++face)
            frames.push_back(createTexture(chunk, face));
    }
    // The kind is taken from the last frame made.
    kind = textureKindOf(frames.back());
    currentFrame = 0;
    // Without a chunk, sampler states and attributes keep their defaults.
    if (!chunk)
        return;
    samplerStatesFromChunk(*chunk, samplerStates);
    stringAttributes = *chunk->stringAttributes();
    numberAttributes = *chunk->numberAttributes();
}

Texture::~Texture()
{
    for (IDirect3DBaseTexture9* frame : frames) {
        if (frame)
            frame->Release();
    }
}

IDirect3DBaseTexture9* Texture::getBaseTexture(int frame) const
{
    // -1 selects currentFrame; any index outside the frames gives null, e.g. frame 3 of three
    // frames.
    const int index = frame == -1 ? currentFrame : frame;
    if (index < 0 || index >= static_cast<int>(frames.size()))
        return nullptr;
    return frames[static_cast<size_t>(index)];
}

IDirect3DTexture9* Texture::getTexture(int frame) const
{
    return kind == KIND_TEXTURE ? static_cast<IDirect3DTexture9*>(getBaseTexture(frame)) : nullptr;
}

IDirect3DCubeTexture9* Texture::getCubeTexture(int frame) const
{
    return kind == KIND_CUBEMAP ? static_cast<IDirect3DCubeTexture9*>(getBaseTexture(frame)) : nullptr;
}

IDirect3DVolumeTexture9* Texture::getVolumeTexture(int frame) const
{
    return kind == KIND_VOLUME ? static_cast<IDirect3DVolumeTexture9*>(getBaseTexture(frame)) : nullptr;
}
