/*
 * Copies each presented device image into a 32-bit Qt image, reallocating it only when the size or
 * format changes.
 */
#include "view/PresentedFrame.h"

#include <QImage>

#include <cstring>

void copyPresentedFrame(const d3d9::PresentedImage& image, QImage& frame)
{
    if (frame.width() != image.width || frame.height() != image.height || frame.format() != QImage::Format_RGB32)
        frame = QImage(image.width, image.height, QImage::Format_RGB32);
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    // Copied row by row because the source pitch may exceed a row's width: 640 pixels take 2560
    // bytes per row.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(frame.scanLine(y), image.pixels + static_cast<size_t>(y) * image.pitch, rowBytes);
}
