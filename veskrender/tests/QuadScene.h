// Scenes of textured quads for the renderer's draw tests and benchmark.
#pragma once

#include "scene/base/RefCount.h"
#include "scene/model/RootChunk.h"

#include "Tallix/Matrix/Matrix43.h"

#include <cstdint>

class Image;
class MatChunk;
class NodeChunk;
class TexChunk;

// A width x height image of 32-bit texels (B8G8R8A8) of one colour, 0xAARRGGBB.
Image* solidImage(int width, int height, uint32_t colour);

struct QuadScene {
    // A texture chunk made through the chunk registry, with the image (or none).
    TexChunk* addTexture(Image* image);
    // A material drawn with the shader, showing the texture (none: no TBOX).
    MatChunk* addMaterial(const char* shader, TexChunk* texture);
    // A node at the transform holding a row of `quads` quads of side `size`
    // in its z = 0 plane, centred on its origin, each wearing the material.
    NodeChunk* addQuadNode(MatChunk* material, const Tallix::cMatrix43& transform, int quads, float size);

    RefCount<RootChunk> root{new RootChunk};
};

// A translation.
Tallix::cMatrix43 placedAt(float x, float y, float z);
