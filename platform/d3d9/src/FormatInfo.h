// Memory layout of each device format and how it reaches OpenGL.
#pragma once

#include "d3d9types.h"

#include <cstddef>
#include <cstdint>

namespace d3d9gl {

enum class Upload : uint8_t {
    None,       // not a texture format here
    Direct,     // handed to OpenGL as it lies in memory
    Compressed, // S3TC blocks
    ToRGBA8,    // converted to RGBA bytes on upload
    ToFloat,    // converted to RGBA floats on upload
    Palette,    // indices expanded through the device palette
    Depth,      // depth and stencil
};

struct FormatInfo {
    D3DFORMAT format;
    uint8_t bytesPerTexel; // per 4x4 block for compressed formats
    Upload upload;
    uint32_t internalFormat;
    uint32_t glFormat;
    uint32_t glType;
    int32_t swizzle[4]; // GL_RED.. GL_ONE per channel r, g, b, a
};

// Null for a format the device does not know.
const FormatInfo* findFormat(D3DFORMAT format);

bool isCompressed(const FormatInfo& info);
bool isDepthFormat(D3DFORMAT format);

// Bytes of one row of texels (of blocks for compressed formats) and the
// number of such rows of a level.
size_t rowPitch(const FormatInfo& info, uint32_t width);
uint32_t rowCount(const FormatInfo& info, uint32_t height);

// The most memory one texture may take, all levels and faces together.
constexpr uint64_t kMaxTextureBytes = uint64_t(1) << 30;

// Whether a texture of that size, with its full chain of levels, stays
// within kMaxTextureBytes; counted in 64 bits, so no size overflows.
bool textureFits(const FormatInfo& info, uint32_t width, uint32_t height, uint32_t depth, uint32_t faces);

// Converts one row of width texels of a ToRGBA8 or ToFloat format.
void convertRowToRGBA8(const FormatInfo& info, const uint8_t* source, uint8_t* target, uint32_t width);
void convertRowToFloat(const FormatInfo& info, const uint8_t* source, float* target, uint32_t width);

} // namespace d3d9gl
