/*
 * Builds mipmap chains for textures. mipmapTexture reads the clamp attributes and chooses
 * mipmapFaces, which halves each face on its own, or mipmapVolume, which also halves the slice
 * stack in depth. Both call downsample for every new level; it resolves the filter name, allocates
 * the level and fills it. Depth reduction first averages pairs of slices through blendHalves,
 * whose Blend helper is dispatched on pixel type. Each level is stored after the face's layer
 * count is raised to include it.
 */
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "pixelgrove/image_factory.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const alreadyMipmapped = "GenerateMipmaps got a texture which already has mipmaps!";

// Averages a and b into out row by row. The caller has checked that all three share type, width
// and height, so one x indexes each of the three rows.
struct Blend {
    const Image& a;
    const Image& b;
    Image& out;

    template <class Rows>
    void run() {
        for (int y = 0; y < out.height; ++y) {
            const typename Rows::Pixel* const left = Rows::row(a, y);
            const typename Rows::Pixel* const right = Rows::row(b, y);
            typename Rows::Pixel* const target = Rows::row(out, y);
            for (int x = 0; x < out.width; ++x)
                target[x] = mix<Rows>(left[x], right[x]);
        }
    }

    // INT pixels are averaged in their vector form and then stored back as an IntColor. Other
    // pixel types are averaged directly.
    template <class Rows>
    static typename Rows::Pixel mix(const typename Rows::Pixel& p, const typename Rows::Pixel& q) {
        if constexpr (Rows::type == IMAGE_INT) {
            IntColor result;
            result.setFromVector(p.toVector() * 0.5f + q.toVector() * 0.5f);
            return result;
        } else {
            return p * 0.5f + q * 0.5f;
        }
    }
};

}  // namespace

// Rejects null inputs and any mismatch of type or size before allocating, so Blend never reads
// past a row. Also returns null when the image cannot be created.
Image* blendHalves(const Image* a, const Image* b) {
    if (!a || !b || a->type() != b->type() || a->width != b->width || a->height != b->height)
        return nullptr;
    Image* const out = createImage(a->type(), a->width, a->height, nullptr, nullptr, 0);
    if (out)
        dispatchEditable(a, Blend{*a, *b, *out});
    return out;
}

GenerateMipmapsWitness::GenerateMipmapsWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to mipmap textures from") {
    addParameter(m_filter);
}

std::unique_ptr<Witness> GenerateMipmapsWitness::create(const WitnessInfo& info) {
    return createWitness<GenerateMipmapsWitness>(info);
}

WitnessInfo GenerateMipmapsWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "GenerateMipmaps", "Generates texture mipmap levels", "image/generate",
                       imageWitnessAuthor, "GenerateMipmaps", false, false, create);
}

void GenerateMipmapsWitness::invoke(Malvor& owner, const lumVariable& lum, const stringVariable& filter) {
    invokeWith<GenerateMipmapsWitness>(owner, lum, filter);
}

// The filter is resolved on every call, so an unknown name fails at the first level before any
// image is allocated.
Image* GenerateMipmapsWitness::downsample(const Image* source, int width, int height, bool clampU, bool clampV) {
    using Resample = void (*)(const Image*, const ResampleRequest&);
    const std::string& filter = m_filter.value;
    const Resample resample = filter == "point" ? resamplePoint
                              : filter == "gauss" ? resampleGauss
                              : filter == "box"   ? resampleBox
                                                  : nullptr;
    if (!resample) {
        error("Unknown filter type %s", filter.c_str());
        return nullptr;
    }
    Image* const next = createImage(source->type(), width, height, nullptr, nullptr, 0);
    if (!next) {
        error("Can't create a %dx%d mipmap level", width, height);
        return nullptr;
    }
    resample(source, {next, clampU, clampV});
    progress('.');
    return next;
}

void GenerateMipmapsWitness::mipmapTexture(TexChunk* texture) {
    printVerbose("mipmapping %s", texture->filename().c_str());
    const bool clampU = hasStringAttribute(texture, "clamp_u");
    const bool clampV = hasStringAttribute(texture, "clamp_v");
    const bool clampW = hasStringAttribute(texture, "clamp_w");
    if (hasStringAttribute(texture, "_volume"))
        mipmapVolume(texture, clampU, clampV, clampW);
    else
        mipmapFaces(texture, clampU, clampV);
}

