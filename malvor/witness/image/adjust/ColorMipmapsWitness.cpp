/*
 * Implements ColorMipmaps, a debugging command. It multiplies the colours of every mip level
 * except the top one by a tint chosen from the level number, and leaves the top level as it was.
 */
#include "malvor/witness/image/adjust/ColorMipmapsWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "scene/chunks/TexChunk.h"

ColorMipmapsWitness::ColorMipmapsWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to colorise textures from") {}

std::unique_ptr<Witness> ColorMipmapsWitness::create(const WitnessInfo& info) {
    return createWitness<ColorMipmapsWitness>(info);
}

WitnessInfo ColorMipmapsWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ColorMipmaps", "Gives each texture mipmap level a different colored tint, for debugging",
                       "image/adjust", imageWitnessAuthor, "ColorMipmaps", false, false, create);
}

void ColorMipmapsWitness::invoke(Malvor& owner, const lumVariable& lum) {
    invokeWith<ColorMipmapsWitness>(owner, lum);
}

void ColorMipmapsWitness::processTexture(TexChunk* texture) {
    printVerbose("colorizing %s", texture->filename().c_str());
    for (int face = 0; face < texture->faceCount(); ++face) {
        // Starts at 1 so the full-size level keeps its colours.
        for (int layer = 1; layer < texture->layerCount(face); ++layer) {
            // Bits of the level number pick which channels survive. Level 1 keeps red only, level
            // 2 green, level 3 red and green, and level 7 all three; alpha is always kept.
            const PixelNormalization tint{
                {float(layer & 1), float((layer >> 1) & 1), float((layer >> 2) & 1), 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
            applyPixelNormalization(texture->editableImage(face, layer), tint);
            progress('.');
        }
    }
}
