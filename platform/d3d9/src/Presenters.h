/*
 * Declares lookups of the presenters registered per window handle.
 */
#pragma once

#include "d3d9platform.h"

namespace d3d9gl {

bool hasPresenter(HWND window);
void presentTo(HWND window, const d3d9::PresentedImage& image);
void presenterClientSize(HWND window, int& width, int& height);

} // namespace d3d9gl
