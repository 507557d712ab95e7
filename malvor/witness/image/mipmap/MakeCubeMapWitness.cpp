/*
 * Turns a cylindrical panorama, held as the texture's first float image, into six cube faces.
 * prepare checks the size and checks that six faces fit the per-call image budget. makeCubeFaces
 * charges m_budget for each texture, allocates all six faces, and then fills them in the order of
 * the cubeFaces table. Side faces come from fillCubeSide, which cuts a quarter-width strip of the
 * band between top and bottom. Caps come from fillCubeCap, which blends four triangular quadrants,
 * one for each quarter of the source width.
 */
#include "malvor/witness/image/mipmap/MakeCubeMapWitness.h"

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include "pixelgrove/image_factory.h"
#include "scene/chunks/TexChunk.h"

#include <cmath>

namespace {

constexpr int cubeFaceCount = 6;
// Kind 0 side (with its horizontal start), 1 top cap, -1 bottom cap; in the
// face order of the renderer's cube textures.
struct CubeFace {
    int kind;
    float startU;
};
// Sides start at one half, zero, one quarter and three quarters of the source width, and each
// covers the next quarter.
constexpr CubeFace cubeFaces[cubeFaceCount] = {{0, 0.5f}, {0, 0.0f}, {1, 0.0f}, {-1, 0.0f}, {0, 0.25f}, {0, 0.75f}};

// Maps the face's (row, column) into a quadrant's own (x, y): swap exchanges the two, and flipX or
// flipY mirrors a coordinate as n - 1 - value.
struct QuadrantFlags {
    bool swap;
    bool flipX;
    bool flipY;
};
constexpr QuadrantFlags topQuadrants[4] = {{true, false, false}, {false, false, true}, {true, true, true},
                                           {false, true, false}};
constexpr QuadrantFlags bottomQuadrants[4] = {{true, true, false}, {false, false, false}, {true, false, true},
                                              {false, true, true}};

// trunc(value) limited to [0, size - 1]; NaN gives 0.
int clampedIndex(float value, int size) {
    if (!(value > 0.0f))
        return 0;
    if (value >= float(size - 1))
        return size - 1;
    return int(value);
}

const Tallix::cVector4& texel(const FloatImage& image, int x, int y) {
    return FloatRows::row(image, clampedIndex(float(y), image.height))[clampedIndex(float(x), image.width)];
}

}  // namespace

// Row r reads source row y0 + r*h/n and column c reads x0 + c*w/n, where h is the band height in
// rows and w is a quarter of the source width. For example, a 1024×512 source with startU 0.5, top
// 0.25, bottom 0.75 and n 256 gives x0 512, w 256, y0 128 and h 256, so row 10, column 100 reads
// source texel (612, 138).
void fillCubeSide(const FloatImage& source, FloatImage& face, float startU, float top, float bottom) {
    const int sw = source.width;
    const int sh = source.height;
    const int n = face.width;
    const long long x0 = clampedIndex(float(sw) * startU, sw);
    const long long y0 = clampedIndex(float(sh) * top, sh);
    const long long w = int(float(sw) * 0.25f);
    const float extent = (bottom - top) * float(sh);
    // A non-finite or huge band height becomes 0, so every row then reads row y0. long long keeps
    // r * h from overflowing.
    const long long h = std::isfinite(extent) && std::fabs(extent) < 1e9f ? static_cast<long long>(extent) : 0;
    parallelRows(n, n, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            Tallix::cVector4* const out = FloatRows::row(face, r);
            const long long y = y0 + r * h / n;
            for (int c = 0; c < n; ++c)
                out[c] = texel(source, int(x0 + c * w / n), int(std::clamp<long long>(y, 0, sh - 1)));
        }
    });
}

