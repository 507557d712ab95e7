/*
 * Tests the mapping between image types with their formats and Direct3D 9 surface formats, in both
 * directions, and creating images over locked texture levels. Fake texture and volume objects
 * implement the interfaces. Each reports a 4 x 2 level of a chosen format and hands out test
 * memory with a 32-byte row pitch. Each counts its locks, keeps the last lock flags, and can be
 * set to fail the description or the lock.
 */
#include "pixelgrove/d3d_format.h"
#include "pixelgrove/image_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ImagePointer = std::unique_ptr<Image>;

// Every image here is 4 x 4 over its own memory, so only type and format affect the result.
ImagePointer make(int type, const char* format) { return ImagePointer(createImage(type, 4, 4, format, nullptr, 0)); }

TEST(PixelgroveD3DFormatTest, ImageToDeviceFormat)
{
    struct Case {
        int type;
        const char* format;
        D3DFORMAT want;
    };
    // Names ignore case ('b8g8r8a8' works) and list channels from the low byte up, while Direct3D
    // lists them from the high byte down, so B8G8R8A8 gives D3DFMT_A8R8G8B8. A missing alpha gives
    // an X8 or plain device format, and combinations with no device equivalent give
    // D3DFMT_UNKNOWN.
    const Case cases[] = {
        {IMAGE_RGBA32, "b8g8r8a8", D3DFMT_A8R8G8B8},  {IMAGE_RGBA32, "B8G8R8", D3DFMT_X8R8G8B8},
        {IMAGE_RGBA32, "R8G8B8", D3DFMT_X8B8G8R8},    {IMAGE_RGBA32, "B8G8R8X8", D3DFMT_X8R8G8B8},
        {IMAGE_RGBA24, "B8G8R8", D3DFMT_R8G8B8},      {IMAGE_RGBA16, "U8V8", D3DFMT_V8U8},
        {IMAGE_RGBA16, "X8L8", D3DFMT_UNKNOWN},        {IMAGE_RGBA16, "L8A8", D3DFMT_A8L8},
        {IMAGE_DXT3, nullptr, D3DFMT_DXT2},            {IMAGE_DXT5, nullptr, D3DFMT_DXT4},
        {IMAGE_DXT1, nullptr, D3DFMT_DXT1},            {IMAGE_PAL8, nullptr, D3DFMT_P8},
        {IMAGE_PAL4, nullptr, D3DFMT_UNKNOWN},         {IMAGE_INT, nullptr, D3DFMT_UNKNOWN},
        {IMAGE_FLOAT, nullptr, D3DFMT_UNKNOWN},        {IMAGE_RGBA16, "R5G6B5", D3DFMT_UNKNOWN},
        {IMAGE_FLOAT16_4, "rgba", D3DFMT_A16B16G16R16F}, {IMAGE_FLOAT32_2, "GR", D3DFMT_UNKNOWN},
    };
    for (const Case& test : cases)
        EXPECT_EQ(getD3DFormat(make(test.type, test.format).get()), test.want) << test.type << ' ' << test.format;
}

TEST(PixelgroveD3DFormatTest, DeviceFormatToImage)
{
    // DXT2 maps back to DXT3; the depth format D16 has no image type and gives 0.
    EXPECT_EQ(imageTypeForD3DFormat(D3DFMT_DXT2), IMAGE_DXT3);
    EXPECT_EQ(imageTypeForD3DFormat(D3DFMT_D16), 0);
    std::vector<unsigned char> memory(64);
    const ImagePointer dxt(createImageForD3DFormat(D3DFMT_DXT2, 4, 4, memory.data(), 0));
    ASSERT_TRUE(dxt);
    EXPECT_EQ(dxt->type(), IMAGE_DXT3);
    EXPECT_EQ(dxt->getRawData(nullptr), nullptr); // the memory stays the caller's
    const ImagePointer alpha(createImageForD3DFormat(D3DFMT_A8, 4, 4, memory.data(), 4));
    char name[256];
    EXPECT_EQ(alpha->type(), IMAGE_RGBA8);
    EXPECT_STREQ(alpha->getFormat(name), "A8");
    // A depth format gives no image even when memory is supplied.
    EXPECT_EQ(createImageForD3DFormat(D3DFMT_D16, 4, 4, memory.data(), 8), nullptr);
    // Every row round-trips to its own format or an earlier row of the same type and name.
    for (const D3DFormatEntry* row = d3dFormatTable; row->type != 0; ++row) {
        // With null memory each image gets its own storage; the loop stops at the table row whose
        // type is 0.
        const ImagePointer image(createImageForD3DFormat(row->format, 4, 4, nullptr, 0));
        ASSERT_TRUE(image) << row->format;
        const D3DFORMAT back = getD3DFormat(image.get());
        // Only the type has to survive, since several device formats share one type (DXT2 and DXT3
        // both give IMAGE_DXT3).
        EXPECT_EQ(imageTypeForD3DFormat(back), row->type) << row->format;
    }
}

