#pragma once

#include <Qt>

// The frame of the viewer windows: a normal border, a title bar and a
// system menu with its close box.
inline constexpr Qt::WindowFlags viewerWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Script-given window sizes are kept to what a screen can hold, so a wild
// value cannot size a huge backing store.
inline constexpr int largestWindowSide = 4096;

inline int windowSide(int requested) {
    return requested < 1 ? 1 : requested > largestWindowSide ? largestWindowSide : requested;
}
