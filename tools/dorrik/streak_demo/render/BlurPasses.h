#pragma once

#include <string_view>

class Texture;

// Draw the blurred copy of the detail texture into the current render
// target, whose projection maps the unit square with y down.

// Blends the unblurred texture with the two precalculated layers nearest to
// the direction. layerWidth and layerHeight of 0 fall back to the size of
// the layers' level 0.
void renderLerpBlur(Texture* detail, float direction, float amount, int textureWidth, int textureHeight,
                    float layerWidth, float layerHeight, std::string_view mode);

// Accumulates a directional Gaussian in "gauss_passes" passes of twelve taps.
void renderGaussBlur(Texture* detail, float direction, float amount, float textureWidth, float textureHeight);
