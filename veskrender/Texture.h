// A device texture: one or more Direct3D textures (frames) and the sampler
// states applied whenever it is bound.
#pragma once

#include "veskrender/RenderStates.h"

#include "scene/model/AttribTable.h"

#include <d3d9.h>

#include <vector>

class TexChunk;

class Texture {
public:
    enum Kind { KIND_TEXTURE = 0, KIND_CUBEMAP = 1, KIND_VOLUME = 2, KIND_NONE = 3 };

    // Wraps an existing Direct3D texture, taking a reference; no sampler states.
    explicit Texture(IDirect3DBaseTexture9* texture);
    // Builds the textures of a chunk: one cube or volume texture, or a 2-D
    // texture per face; a null chunk gives the "invalid" fallback.
    explicit Texture(TexChunk* chunk);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Frame -1 is the current frame; null for a frame out of range or another kind.
    IDirect3DBaseTexture9* getBaseTexture(int frame = -1) const;
    IDirect3DTexture9* getTexture(int frame = -1) const;
    IDirect3DCubeTexture9* getCubeTexture(int frame = -1) const;
    IDirect3DVolumeTexture9* getVolumeTexture(int frame = -1) const;

    std::vector<IDirect3DBaseTexture9*> frames;
    int currentFrame = 0;
    int kind = KIND_NONE;
    SamplerStateSet samplerStates;
    // Copies of the chunk's attribute tables (empty for a wrapped texture).
    StringAttribTable stringAttributes;
    NumberAttribTable numberAttributes;
};

// The kind of a Direct3D texture, from its resource type.
int textureKindOf(IDirect3DBaseTexture9* texture);
