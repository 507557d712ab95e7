/*
 * Generates the demo's data: an 8 x 8 grid of quad tiles, built as a chunk tree and saved as a
 * .lum file, plus procedural 256-pixel textures. buildDemoScene first adds the materials to the
 * root, each with its texture boxes. It then adds one node that holds the shared vertex grid and
 * one face per tile, and each face carries layers that point back at those materials. The writers
 * report failures on stderr and return false; they do not stop.
 */
#include "generate/DemoScene.h"

#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"
#include "scene/base/LayerId.h"
#include "scene/base/StringToken.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/IdChunk.h"
#include "scene/model/RootChunk.h"

#include "Tallix/Vector/Vector4.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// With 8 tiles a side, the grid has 9 x 9 = 81 vertices and 64 faces.
constexpr int tiles = 8; // per side; tile edges at multiples of 100
constexpr float tileSize = 100.0f;
constexpr float baseRepeats = 4.0f;    // grid texture repeats per tile
constexpr float detailRepeats = 50.0f; // detail texture repeats per tile

// The name goes into both the name attribute and the id text. Materials are appended to the root
// in call order, and that order gives each its material index.
MatChunk* addMaterial(RootChunk* root, const std::string& name, const char* shader)
{
    MatChunk* const material = newChunk<MatChunk>();
    material->setStringAttr(StringToken("name"), StringToken(name), false);
    material->setStringAttr(StringToken("shader"), StringToken(shader), false);
    if (IdChunk* const id = material->idKid())
        id->setIdText(name);
    root->addKid(material);
    return material;
}

// The texture becomes a kid of the root, and the material reaches it through a new texture box.
// The first addTexture call for a material therefore gives that material its first box.
TexChunk* addTexture(RootChunk* root, MatChunk* material, const std::string& file)
{
    TexChunk* const texture = newChunk<TexChunk>();
    texture->setFilename(file);
    root->addKid(texture);
    if (IdChunk* const id = texture->idKid())
        id->idText();
    TBoxChunk* const box = newChunk<TBoxChunk>();
    box->setTexture(texture);
    material->addKid(box);
    return texture;
}

// A null material leaves the layer without one. The values hold one entry per face corner, in the
// order cornerValues uses.
GarbChunk* addLayer(FaceChunk* face, MatChunk* material, int group, const char* channel,
                    const std::vector<Tallix::cVector3>& values)
{
    GarbChunk* const garb = newChunk<GarbChunk>();
    garb->setLayerGroup(group);
    if (material)
        garb->setMaterial(material);
    garb->setChannel(StringToken(channel), values);
    face->addKid(garb);
    return garb;
}

// cornerValues(4, 0) gives (0,0), (4,0), (4,4) and (0,4), so the grid texture repeats four times
// across each tile.
std::vector<Tallix::cVector3> cornerValues(float scale, float z)
{
    // Corners in face order: (x0, z0), (x1, z0), (x1, z1), (x0, z1).
    return {{0.0f, 0.0f, z}, {scale, 0.0f, z}, {scale, scale, z}, {0.0f, scale, z}};
}

} // namespace

RootChunk* buildDemoScene(const DemoSceneOptions& options)
{
    RootChunk* const root = newChunk<RootChunk>();
    root->addRef();

    // Base and specular take material indices 0 and 1, which is why the loop below starts at 2.
    MatChunk* const base = addMaterial(root, "grid_base", "groundbase");
    addTexture(root, base, "graphics|base.tga");
    MatChunk* const specular = addMaterial(root, "grid_specular", "groundsheen");
    MatChunk* detail = nullptr;
    // Spare materials keep the detail material at its fixed index.
    for (int i = 2; i < options.materialCount; ++i) {
        // With the default 19 materials the loop runs i = 2..18: 16 spares (spare_02..spare_17),
        // then the detail material at 18. A count of 18 or fewer never reaches 18, so detail stays
        // null and no detail texture or detail layer is made.
        if (i == detailMaterialIndex) {
            detail = addMaterial(root, "grid_detail", "grounddetail");
            continue;
        }
        char name[32];
        // %02d pads to two digits: i = 5 gives spare_05.
        std::snprintf(name, sizeof name, "spare_%02d", i);
        addMaterial(root, name, "noop");
    }
    // The detail texture is added only when the detail material exists and the options ask for its
    // box.
    if (detail && options.detailTextureBox) {
        TexChunk* const texture = addTexture(root, detail, options.detailTexture);
        texture->setStringAttr(StringToken("type"), StringToken("detail"), false);
        texture->setStringAttr(StringToken("mode"), StringToken(options.detailMode), false);
        texture->setNumberAttr(StringToken("width"), options.detailWidth, false);
        texture->setNumberAttr(StringToken("height"), options.detailHeight, false);
    }

    NodeChunk* const node = newChunk<NodeChunk>();
    root->addKid(node);
    VertChunk* const verts = newChunk<VertChunk>();
    node->addKid(verts);
    const int side = tiles + 1;
    // origin = -100 x 8 / 2 = -400, so vertex x and z run from -400 to 400 in steps of 100, with y
    // at 0.
    const float origin = -tileSize * tiles / 2;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            verts->addVertex({origin + x * tileSize, 0.0f, origin + z * tileSize});

    const int textureGroup = layerGroupOfChannel(StringToken("texture"));
    const int colorGroup = layerGroupOfChannel(StringToken("color"));
    for (int z = 0; z < tiles; ++z) {
        for (int x = 0; x < tiles; ++x) {
            // Vertex index is z x 9 + x. Tile (x=0, z=0) uses 0, 1, 10 and 9, which matches the
            // corner order of cornerValues.
            const int32_t indices[4] = {z * side + x, z * side + x + 1, (z + 1) * side + x + 1, (z + 1) * side + x};
            FaceChunk* const face = newChunk<FaceChunk>();
            face->setVertices(1, 1, 1, 1, 0, indices);
            node->addKid(face);
            addLayer(face, base, textureGroup, "base_uv", cornerValues(baseRepeats, 0.0f));
            // A face gets a detail layer only when the detail material exists; base and specular
            // layers are always added.
            if (detail)
                addLayer(face, detail, textureGroup, "detail_uv", cornerValues(detailRepeats, 0.0f));
            // A soft sheen that brightens towards the far corner of each tile.
            const float sheen[4] = {0.02f, 0.08f, 0.14f, 0.08f};
            std::vector<Tallix::cVector3> light;
            for (float s : sheen)
                light.push_back({s, s, s * 0.9f});
            addLayer(face, specular, colorGroup, "sheen", light);
        }
    }
    return root;
}

