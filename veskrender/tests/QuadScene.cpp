/*
 * Builds small scenes for render tests: a solid-colour image, a texture chunk holding it, a
 * material naming a shader, and a node holding a row of quads. Every chunk made here is added as a
 * kid of root, and nodes share the material through one garb per face.
 */
#include "QuadScene.h"

#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/ChunkRegistry.h"

Image* solidImage(int width, int height, uint32_t colour)
{
    Image* const image = createImage(IMAGE_RGBA32, width, height, "B8G8R8A8", nullptr, 0);
    int size = 0;
    // The raw data is filled as width times height 32-bit words of the same colour.
    auto* const texels = static_cast<uint32_t*>(image->getRawData(&size));
    for (int i = 0; i < width * height; ++i)
        texels[i] = colour;
    return image;
}

TexChunk* QuadScene::addTexture(Image* image)
{
    auto* const chunk = static_cast<TexChunk*>(createChunk(ChunkTag::TEX));
    root->addKid(chunk);
    if (image) {
        // Only with an image: one face with one layer, and the image set on face 0, layer 0.
        chunk->setFaceCount(1, false);
        chunk->setLayerCount(0, 1, false);
        chunk->setImage(image, 0, 0);
    }
    return chunk;
}

MatChunk* QuadScene::addMaterial(const char* shader, TexChunk* texture)
{
    auto* const material = new MatChunk;
    material->setStringAttr(StringToken("shader"), StringToken(shader), true);
    root->addKid(material);
    if (texture) {
        // The texture is linked through a TBOX kid of the material.
        auto* const box = new TBoxChunk;
        box->setTexture(texture);
        material->addKid(box);
    }
    return material;
}

NodeChunk* QuadScene::addQuadNode(MatChunk* material, const Tallix::cMatrix43& transform, int quads, float size)
{
    auto* const node = new NodeChunk;
    node->setTransform(transform);
    root->addKid(node);
    auto* const verts = new VertChunk;
    node->addKid(verts);
    // Two vertices per column, bottom then top. For example, quads 2 and size 1 give columns at x
    // = -1, 0, 1 and y = ±0.5, so six vertices.
    const float left = -0.5f * size * static_cast<float>(quads);
    const float half = 0.5f * size;
    for (int i = 0; i <= quads; ++i) {
        const float x = left + size * static_cast<float>(i);
        verts->addVertex(Tallix::cVector3{x, -half, 0.0f});
        verts->addVertex(Tallix::cVector3{x, half, 0.0f});
    }
    for (int i = 0; i < quads; ++i) {
        // Even indices are bottom vertices and odd ones top, so quad i runs bottom-left,
        // bottom-right, top-right, top-left.
        const int32_t indices[4] = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
        auto* const face = new FaceChunk;
        face->setVertices(1, 1, 1, 1, 0, indices);
        node->addKid(face);
        auto* const garb = new GarbChunk;
        face->addKid(garb);
        garb->setMaterial(material);
    }
    return node;
}

Tallix::cMatrix43 placedAt(float x, float y, float z)
{
    Tallix::cMatrix43 matrix = Tallix::cMatrix43::identity;
    // Row 3 of the 4x3 matrix holds the translation; the other rows stay identity.
    matrix.m[3] = Tallix::cVector3{x, y, z};
    return matrix;
}
