#include "view/PresentedFrame.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Rows of `pitch` bytes whose pixels hold (y << 8 | x) + seed in blue and
// green and a padding byte pattern after each row.
std::vector<uint8_t> rows(int width, int height, int pitch, int seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* const p = &bytes[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4];
            const int value = (y << 8 | x) + seed;
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(seed);
            p[3] = 0;
        }
    return bytes;
}

void expectFrame(const QImage& frame, int width, int height, int seed)
{
    ASSERT_EQ(frame.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int value = (y << 8 | x) + seed;
            const QRgb expected = qRgb(seed & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
            ASSERT_EQ(frame.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(PresentedFrame, KeepsEachFrameInOneImageUntilTheSizeChanges)
{
    QImage frame;
    struct Case {
        int width, height, pitch, seed;
        bool sameImage;
    };
    const Case cases[] = {
        {5, 3, 24, 1, false}, // first frame; rows padded
        {5, 3, 20, 7, true},  // same size: the pixels are overwritten in place
        {4, 6, 16, 9, false}, // another size: a new image
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = rows(c.width, c.height, c.pitch, c.seed);
        const uchar* const before = frame.constBits();
        copyPresentedFrame({bytes.data(), c.width, c.height, c.pitch, {}}, frame);
        expectFrame(frame, c.width, c.height, c.seed);
        EXPECT_EQ(frame.constBits() == before, c.sameImage) << c.width << "x" << c.height;
    }

    // A frame someone kept a copy of stays as it was.
    const QImage kept = frame;
    const std::vector<uint8_t> bytes = rows(4, 6, 16, 3);
    copyPresentedFrame({bytes.data(), 4, 6, 16, {}}, frame);
    expectFrame(kept, 4, 6, 9);
    expectFrame(frame, 4, 6, 3);
}

} // namespace
