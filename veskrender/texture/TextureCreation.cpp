/*
 * Turns a texture chunk's per-face mip images into Direct3D 2D, cube or volume textures. Each
 * creator first runs validateTexture, then creates a managed-pool texture sized from the first
 * image and copies every level row by row into locked memory. A failed check or device call
 * returns a fallback texture instead. Fallbacks are built by loading a fallback image file through
 * the interpreter's mipmap and conversion witnesses into a temporary root, with the images cached
 * per kind until clearFallbackImages. fallbackNesting makes a failure while building a fallback
 * return the plain 4x4 texture rather than recurse.
 */
#include "veskrender/texture/TextureCreation.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/Texture.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/witness/image/convert/ConvertTexturesWitness.h"
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"
#include "pixelgrove/d3d_format.h"
#include "pixelgrove/image.h"
#include "scene/base/RefCount.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <dxerr9.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Above 0 while a fallback texture is being built.
int fallbackNesting = 0;

// Returns one of two function-local caches that live for the whole program; missing selects the
// cache for the missing fallback, otherwise the invalid one.
std::vector<RefCount<Image>>& fallbackImages(bool missing)
{
    static std::vector<RefCount<Image>> missingImages;
    static std::vector<RefCount<Image>> invalidImages;
    return missing ? missingImages : invalidImages;
}

// What validation decided: go on, or use one of the fallbacks.
enum class Check { good, missing, invalid };

// Any check other than missing maps to the invalid fallback, so Check::good has to be filtered out
// before calling.
IDirect3DBaseTexture9* fallbackFor(Check check)
{
    return fallbackTexture(check == Check::missing);
}

// Only these three types are treated as stored in 4x4 blocks, so copyImageRows counts block rows
// for them.
bool isBlockCompressed(int type)
{
    return type == IMAGE_DXT1 || type == IMAGE_DXT3 || type == IMAGE_DXT5;
}

// Copies an image's rows to locked memory whose rows lie pitch bytes apart.
void copyImageRows(Image* image, uint8_t* destination, int pitch)
{
    int size = 0;
    const auto* const source = static_cast<const uint8_t*>(image->getRawData(&size));
    // Block-compressed images are copied per row of 4x4 blocks, rounding up: a height of 10 gives
    // (10+3)/4 = 3 rows.
    const int rows = isBlockCompressed(image->type()) ? (image->height + 3) / 4 : image->height;
    if (!source || !destination || rows <= 0 || size <= 0)
        return;
    // Source rows are taken as packed, size/rows bytes each, and copying at most pitch bytes keeps
    // a row inside its destination row. Example: a 64x64 RGBA32 image has size 16384, which gives
    // 256 bytes per row, copied fully when pitch is at least 256.
    const int rowBytes = std::min(size / rows, pitch);
    for (int row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    source + static_cast<size_t>(row) * static_cast<size_t>(size / rows),
                    static_cast<size_t>(rowBytes));
}

