/*
 * Maps Direct3D 9 surface formats to image types and format names through one table ended by a row
 * of type 0, and wraps locked texture memory in images of the matching type. Lookups by format
 * return the first row with that format, and lookups by image must match both type and name. The
 * texture functions read the level description, lock the level and pass the locked bits and pitch
 * to createImageForD3DFormat; the lock is still held when they return.
 */
#include "pixelgrove/d3d_format.h"

#include "pixelgrove/image_factory.h"

#include "Core/Utf8.h"

#include <climits>

// Rows that share a type and name map back to the earlier format. V8U8 and CxV8U8 both give U8V8,
// so getD3DFormat returns D3DFMT_V8U8; DXT2 and DXT3 share their type and name, and so do DXT4 and
// DXT5. X8R8G8B8 and R8G8B8 share a name but differ in type.
const D3DFormatEntry d3dFormatTable[] = {
    {D3DFMT_R8G8B8, IMAGE_RGBA24, "B8G8R8"},
    {D3DFMT_A8R8G8B8, IMAGE_RGBA32, "B8G8R8A8"},
    {D3DFMT_X8R8G8B8, IMAGE_RGBA32, "B8G8R8"},
    {D3DFMT_R5G6B5, IMAGE_RGBA16, "B5G6R5"},
    {D3DFMT_X1R5G5B5, IMAGE_RGBA16, "B5G5R5"},
    {D3DFMT_A1R5G5B5, IMAGE_RGBA16, "B5G5R5A1"},
    {D3DFMT_A4R4G4B4, IMAGE_RGBA16, "B4G4R4A4"},
    {D3DFMT_R3G3B2, IMAGE_RGBA8, "B2G3R3"},
    {D3DFMT_A8, IMAGE_RGBA8, "A8"},
    {D3DFMT_A8R3G3B2, IMAGE_RGBA16, "B2G3R3A8"},
    {D3DFMT_X4R4G4B4, IMAGE_RGBA16, "B4G4R4"},
    {D3DFMT_A2B10G10R10, IMAGE_RGBA32, "R10G10B10A2"},
    {D3DFMT_A8B8G8R8, IMAGE_RGBA32, "R8G8B8A8"},
    {D3DFMT_X8B8G8R8, IMAGE_RGBA32, "R8G8B8"},
    {D3DFMT_G16R16, IMAGE_RGBA32, "R16G16"},
    {D3DFMT_A2R10G10B10, IMAGE_RGBA32, "B10G10R10A2"},
    {D3DFMT_A16B16G16R16, IMAGE_RGBA64, "R16G16B16A16"},
    {D3DFMT_P8, IMAGE_PAL8, ""},
    {D3DFMT_L8, IMAGE_RGBA8, "L8"},
    {D3DFMT_L16, IMAGE_RGBA16, "L16"},
    {D3DFMT_A8L8, IMAGE_RGBA16, "L8A8"},
    {D3DFMT_A4L4, IMAGE_RGBA8, "L4A4"},
    {D3DFMT_V8U8, IMAGE_RGBA16, "U8V8"},
    {D3DFMT_Q8W8V8U8, IMAGE_RGBA32, "U8V8W8Q8"},
    {D3DFMT_V16U16, IMAGE_RGBA32, "U16V16"},
    {D3DFMT_Q16W16V16U16, IMAGE_RGBA64, "U16V16W16Q16"},
    {D3DFMT_CxV8U8, IMAGE_RGBA16, "U8V8"},
    {D3DFMT_L6V5U5, IMAGE_RGBA16, "U5V5B6"},
    {D3DFMT_X8L8V8U8, IMAGE_RGBA32, "U8V8B8"},
    {D3DFMT_A2W10V10U10, IMAGE_RGBA32, "U10V10W10A2"},
    {D3DFMT_DXT1, IMAGE_DXT1, ""},
    {D3DFMT_DXT2, IMAGE_DXT3, ""},
    {D3DFMT_DXT3, IMAGE_DXT3, ""},
    {D3DFMT_DXT4, IMAGE_DXT5, ""},
    {D3DFMT_DXT5, IMAGE_DXT5, ""},
    {D3DFMT_R16F, IMAGE_FLOAT16_1, "R"},
    {D3DFMT_G16R16F, IMAGE_FLOAT16_2, "RG"},
    {D3DFMT_A16B16G16R16F, IMAGE_FLOAT16_4, "RGBA"},
    {D3DFMT_R32F, IMAGE_FLOAT32_1, "R"},
    {D3DFMT_G32R32F, IMAGE_FLOAT32_2, "RG"},
    {D3DFMT_A32B32G32R32F, IMAGE_FLOAT32_4, "RGBA"},
    {D3DFMT_UNKNOWN, 0, nullptr},
};

