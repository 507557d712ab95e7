/*
 * Maps each supported Direct3D format to the way its texels reach OpenGL. A table gives bytes per
 * texel (per 4x4 block when compressed), an upload mode, the GL internal format, pixel format and
 * type, and a channel swizzle. findFormat looks up an entry, and rowPitch and rowCount give the
 * layout of one level. textureFits sums all mip levels against a size cap, and the two row
 * converters turn formats that OpenGL cannot take as they are into RGBA8 or RGBA float rows.
 */
#include "FormatInfo.h"

#include <GL/glcorearb.h>

#include <array>
#include <cstring>

namespace d3d9gl {

namespace {

constexpr uint32_t kDxt1 = 0x83F1; // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr uint32_t kDxt3 = 0x83F2;
constexpr uint32_t kDxt5 = 0x83F3;

constexpr int32_t R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, I = GL_ONE, Z = GL_ZERO;

// Luminance formats store one channel and repeat it, so L8 in GL_R8 reads as (R, R, R, 1) and A8
// reads as (0, 0, 0, R). ToRGBA8 and ToFloat rows go through the converters below before upload,
// and compressed rows carry no pixel format or type. DXT2 and DXT4 share the GL formats of DXT3
// and DXT5.
const std::array kFormats = {
    FormatInfo{D3DFMT_A8R8G8B8, 4, Upload::Direct, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_X8R8G8B8, 4, Upload::Direct, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, I}},
    FormatInfo{D3DFMT_R8G8B8, 3, Upload::Direct, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, I}},
    FormatInfo{D3DFMT_R5G6B5, 2, Upload::Direct, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, I}},
    FormatInfo{D3DFMT_X1R5G5B5, 2, Upload::Direct, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, I}},
    FormatInfo{D3DFMT_A1R5G5B5, 2, Upload::Direct, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}},
    FormatInfo{D3DFMT_A4R4G4B4, 2, Upload::Direct, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}},
    FormatInfo{D3DFMT_X4R4G4B4, 2, Upload::Direct, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, I}},
    FormatInfo{D3DFMT_R3G3B2, 1, Upload::Direct, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, {R, G, B, I}},
    FormatInfo{D3DFMT_A8, 1, Upload::Direct, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}},
    FormatInfo{D3DFMT_A8R3G3B2, 2, Upload::ToRGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_A2B10G10R10, 4, Upload::Direct, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    FormatInfo{D3DFMT_A2R10G10B10, 4, Upload::Direct, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    FormatInfo{D3DFMT_A8B8G8R8, 4, Upload::Direct, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_X8B8G8R8, 4, Upload::Direct, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, I}},
    FormatInfo{D3DFMT_G16R16, 4, Upload::Direct, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, I, I}},
    FormatInfo{D3DFMT_A16B16G16R16, 8, Upload::Direct, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}},
    FormatInfo{D3DFMT_P8, 1, Upload::Palette, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_L8, 1, Upload::Direct, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, I}},
    FormatInfo{D3DFMT_L16, 2, Upload::Direct, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, I}},
    FormatInfo{D3DFMT_A8L8, 2, Upload::Direct, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}},
    FormatInfo{D3DFMT_A4L4, 1, Upload::ToRGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_V8U8, 2, Upload::Direct, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, I, I}},
    FormatInfo{D3DFMT_CxV8U8, 2, Upload::Direct, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, I, I}},
    FormatInfo{D3DFMT_Q8W8V8U8, 4, Upload::Direct, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}},
    FormatInfo{D3DFMT_V16U16, 4, Upload::Direct, GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, I, I}},
    FormatInfo{D3DFMT_Q16W16V16U16, 8, Upload::Direct, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, {R, G, B, A}},
    FormatInfo{D3DFMT_L6V5U5, 2, Upload::ToFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    FormatInfo{D3DFMT_X8L8V8U8, 4, Upload::ToFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    FormatInfo{D3DFMT_A2W10V10U10, 4, Upload::ToFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    FormatInfo{D3DFMT_DXT1, 8, Upload::Compressed, kDxt1, 0, 0, {R, G, B, A}},
    FormatInfo{D3DFMT_DXT2, 16, Upload::Compressed, kDxt3, 0, 0, {R, G, B, A}},
    FormatInfo{D3DFMT_DXT3, 16, Upload::Compressed, kDxt3, 0, 0, {R, G, B, A}},
    FormatInfo{D3DFMT_DXT4, 16, Upload::Compressed, kDxt5, 0, 0, {R, G, B, A}},
    FormatInfo{D3DFMT_DXT5, 16, Upload::Compressed, kDxt5, 0, 0, {R, G, B, A}},
    FormatInfo{D3DFMT_R16F, 2, Upload::Direct, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, I, I, I}},
    FormatInfo{D3DFMT_G16R16F, 4, Upload::Direct, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, I, I}},
    FormatInfo{D3DFMT_A16B16G16R16F, 8, Upload::Direct, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}},
    FormatInfo{D3DFMT_R32F, 4, Upload::Direct, GL_R32F, GL_RED, GL_FLOAT, {R, I, I, I}},
    FormatInfo{D3DFMT_G32R32F, 8, Upload::Direct, GL_RG32F, GL_RG, GL_FLOAT, {R, G, I, I}},
    FormatInfo{D3DFMT_A32B32G32R32F, 16, Upload::Direct, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    FormatInfo{D3DFMT_D16, 2, Upload::Depth, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, I}},
    FormatInfo{D3DFMT_D16_LOCKABLE, 2, Upload::Depth, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, I}},
    FormatInfo{D3DFMT_D24X8, 4, Upload::Depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, I}},
    FormatInfo{D3DFMT_D24S8, 4, Upload::Depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, I}},
    FormatInfo{D3DFMT_D24X4S4, 4, Upload::Depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, I}},
    FormatInfo{D3DFMT_D15S1, 2, Upload::Depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, I}},
    FormatInfo{D3DFMT_D32, 4, Upload::Depth, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, R, R, I}},
    FormatInfo{D3DFMT_D32F_LOCKABLE, 4, Upload::Depth, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, R, R, I}},
    FormatInfo{D3DFMT_D24FS8, 4, Upload::Depth, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, {R, R, R, I}},
};