// Each texel sums up to four samples, one per quadrant, each weighted by a tent j*(1 - 2|l -
// 0.5|). The sum is divided by the total weight, or set to the all-zero vector when no quadrant
// contributes.
void fillCubeCap(const FloatImage& source, FloatImage& face, bool topCap, float top, float bottom) {
    const int sw = source.width;
    const int sh = source.height;
    const int n = face.width;
    const QuadrantFlags* const quadrants = topCap ? topQuadrants : bottomQuadrants;
    // A cap's outer edge reads the source at v = top for the top cap, or v = bottom for the bottom
    // cap. From there v runs towards 0 or 1 as i grows to 1.
    const float pct = topCap ? top : bottom;
    const float vw = topCap ? 0.0f : 1.0f;
    parallelRows(n, 4LL * n, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            Tallix::cVector4* const out = FloatRows::row(face, r);
            for (int c = 0; c < n; ++c) {
                float sum = 0.0f;
                Tallix::cVector4 acc(0.0f, 0.0f, 0.0f, 0.0f);
                for (int q = 0; q < 4; ++q) {
                    const float u0 = 0.25f * float(q);
                    const float u1 = u0 + 0.25f;
                    const QuadrantFlags& flags = quadrants[q];
                    int x = flags.swap ? r : c;
                    int y = flags.swap ? c : r;
                    if (flags.flipX)
                        x = n - x - 1;
                    if (flags.flipY)
                        y = n - y - 1;
                    // i reaches 1 two thirds of the way across the quadrant. Because j = 1 - i
                    // shrinks, l stretches x around the centre by 1/j. At x = n/2, l is 0.5 in
                    // every row; at y = 0, l is x/n with weight 1 at the centre.
                    const float i = 1.5f * float(y) / float(n);
                    const float j = 1.0f - i;
                    const float l = (float(x) / float(n) - 0.5f) / j + 0.5f;
                    float weight = j * (1.0f - 2.0f * std::fabs(l - 0.5f));
                    if (!(weight > 0.0f))
                        weight = 0.0f;
                    // Samples whose l falls outside the quadrant's width, or whose i is beyond 1,
                    // are dropped rather than clamped.
                    if (!(l >= 0.0f && l <= 1.0f && i >= 0.0f && i <= 1.0f))
                        continue;
                    const float u = (1.0f - l) * u0 + l * u1;
                    const float v = j * pct + i * vw;
                    acc = acc + texel(source, clampedIndex(u * float(sw), sw), clampedIndex(v * float(sh), sh)) *
                                    weight;
                    sum += weight;
                }
                out[c] = sum > 0.0f ? acc * (1.0f / sum) : Tallix::cVector4(0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
    });
}

MakeCubeMapWitness::MakeCubeMapWitness(Malvor& owner) : TextureWitness(owner, "Mesh holding the input image") {
    addParameter(m_size);
    addParameter(m_top);
    addParameter(m_bottom);
}

std::unique_ptr<Witness> MakeCubeMapWitness::create(const WitnessInfo& info) {
    return createWitness<MakeCubeMapWitness>(info);
}

WitnessInfo MakeCubeMapWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "MakeCubeMap",
                       "Does magic munging on a texture to try to convert a cylinder-map type sky image into "
                       "something that can be used as a cube map",
                       "image/generate", imageWitnessAuthor, "MakeCubeMap", false, false, create);
}

void MakeCubeMapWitness::invoke(Malvor& owner, const lumVariable& lum, const TypedVariable<int>& size,
                                const TypedVariable<float>& top, const TypedVariable<float>& bottom) {
    invokeWith<MakeCubeMapWitness>(owner, lum, size, top, bottom);
}

// Size must be at least 1, and six size × size images must fit a fresh CallImageBudget. Either
// failure reports an error and returns false.
bool MakeCubeMapWitness::prepare() {
    if (m_size.value < 1) {
        error("Cube map size %d is less than 1", m_size.value);
        return false;
    }
    if (!CallImageBudget().take(cubeFaceCount, m_size.value, m_size.value)) {
        error("Cube faces of %dx%d would take more than the %lld MiB one call may allocate", m_size.value,
              m_size.value, CallImageBudget::limitMiB());
        return false;
    }
    return true;
}

// All six faces are allocated before the texture is touched. A missing source, an exhausted budget
// or a failed allocation therefore leaves the texture unchanged.
void MakeCubeMapWitness::makeCubeFaces(TexChunk* texture) {
    const RefCount<Image> source = texture->floatImage(0, 0);
    if (!source)
        return;
    const int size = m_size.value;
    if (!m_budget.take(cubeFaceCount, size, size)) {
        error("A cube map of %s would take this call past the %lld MiB it may allocate (%lld MiB so far)",
              texture->filename().c_str(), CallImageBudget::limitMiB(), m_budget.usedMiB());
        return;
    }
    RefCount<Image> faces[cubeFaceCount];
    for (RefCount<Image>& face : faces) {
        face = createImage(IMAGE_FLOAT, size, size, nullptr, nullptr, 0);
        if (!face) {
            error("Can't create %dx%d cube faces", size, size);
            return;
        }
    }
    texture->setFaceCount(cubeFaceCount, true);
    setStringAttribute(texture, "_cubemap", "true");
    const auto& from = static_cast<const FloatImage&>(*source);
    for (int index = 0; index < cubeFaceCount; ++index) {
        auto& face = static_cast<FloatImage&>(*faces[index]);
        const CubeFace& kind = cubeFaces[index];
        if (kind.kind == 0)
            fillCubeSide(from, face, kind.startU, m_top.value, m_bottom.value);
        else
            fillCubeCap(from, face, kind.kind > 0, m_top.value, m_bottom.value);
        // Each face keeps only level 0, so mip levels from before the conversion are dropped.
        texture->setLayerCount(index, 1, true);
        texture->setImage(faces[index].get(), index, 0);
    }
}
