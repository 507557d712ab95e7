// Binding textures to the pixel and vertex samplers, with their sampler states.
#pragma once

class Texture;

struct TextureList {
    static constexpr int capacity = 8;

    Texture* textures[capacity] = {};
    int count = 0;
};

// Stages 0 to 7; null unbinds.
void bindPixelTexture(int stage, Texture* texture);
// Vertex samplers 0 to 3 (D3DVERTEXTEXTURESAMPLER0 + index); null unbinds.
void bindVertexTexture(int index, Texture* texture);
// Binds every stage to the list's entry, stages at or beyond its count to nothing.
void bindTextures(const TextureList& pixelList, const TextureList& vertexList);
// True when binding the lists would change what a sampler holds.
bool texturesDiffer(const TextureList& pixelList, const TextureList& vertexList);
// Forgets the bound-texture records; the render system calls it when it
// releases the device.
void forgetBoundTextures();