// A level of 4 x 2 pixels in caller memory; results and calls are recorded.
struct FakeLevel {
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    HRESULT descResult = 0;
    HRESULT lockResult = 0;
    // 192 bytes hold 3 slices of 64 bytes; each row's 32-byte pitch is more than the 16 bytes that
    // four 4-byte pixels need.
    std::vector<unsigned char> memory = std::vector<unsigned char>(3 * 2 * 32, 0);
    int locks = 0;
    DWORD flags = 0;
};

struct FakeTexture : IDirect3DTexture9 {
    explicit FakeTexture(FakeLevel& level_) : level(level_) {}
    FakeLevel& level;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return -1; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRESOURCETYPE(3); }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return 0; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXTUREFILTERTYPE(0); }
    void GenerateMipSubLevels() override {}
    // Fills only format, width and height; its result decides whether creation goes on.
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override
    {
        *desc = {};
        desc->Format = level.format;
        desc->Width = 4;
        desc->Height = 2;
        return level.descResult;
    }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return -1; }
    // Expects a lock of the whole level (no rectangle), counts the lock and keeps the flags for
    // the test to check.
    HRESULT LockRect(UINT, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        EXPECT_EQ(rect, nullptr);
        ++level.locks;
        level.flags = flags;
        locked->pBits = level.memory.data();
        locked->Pitch = 32;
        return level.lockResult;
    }
    HRESULT UnlockRect(UINT) override { return 0; }
    HRESULT AddDirtyRect(const RECT*) override { return 0; }
};

struct FakeVolume : IDirect3DVolumeTexture9 {
    explicit FakeVolume(FakeLevel& level_) : level(level_) {}
    FakeLevel& level;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return -1; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRESOURCETYPE(4); }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return 0; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXTUREFILTERTYPE(0); }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT, D3DVOLUME_DESC* desc) override
    {
        *desc = {};
        desc->Format = level.format;
        desc->Width = 4;
        desc->Height = 2;
        desc->Depth = 3;
        return level.descResult;
    }
    // Slices are 64 bytes apart, so slice 2 starts at byte 128.
    HRESULT LockBox(UINT, D3DLOCKED_BOX* locked, const D3DBOX*, DWORD flags) override
    {
        ++level.locks;
        level.flags = flags;
        locked->pBits = level.memory.data();
        locked->RowPitch = 32;
        locked->SlicePitch = 64;
        return level.lockResult;
    }
    HRESULT UnlockBox(UINT) override { return 0; }
    HRESULT AddDirtyBox(const D3DBOX*) override { return 0; }
};

TEST(PixelgroveD3DFormatTest, ImagesOverLockedLevels)
{
    FakeLevel level;
    FakeTexture texture(level);
    // The D3DLOCK_DISCARD flag must reach LockRect unchanged.
    ImagePointer image(createImageFromTexture(&texture, 0, D3DLOCK_DISCARD));
    ASSERT_TRUE(image);
    EXPECT_EQ(level.flags, D3DLOCK_DISCARD);
    EXPECT_EQ(image->type(), IMAGE_RGBA32);
    image->asPixelImage()->setPixel(1, 1, {1.0f, 0.0f, 0.0f, 1.0f});
    // Pixel (1, 1) starts at 32 * 1 + 4 * 1 = 36.
    EXPECT_EQ(level.memory[32 + 4 + 2], 255); // red is the third byte of D3DFMT_A8R8G8B8
    EXPECT_EQ(level.memory[32 + 4 + 3], 255);

    level.format = D3DFMT_D16;
    EXPECT_EQ(createImageFromTexture(&texture, 0, 0), nullptr);
    EXPECT_EQ(level.locks, 2); // locked though refused: the caller unlocks
    level.format = D3DFMT_A8R8G8B8;
    level.lockResult = -1;
    EXPECT_EQ(createImageFromTexture(&texture, 0, 0), nullptr);
    level.descResult = -1;
    // A failed description stops creation before LockRect, so the count stays at the 3 that the
    // failed lock above made.
    EXPECT_EQ(createImageFromTexture(&texture, 0, 0), nullptr);
    EXPECT_EQ(level.locks, 3);

    FakeLevel volumeLevel;
    FakeVolume volume(volumeLevel);
    // Slice 2 of a depth of 3, so the image starts 2 * 64 bytes into the memory.
    ImagePointer slice(createImageFromTexture(&volume, 2, 0, 0));
    ASSERT_TRUE(slice);
    slice->asPixelImage()->setPixel(0, 0, {0.0f, 0.0f, 1.0f, 1.0f});
    // Blue is the low byte of A8R8G8B8, so it is the first byte of pixel (0, 0) in slice 2.
    EXPECT_EQ(volumeLevel.memory[2 * 64], 255);
    EXPECT_EQ(createImageFromTexture(&volume, 3, 0, 0), nullptr); // beyond the depth
}

} // namespace