bool writeDemoScene(const std::string& path, const DemoSceneOptions& options)
{
    RootChunk* const root = buildDemoScene(options);
    // The reference buildDemoScene holds is released whether or not the save succeeds.
    const bool saved = saveLumFile(root, path.c_str(), "graphics|grid.lum");
    root->release();
    if (!saved)
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", path.c_str());
    return saved;
}

namespace {

// Tileable value noise: lattice values on a period that divides the size.
float latticeNoise(int x, int y, int cells, int size, uint32_t seed)
{
    // Maps a lattice point to a value in 0..1 from the low 16 bits of its hash, varied by the
    // seed.
    const auto hash = [seed](int i, int j) {
        uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^ seed;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFF) / 65535.0f;
    };
    // For size 256 and 128 cells, each cell is 2 pixels wide. So x = 5 gives fx = 2.5, ix = 2 and
    // tx = 0.5.
    const float cell = static_cast<float>(size) / static_cast<float>(cells);
    const float fx = static_cast<float>(x) / cell;
    const float fy = static_cast<float>(y) / cell;
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    // Taking ix + 1 modulo cells wraps the last cell back to lattice point 0, so the noise tiles
    // when the cell count divides the size.
    const float a = hash(ix % cells, iy % cells);
    const float b = hash((ix + 1) % cells, iy % cells);
    const float c = hash(ix % cells, (iy + 1) % cells);
    const float d = hash((ix + 1) % cells, (iy + 1) % cells);
    // Bilinear blend of the four corner values by tx and ty.
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

template <typename Shade>
bool saveTexture(const std::string& path, int size, Shade shade)
{
    // Returns false with no message when no pixel image is available.
    Image* const image = createImage(IMAGE_INT, size, size, nullptr, nullptr, 0);
    PixelImage* const pixels = image ? image->asPixelImage() : nullptr;
    if (!pixels)
        return false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels->setPixel(x, y, shade(x, y));
    const bool saved = image->save(path.c_str());
    delete image;
    if (!saved)
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", path.c_str());
    return saved;
}

Tallix::cVector4 grey(float v)
{
    return {v, v, v, 1.0f};
}

} // namespace

bool writeDemoTextures(const std::string& folder)
{
    constexpr int size = 256;
    // Each later result is combined as "save && ok", with ok placed last, so every texture is
    // still attempted after a failure.
    bool ok = saveTexture(folder + "/base.tga", size, [](int x, int y) {
        // Lines run every 64 pixels and are 3 wide. The first 4 rows and columns are the major
        // lines; they take the yellow colour and override the line colour.
        const bool line = x % 64 < 3 || y % 64 < 3;
        const bool major = x < 4 || y < 4;
        if (major)
            return Tallix::cVector4{0.95f, 0.85f, 0.35f, 1.0f};
        if (line)
            return Tallix::cVector4{0.55f, 0.6f, 0.7f, 1.0f};
        return Tallix::cVector4{0.3f, 0.42f, 0.32f, 1.0f};
    });
    // Fine monochrome detail that strobes when drawn unblurred at speed.
    ok = saveTexture(folder + "/detail_noise.tga", size, [](int x, int y) {
        const float fine = latticeNoise(x, y, 128, size, 0x1234u);
        const float coarse = latticeNoise(x, y, 16, size, 0x9876u);
        // Each noise lies in 0..1, so the weights 0.45 + 0.4 + 0.15 keep the grey within
        // 0.45..1.0.
        return grey(0.45f + 0.4f * fine + 0.15f * coarse);
    }) && ok;
    ok = saveTexture(folder + "/detail_stripes.tga", size, [](int x, int y) {
        // Stripes are 4 pixels wide and shift every 16 rows. For example, x = 5, y = 20 gives 1 +
        // 1 = 2, which is even, so that pixel is at full brightness.
        const float stripe = (x / 4 + y / 16) % 2 == 0 ? 1.0f : 0.55f;
        return grey(stripe * (0.9f + 0.1f * latticeNoise(x, y, 32, size, 7u)));
    }) && ok;
    ok = saveTexture(folder + "/detail_pebbles.tga", size, [](int x, int y) {
        const float n = latticeNoise(x, y, 64, size, 0xBEEFu);
        // Noise above 0.55 becomes flat bright pebble; the rest falls in 0.6..0.765.
        const float pebble = n > 0.55f ? 1.0f : 0.6f + 0.3f * n;
        return Tallix::cVector4{pebble, pebble * 0.95f, pebble * 0.85f, 1.0f};
    }) && ok;
    return ok;
}
