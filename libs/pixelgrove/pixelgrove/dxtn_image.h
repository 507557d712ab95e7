#pragma once
// Block-compressed images DXT1, DXT3 and DXT5. They have no pixel access:
// copyFrom compresses from an INT or FLOAT image, copyTo decompresses into one.
#include "pixelgrove/dxt_codec.h"
#include "pixelgrove/image.h"

#include <cstdint>

class ImageDXT : public Image {
public:
    // Without memory, ceil(height / 4) x pitch zero-filled bytes are owned.
    ImageDXT(int width, int height, void* blocks, int pitch, int alphaMode, int blockSize);

    // Rectangles on the 4 x 4 grid of this image go block by block; any other
    // rectangle must be the whole image.
    bool copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height) override;
    bool copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const override;

    std::uint8_t* blockAt(int x, int y) const
    {
        return m_blocks + std::ptrdiff_t(y / 4) * m_pitch + std::ptrdiff_t(x / 4) * m_blockSize;
    }
    int pitch() const { return m_pitch; }
    int alphaMode() const { return m_alphaMode; }
    int blockSize() const { return m_blockSize; }
    int blocksWide() const { return (width + 3) / 4; }
    int blocksHigh() const { return (height + 3) / 4; }

    static long long defaultPitch(int width, int blockSize) { return ((long long)width + 3) / 4 * blockSize; }

private:
    bool insideBlocks(int x, int y, int w, int h) const;
    bool compressBlocks(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height);
    bool decompressBlocks(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const;

    std::uint8_t* m_blocks = nullptr;
    int m_pitch = 0;
    int m_alphaMode;
    int m_blockSize;
};

class ImageDXT1 : public ImageDXT {
public:
    ImageDXT1(int width, int height, void* blocks, int pitch) : ImageDXT(width, height, blocks, pitch, DXT_ALPHA_NONE, 8) {}
    int type() const override { return IMAGE_DXT1; }
};

class ImageDXT3 : public ImageDXT {
public:
    ImageDXT3(int width, int height, void* blocks, int pitch)
        : ImageDXT(width, height, blocks, pitch, DXT_ALPHA_EXPLICIT, 16)
    {
    }
    int type() const override { return IMAGE_DXT3; }
};

class ImageDXT5 : public ImageDXT {
public:
    ImageDXT5(int width, int height, void* blocks, int pitch)
        : ImageDXT(width, height, blocks, pitch, DXT_ALPHA_INTERPOLATED, 16)
    {
    }
    int type() const override { return IMAGE_DXT5; }
};