// Sign-extends the low bits, then divides by the largest positive value. With 5 bits, 15 maps to
// 1.0 and 16 (that is, -16) to -16/15, which the clamp turns into -1.0, so both ends come out
// exact.
float signedBits(uint32_t value, unsigned bits)
{
    const int32_t half = 1 << (bits - 1);
    int32_t v = static_cast<int32_t>(value & ((1u << bits) - 1));
    if (v >= half) {
        v -= 2 * half;
    }
    const float scaled = static_cast<float>(v) / static_cast<float>(half - 1);
    return scaled < -1.0f ? -1.0f : scaled;
}

// Divides the field by its maximum, giving 0.0 to 1.0: with 6 bits, 63 gives 1.0.
float unsignedBits(uint32_t value, unsigned bits)
{
    return static_cast<float>(value & ((1u << bits) - 1)) / static_cast<float>((1u << bits) - 1);
}

// Scales a field to 0..255 with truncating integer arithmetic: with 3 bits, 7 gives 255 and 3
// gives 109; with 2 bits, 1 gives 85.
uint8_t expandBits(uint32_t value, unsigned bits)
{
    return static_cast<uint8_t>((value & ((1u << bits) - 1)) * 255 / ((1u << bits) - 1));
}

} // namespace

// Linear search over the static table, so the returned pointer stays valid; null for any format
// not listed, which isDepthFormat also treats as not depth.
const FormatInfo* findFormat(D3DFORMAT format)
{
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) {
            return &info;
        }
    }
    return nullptr;
}

bool isCompressed(const FormatInfo& info)
{
    return info.upload == Upload::Compressed;
}

bool isDepthFormat(D3DFORMAT format)
{
    const FormatInfo* info = findFormat(format);
    return info && info->upload == Upload::Depth;
}