// face -1 checks all faces; volume checks the mip layout of volume slices.
Check validateTexture(TexChunk* chunk, int face, bool volume, const char* caller)
{
    const int faceCount = chunk->faceCount();
    // A face of -1 spans all faces; a single face is clamped to the face count, so a face past the
    // end leaves first >= end.
    const int first = face < 0 ? 0 : face;
    const int end = face < 0 ? faceCount : std::min(face + 1, faceCount);
    // An empty range or a first face with no layers counts as missing, which selects the missing
    // fallback rather than the invalid one.
    if (first >= end || chunk->layerCount(first) <= 0)
        return Check::missing;
    const int firstLayers = chunk->layerCount(first);
    int width = 0;
    int height = 0;
    int type = 0;
    char format[256] = {};
    for (int f = first; f < end; ++f) {
        int expected = firstLayers;
        // For volumes each face is a depth slice, and level L keeps only max(faceCount>>L,1)
        // slices, so slice f needs one layer per level it still exists in. Example: with 4 slices
        // and 3 layers, slice 0 needs 3, slice 1 needs 2, and slices 2 and 3 need 1.
        if (volume) {
            expected = 0;
            for (int level = 0; level < firstLayers; ++level) {
                if (f < std::max(faceCount >> level, 1))
                    ++expected;
            }
        }
        // Outside volume mode, every face must have exactly as many layers as the first face.
        if (chunk->layerCount(f) != expected) {
            Core::debugPrintf("%s() got wrong number of mipmaps on face %d\n", caller, f);
            return Check::invalid;
        }
        for (int mip = 0; mip < expected; ++mip) {
            Image* const image = chunk->image(f, mip);
            const bool isFirst = f == first && mip == 0;
            if (!image) {
                Core::debugPrintf("%s() got NULL face %d mip %d\n", caller, f, mip);
                // Only a missing very first image means missing; a gap anywhere later makes the
                // chunk invalid.
                return isFirst ? Check::missing : Check::invalid;
            }
            // Both dimensions must be powers of two, and this is checked on every image, not just
            // the first.
            if (!isPowerOfTwo(image->width) || !isPowerOfTwo(image->height)) {
                Core::debugPrintf("%s() got non power of two image\n", caller);
                return Check::invalid;
            }
            char imageFormat[256] = {};
            image->getFormat(imageFormat);
            // The first image sets the reference size, type and format string that every later
            // image on every face is compared to.
            if (isFirst) {
                width = image->width;
                height = image->height;
                type = image->type();
                std::memcpy(format, imageFormat, sizeof format);
                continue;
            }
            // Each mip must halve the reference size, floored at 1, whatever its face: with a 16x4
            // base, mip 3 must be 2x1. Type and format text must match exactly.
            if (image->width != std::max(width >> mip, 1) || image->height != std::max(height >> mip, 1) ||
                image->type() != type || std::strcmp(imageFormat, format) != 0) {
                Core::debugPrintf("%s() got wrong format for face %d mip %d\n", caller, f, mip);
                return Check::invalid;
            }
        }
    }
    return Check::good;
}

// Builds the last-resort texture without any images: a single-level 4x4 A8R8G8B8 texture with
// every texel set to one constant. Returns null when there is no device or creation fails; a
// failed lock still returns the texture, with its texels unset.
IDirect3DBaseTexture9* magentaTexture()
{
    IDirect3DDevice9* const device = renderSystem.device;
    IDirect3DTexture9* texture = nullptr;
    if (!device || FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < 4; ++y) {
            // Rows are addressed through Pitch, since locked rows may be longer than the 16 bytes
            // that 4 texels need.
            auto* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 4; ++x)
                row[x] = 0xFFFF00FFu;
        }
        texture->UnlockRect(0);
    }
    return texture;
}

// A root holding one TEX chunk for the file, its images ready in the type
// and format. The cache, when given, keeps the images between calls.
RefCount<RootChunk> temporaryTextureRoot(const std::string& fileName, const char* imageType, const char* formatName,
                                         std::vector<RefCount<Image>>* cache)
{
    RefCount<RootChunk> root = newChunk<RootChunk>();
    auto* const tex = newChunk<TexChunk>();
    root->addKid(tex);
    tex->setFilename(fileName);
    // A filled cache skips loading altogether: its images become face 0's layers, so the same
    // Image objects are shared across calls.
    if (cache && !cache->empty()) {
        tex->setFaceCount(1, false);
        tex->setLayerCount(0, static_cast<int>(cache->size()), false);
        for (size_t i = 0; i < cache->size(); ++i)
            tex->setImage((*cache)[i].get(), 0, static_cast<int>(i));
        return root;
    }
    // Without an interpreter factory, or when it returns null, no mip chain is generated and no
    // conversion runs.
    if (renderSystem.interpreterFactory) {
        // The interpreter is owned here and destroyed once both witnesses have run on the root.
        const std::unique_ptr<Malvor> interpreter(renderSystem.interpreterFactory());
        if (interpreter) {
            const lumVariable lum(root);
            GenerateMipmapsWitness::invoke(*interpreter, lum, stringVariable("box"));
            ConvertTexturesWitness::invoke(*interpreter, lum, stringVariable(imageType), stringVariable(formatName),
                                           TypedVariable<int>(0));
        }
    }
    // Only a complete load is kept, so a file that failed is tried again.
    if (cache && tex->faceCount() > 0) {
        // The cache only gets filled here when it was empty on entry, since a filled cache has
        // already returned above.
        for (int layer = 0; layer < tex->layerCount(0); ++layer) {
            Image* const image = tex->image(0, layer);
            if (!image) {
                cache->clear();
                break;
            }
            cache->push_back(RefCount<Image>(image));
        }
    }
    return root;
}