namespace {

// A linear scan that stops at the type-0 sentinel, so D3DFMT_UNKNOWN is never matched and gives
// null.
const D3DFormatEntry* rowOf(D3DFORMAT format)
{
    for (const D3DFormatEntry* row = d3dFormatTable; row->type != 0; ++row)
        if (row->format == format)
            return row;
    return nullptr;
}

// Direct3D sizes are unsigned. A value above INT_MAX would turn negative when narrowed to the int
// width and height that images take.
bool fitsInt(UINT value) { return value <= UINT(INT_MAX); }

} // namespace

D3DFORMAT getD3DFormat(const Image* image)
{
    if (!image)
        return D3DFMT_UNKNOWN;
    char name[256];
    image->getFormat(name);
    const int type = image->type();
    for (const D3DFormatEntry* row = d3dFormatTable; row->type != 0; ++row)
        if (row->type == type && Core::utf8CompareNoCase(row->name, name) == 0)
            return row->format;
    return D3DFMT_UNKNOWN;
}

int imageTypeForD3DFormat(D3DFORMAT format)
{
    const D3DFormatEntry* row = rowOf(format);
    return row ? row->type : 0;
}

Image* createImageForD3DFormat(D3DFORMAT format, int width, int height, void* pixels, int pitch)
{
    const D3DFormatEntry* row = rowOf(format);
    return row ? createImage(row->type, width, height, row->name, pixels, pitch) : nullptr;
}

namespace {

Image* imageOverLock(const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked)
{
    // A lock can succeed without bits. Such a level, or sizes beyond int, gives null, and the lock
    // stays held.
    if (!locked.pBits || !fitsInt(desc.Width) || !fitsInt(desc.Height))
        return nullptr;
    return createImageForD3DFormat(desc.Format, int(desc.Width), int(desc.Height), locked.pBits, locked.Pitch);
}

} // namespace

Image* createImageFromTexture(IDirect3DTexture9* texture, UINT level, DWORD lockFlags)
{
    D3DSURFACE_DESC desc;
    // Any non-zero result from GetLevelDesc or the lock call is treated as failure.
    if (!texture || texture->GetLevelDesc(level, &desc) != 0)
        return nullptr;
    D3DLOCKED_RECT locked;
    if (texture->LockRect(level, &locked, nullptr, lockFlags) != 0)
        return nullptr;
    return imageOverLock(desc, locked);
}

Image* createImageFromTexture(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level, DWORD lockFlags)
{
    D3DSURFACE_DESC desc;
    if (!texture || texture->GetLevelDesc(level, &desc) != 0)
        return nullptr;
    D3DLOCKED_RECT locked;
    if (texture->LockRect(face, level, &locked, nullptr, lockFlags) != 0)
        return nullptr;
    return imageOverLock(desc, locked);
}

Image* createImageFromTexture(IDirect3DVolumeTexture9* texture, UINT slice, UINT level, DWORD lockFlags)
{
    D3DVOLUME_DESC desc;
    if (!texture || texture->GetLevelDesc(level, &desc) != 0)
        return nullptr;
    D3DLOCKED_BOX locked;
    if (texture->LockBox(level, &locked, nullptr, lockFlags) != 0)
        return nullptr;
    // The slice and pitches are checked before any pointer arithmetic. The lock stays held when
    // this returns null.
    if (!locked.pBits || slice >= desc.Depth || locked.SlicePitch < 0 || !fitsInt(desc.Width) || !fitsInt(desc.Height))
        return nullptr;
    // The product is formed in ptrdiff_t, not int: slice 2 with a slice pitch of 4096 starts 8192
    // bytes in.
    auto* bits = static_cast<unsigned char*>(locked.pBits) + std::ptrdiff_t(slice) * locked.SlicePitch;
    return createImageForD3DFormat(desc.Format, int(desc.Width), int(desc.Height), bits, locked.RowPitch);
}