// Adds the bytes of every mip level times faces, halving width, height and depth down to 1. It
// answers false as soon as the running total passes kMaxTextureBytes, and true once the 1x1x1
// level has been counted. Example: 4x2x1 with one face and 4-byte texels gives 32 + 8 + 4 = 44
// bytes.
bool textureFits(const FormatInfo& info, uint32_t width, uint32_t height, uint32_t depth, uint32_t faces)
{
    uint64_t total = 0;
    for (;;) {
        total += uint64_t(rowPitch(info, width)) * rowCount(info, height) * depth * faces;
        if (total > kMaxTextureBytes)
            return false;
        if (width == 1 && height == 1 && depth == 1)
            return true;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        depth = depth > 1 ? depth / 2 : 1;
    }
}

size_t rowPitch(const FormatInfo& info, uint32_t width)
{
    if (isCompressed(info)) {
        // Compressed rows count 4-texel blocks, and bytesPerTexel then holds bytes per block: DXT1
        // at width 10 is 3 blocks of 8 bytes, 24 bytes in all.
        return static_cast<size_t>((width + 3) / 4) * info.bytesPerTexel;
    }
    return static_cast<size_t>(width) * info.bytesPerTexel;
}

uint32_t rowCount(const FormatInfo& info, uint32_t height)
{
    // Compressed levels have one row per four texel rows, rounded up: height 10 gives 3 and height
    // 1 gives 1.
    return isCompressed(info) ? (height + 3) / 4 : height;
}

// Writes four bytes per texel in red, green, blue, alpha order, so target needs 4 * width bytes.
void convertRowToRGBA8(const FormatInfo& info, const uint8_t* source, uint8_t* target, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, target += 4) {
        // A4L4 keeps luminance in the low nibble, copied to red, green and blue, and alpha in the
        // high nibble.
        if (info.format == D3DFMT_A4L4) {
            const uint8_t v = source[x];
            const uint8_t l = expandBits(v, 4);
            target[0] = l;
            target[1] = l;
            target[2] = l;
            target[3] = expandBits(v >> 4, 4);
            continue;
        }
        // Any other format is read as a 16-bit texel with blue in bits 0-1, green in 2-4, red in
        // 5-7 and alpha in the high byte; memcpy avoids an unaligned read. Example: 0xFFE0 gives
        // red 255, green 0, blue 0 and alpha 255.
        uint16_t v;
        std::memcpy(&v, source + 2 * x, 2);
        target[0] = expandBits(v >> 5, 3);
        target[1] = expandBits(v >> 2, 3);
        target[2] = expandBits(v, 2);
        target[3] = static_cast<uint8_t>(v >> 8);
    }
}

void convertRowToFloat(const FormatInfo& info, const uint8_t* source, float* target, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, target += 4) {
        // Starts at zero, so the bytes beyond a 2-byte texel stay zero after the copy.
        uint32_t v = 0;
        std::memcpy(&v, source + static_cast<size_t>(info.bytesPerTexel) * x, info.bytesPerTexel);
        switch (info.format) {
        // U and V are signed 5-bit fields and luminance an unsigned 6-bit field above them; alpha
        // is fixed at 1.
        case D3DFMT_L6V5U5:
            target[0] = signedBits(v, 5);
            target[1] = signedBits(v >> 5, 5);
            target[2] = unsignedBits(v >> 10, 6);
            target[3] = 1.0f;
            break;
        case D3DFMT_X8L8V8U8:
            target[0] = signedBits(v, 8);
            target[1] = signedBits(v >> 8, 8);
            target[2] = unsignedBits(v >> 16, 8);
            target[3] = 1.0f;
            break;
        // Every format not matched above lands here: three signed 10-bit fields and a 2-bit
        // unsigned alpha, where 3 in the top bits gives alpha 1.0.
        default: // A2W10V10U10
            target[0] = signedBits(v, 10);
            target[1] = signedBits(v >> 10, 10);
            target[2] = signedBits(v >> 20, 10);
            target[3] = unsignedBits(v >> 30, 2);
            break;
        }
    }
}

} // namespace d3d9gl