// A face of -1 reads face 0; a zero result, from a null image or from getD3DFormat, is treated by
// callers as an unknown format.
D3DFORMAT formatOfFirstImage(TexChunk* chunk, int face)
{
    Image* const image = chunk->image(std::max(face, 0), 0);
    return image ? getD3DFormat(image) : static_cast<D3DFORMAT>(0);
}

} // namespace

IDirect3DBaseTexture9* fallbackTexture(bool missing)
{
    // This check comes first: if the fallback's own images fail, the nested createTexture calls
    // fallbackTexture again and gets the 4x4 texture instead of recursing without end.
    if (fallbackNesting > 0)
        return magentaTexture();
    const RefCount<RootChunk> root =
        temporaryTextureRoot(missing ? "veskrender|missing.tga" : "veskrender|invalid.tga", "rgba16",
                             "B4 G4 R4 A4", &fallbackImages(missing));
    TexChunk* const tex = root->textures().first();
    ++fallbackNesting;
    // The fallback is always built as face 0 of the temporary TEX chunk, with the nesting counter
    // raised only around createTexture.
    IDirect3DBaseTexture9* const texture = tex ? createTexture(tex, 0) : magentaTexture();
    --fallbackNesting;
    return texture;
}

void clearFallbackImages()
{
    fallbackImages(true).clear();
    fallbackImages(false).clear();
}

IDirect3DBaseTexture9* createTexture(TexChunk* chunk, int face)
{
    // Validation runs first, so the later reads of the face's first image and layer count can rely
    // on a non-null, consistent chain. face is used directly as an index below, so it must be 0 or
    // greater here.
    const Check check = validateTexture(chunk, face, false, "createTexture");
    if (check != Check::good)
        return fallbackFor(check);
    Image* const first = chunk->image(face, 0);
    const int levels = chunk->layerCount(face);
    const D3DFORMAT format = formatOfFirstImage(chunk, face);
    if (format == 0) {
        Core::debugPrintf("createTexture() got unknown D3D format\n");
        return fallbackTexture(false);
    }
    IDirect3DTexture9* texture = nullptr;
    // With no device the result is D3DERR_INVALIDCALL, so the same failure path logs the error and
    // falls back.
    const HRESULT result = renderSystem.device ? renderSystem.device->CreateTexture(
                                                     static_cast<UINT>(first->width), static_cast<UINT>(first->height),
                                                     static_cast<UINT>(levels), 0, format, D3DPOOL_MANAGED, &texture,
                                                     nullptr)
                                               : D3DERR_INVALIDCALL;
    if (FAILED(result) || !texture) {
        Core::debugPrintf("d3d->CreateTexture(%d, %d, %d, %d) failed: %s\n", first->width, first->height, levels,
                          static_cast<int>(format), DXGetErrorString9A(result));
        return fallbackTexture(false);
    }
    // A level that fails to lock is skipped and left unfilled rather than failing the whole
    // texture.
    for (int level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(static_cast<UINT>(level), &locked, nullptr, 0)))
            continue;
        copyImageRows(chunk->image(face, level), static_cast<uint8_t*>(locked.pBits), locked.Pitch);
        texture->UnlockRect(static_cast<UINT>(level));
    }
    return texture;
}