void GenerateMipmapsWitness::mipmapFaces(TexChunk* texture, bool clampU, bool clampV) {
    const char* const fileName = texture->filename().c_str();
    // Each face gets its own chain. A face with no level-0 image, or with a side that is not a
    // power of two, is skipped, and the other faces still run.
    for (int face = 0; face < texture->faceCount(); ++face) {
        const Image* previous = texture->editableImage(face, 0);
        if (!previous)
            continue;
        int width = previous->width;
        int height = previous->height;
        if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
            print("%s is not a power of two", fileName);
            continue;
        }
        // Existing levels only produce a verbose note; the chain is rebuilt from level 0 over
        // them.
        if (texture->layerCount(face) > 1)
            printVerbose("%s", alreadyMipmapped);
        // Halves both sides until both are 1, and a side already at 1 stays there. For example,
        // 8×2 gives 4×1, 2×1 and 1×1 as levels 1 to 3. Each level is made from the previous level,
        // not from level 0.
        for (int level = 1; width > 1 || height > 1; ++level) {
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
            Image* const next = downsample(previous, width, height, clampU, clampV);
            // A failed level ends the whole texture, and levels and faces already stored stay as
            // they are.
            if (!next)
                return;
            texture->setLayerCount(face, level + 1, true);
            texture->setImage(next, face, level);
            previous = next;
        }
    }
}

void GenerateMipmapsWitness::mipmapVolume(TexChunk* texture, bool clampU, bool clampV, bool clampW) {
    const char* const fileName = texture->filename().c_str();
    // Faces are the depth slices, so their count is the depth, and it must also be a power of two.
    int depth = texture->faceCount();
    if (!isPowerOfTwo(depth)) {
        print("%s face count is not a power of two", fileName);
        return;
    }
    int width = 0;
    int height = 0;
    // Every slice is checked before anything changes. A missing slice, a side that is not a power
    // of two, or a size that differs from slice 0 leaves the texture untouched.
    for (int face = 0; face < depth; ++face) {
        const Image* const slice = texture->editableImage(face, 0);
        if (!slice)
            return;
        if (!isPowerOfTwo(slice->width) || !isPowerOfTwo(slice->height)) {
            print("%s is not a power of two", fileName);
            return;
        }
        if (texture->layerCount(face) > 1)
            printVerbose("%s", alreadyMipmapped);
        if (face == 0) {
            width = slice->width;
            height = slice->height;
        } else if (slice->width != width || slice->height != height) {
            print("%s has different sized volume faces", fileName);
            return;
        }
    }
    // Old levels would otherwise linger on slices the new chain leaves out.
    for (int face = 0; face < depth; ++face)
        texture->setLayerCount(face, 1, true);
    // Depth halves along with width and height but stops at 1, and only width and height end the
    // loop. For example, 8×8×4 gives 4×4×2, then 2×2×1, then 1×1×1.
    for (int level = 1; width > 1 || height > 1; ++level) {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        const int nextDepth = std::max(depth / 2, 1);
        for (int slice = 0; slice < nextDepth; ++slice) {
            // Once depth stops shrinking, the source is the same slice one level up. Otherwise
            // slices 2s and 2s+1 are averaged, except that with clamp_w the first and last new
            // slices take the outermost old slice alone. For example, depth 4 going to 2 with
            // clamp_w makes slice 0 from old slice 0 and slice 1 from old slice 3.
            RefCount<Image> source;
            if (nextDepth == depth)
                source = texture->image(slice, level - 1);
            else if (clampW && slice == 0)
                source = texture->image(0, level - 1);
            else if (clampW && slice == nextDepth - 1)
                source = texture->image(depth - 1, level - 1);
            else
                source = blendHalves(texture->image(2 * slice, level - 1), texture->image(2 * slice + 1, level - 1));
            // A null source, from a missing image or a size mismatch in blendHalves, stops the
            // texture and keeps the levels made so far.
            if (!source)
                return;
            Image* const next = downsample(source.get(), width, height, clampU, clampV);
            if (!next)
                return;
            texture->setLayerCount(slice, level + 1, true);
            texture->setImage(next, slice, level);
        }
        depth = nextDepth;
    }
}
