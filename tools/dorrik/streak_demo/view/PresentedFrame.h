#pragma once

#include <d3d9platform.h>

class QImage;

// Keeps a frame the device presents in the image. The image's pixels are
// reused while the size stays: a new image per frame costs a large
// allocation, its page faults and its release at every frame.
void copyPresentedFrame(const d3d9::PresentedImage& image, QImage& frame);