IDirect3DBaseTexture9* createCubemap(TexChunk* chunk)
{
    const Check check = validateTexture(chunk, -1, false, "createCubemap");
    if (check != Check::good)
        return fallbackFor(check);
    // Validation over all faces already guarantees equal layer counts and sizes, so six faces and
    // a square first image are all CreateCubeTexture still needs.
    if (chunk->faceCount() != 6) {
        Core::debugPrintf("createCubemap() got %d faces instead of 6\n", chunk->faceCount());
        return fallbackTexture(false);
    }
    Image* const first = chunk->image(0, 0);
    if (first->width != first->height) {
        Core::debugPrintf("createCubemap() got non-square texture\n");
        return fallbackTexture(false);
    }
    const D3DFORMAT format = formatOfFirstImage(chunk, 0);
    if (format == 0) {
        Core::debugPrintf("createCubemap() got unknown D3D format\n");
        return fallbackTexture(false);
    }
    const int edge = first->width;
    const int levels = chunk->layerCount(0);
    IDirect3DCubeTexture9* texture = nullptr;
    const HRESULT result = renderSystem.device
                               ? renderSystem.device->CreateCubeTexture(static_cast<UINT>(edge),
                                                                        static_cast<UINT>(levels), 0, format,
                                                                        D3DPOOL_MANAGED, &texture, nullptr)
                               : D3DERR_INVALIDCALL;
    if (FAILED(result) || !texture) {
        Core::debugPrintf("d3d->createCubemap(%d, %d, %d) failed: %s\n", edge, levels, static_cast<int>(format),
                          DXGetErrorString9A(result));
        return fallbackTexture(false);
    }
    for (int face = 0; face < 6; ++face) {
        for (int level = 0; level < levels; ++level) {
            D3DLOCKED_RECT locked{};
            // Face indexes 0 to 5 are cast straight to D3DCUBEMAP_FACES, which runs from positive
            // X at 0 to negative Z at 5, so the chunk's face order must follow that enum.
            const auto cubeFace = static_cast<D3DCUBEMAP_FACES>(face);
            if (FAILED(texture->LockRect(cubeFace, static_cast<UINT>(level), &locked, nullptr, 0)))
                continue;
            copyImageRows(chunk->image(face, level), static_cast<uint8_t*>(locked.pBits), locked.Pitch);
            texture->UnlockRect(cubeFace, static_cast<UINT>(level));
        }
    }
    return texture;
}

IDirect3DBaseTexture9* createVolume(TexChunk* chunk)
{
    const Check check = validateTexture(chunk, -1, true, "createVolume");
    if (check != Check::good)
        return fallbackFor(check);
    Image* const first = chunk->image(0, 0);
    // Faces serve as depth slices, so the depth is the face count and slice 0's layer count gives
    // the number of levels.
    const int depth = chunk->faceCount();
    const int levels = chunk->layerCount(0);
    const D3DFORMAT format = formatOfFirstImage(chunk, 0);
    if (format == 0) {
        Core::debugPrintf("createVolume() got unknown D3D format\n");
        return fallbackTexture(false);
    }
    IDirect3DVolumeTexture9* texture = nullptr;
    const HRESULT result =
        renderSystem.device
            ? renderSystem.device->CreateVolumeTexture(static_cast<UINT>(first->width),
                                                       static_cast<UINT>(first->height), static_cast<UINT>(depth),
                                                       static_cast<UINT>(levels), 0, format, D3DPOOL_MANAGED,
                                                       &texture, nullptr)
            : D3DERR_INVALIDCALL;
    if (FAILED(result) || !texture) {
        Core::debugPrintf("d3d->createVolume(%d, %d, %d, %d, %d) failed: %s\n", first->width, first->height, depth,
                          levels, static_cast<int>(format), DXGetErrorString9A(result));
        return fallbackTexture(false);
    }
    for (int level = 0; level < levels; ++level) {
        D3DLOCKED_BOX locked{};
        if (FAILED(texture->LockBox(static_cast<UINT>(level), &locked, nullptr, 0)))
            continue;
        // Only max(depth>>level,1) slices exist at each level, matching the layer counts
        // validateTexture required; each slice is written SlicePitch bytes after the previous one.
        const int slices = std::max(depth >> level, 1);
        for (int slice = 0; slice < slices; ++slice)
            copyImageRows(chunk->image(slice, level),
                          static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(slice) * locked.SlicePitch,
                          locked.RowPitch);
        texture->UnlockBox(static_cast<UINT>(level));
    }
    return texture;
}

Texture* textureForImageFile(const std::string& fileName, const char* imageType, const char* formatName)
{
    // No cache is passed, so the file is loaded and converted anew on each call; the Texture is
    // allocated with new and handed to the caller.
    const RefCount<RootChunk> root = temporaryTextureRoot(fileName, imageType, formatName, nullptr);
    return new Texture(root->textures().first());
}
