/*
 * Implements RenderLightToTexture, which adds a colour times a falloff to each pixel of every
 * layer of each visible texture. A texture with six faces is treated as a cube map: each face
 * frame turns a pixel into a direction, and the falloff is that direction's cosine with the way
 * toward the light. Other textures get a radial falloff, 1 at the centre and 0 on the inscribed
 * circle. The falloff is raised to power before use.
 */
#include "malvor/witness/image/generate/RenderLightToTextureWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/image.h"
#include "scene/chunks/TexChunk.h"

#include <cmath>

// Indexed by face number; renderTexture reads the forward, right and up vectors of each frame.
const CubeFaceFrame cubeFaceFrames[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};

namespace {

Tallix::cVector3 normalisedOrZero(const Tallix::cVector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Vectors that are almost zero come back as zero instead of being divided by almost nothing.
    // As a result, a zero light direction gives every pixel a cosine of 0.
    if (length < 0.00001f)
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

RenderLightToTextureWitness::RenderLightToTextureWitness(Malvor& owner)
    : TextureWitness(owner, "Mesh holding the input image") {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_power, &m_r, &m_g, &m_b, &m_a, &m_dir})
        addParameter(*parameter);
}

std::unique_ptr<Witness> RenderLightToTextureWitness::create(const WitnessInfo& info) {
    return createWitness<RenderLightToTextureWitness>(info);
}

WitnessInfo RenderLightToTextureWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "RenderLightToTexture", "Renders a cosine light falloff into a texture",
                       "image/generate", imageWitnessAuthor, "RenderLightToTexture", false, false, create);
}

void RenderLightToTextureWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& power, const Float& r,
                                         const Float& g, const Float& b, const Float& a,
                                         const floatListVariable& dir) {
    invokeWith<RenderLightToTextureWitness>(owner, lum, power, r, g, b, a, dir);
}

void RenderLightToTextureWitness::renderTexture(TexChunk* texture) {
    const bool cubeMap = texture->faceCount() == 6;
    Tallix::cVector3 toLight{0, 0, 0};
    if (cubeMap) {
        // dir is checked only for cube maps, so flat textures ignore it. A bad list returns from
        // this texture alone.
        if (m_dir.size() != 3) {
            error("Light direction has %d components (was expecting 3)", int(m_dir.size()));
            return;
        }
        // Negated so that the dot product below is positive for directions pointing against dir.
        toLight = normalisedOrZero({-m_dir.items[0].value, -m_dir.items[1].value, -m_dir.items[2].value});
    }
    const float power = m_power.value;
    for (int face = 0; face < texture->faceCount(); ++face) {
        // face % 6 keeps the index inside the table; for flat textures the frame is not used.
        const CubeFaceFrame& frame = cubeFaceFrames[face % 6];
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            Image* const image = texture->editableImage(face, layer);
            PixelImage* const pixels = image ? image->asPixelImage() : nullptr;
            if (!pixels)
                continue;
            const int width = image->width;
            const int height = image->height;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Pixel corners map onto -1..1. For example, x=0 gives u=-1 and x=width/2
                    // gives 0, so the last column falls just short of 1.
                    const float u = 2.0f * x / width - 1.0f;
                    const float v = 2.0f * y / height - 1.0f;
                    float intensity = 0.0f;
                    if (cubeMap) {
                        const Tallix::cVector3 d = normalisedOrZero(
                            {frame.forward.x + u * frame.right.x - v * frame.up.x,
                             frame.forward.y + u * frame.right.y - v * frame.up.y,
                             frame.forward.z + u * frame.right.z - v * frame.up.z});
                        intensity = d.x * toLight.x + d.y * toLight.y + d.z * toLight.z;
                    } else {
                        // For example, u=0.6 and v=0.8 give 0, and corner pixels go negative and
                        // are clamped below.
                        intensity = 1.0f - std::sqrt(u * u + v * v);
                    }
                    // Negatives are clamped before pow, because pow of a negative base with a
                    // non-integer power gives NaN.
                    intensity = intensity < 0.0f ? 0.0f : std::pow(intensity, power);
                    Tallix::cVector4 colour = pixels->getPixel(x, y);
                    colour.x += intensity * m_r.value;
                    colour.y += intensity * m_g.value;
                    colour.z += intensity * m_b.value;
                    // When a is 0 or below, alpha is left as it was. Otherwise alpha is replaced,
                    // not increased, by the falloff times a.
                    if (m_a.value > 0.0f)
                        colour.w = intensity * m_a.value;
                    pixels->setPixel(x, y, colour);
                }
            }
        }
    }
}
