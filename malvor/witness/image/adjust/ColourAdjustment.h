#pragma once

#include "Tallix/Vector/Vector4.h"

#include <cstdint>
#include <functional>

class Image;
class TexChunk;
class Witness;

// A colour edit for the adjustment commands: the float form works on FLOAT
// pixels and palette colours, the byte form on INT pixels.
struct ColourAdjustment {
    std::function<void(Tallix::cVector4&)> onFloat;
    std::function<void(std::uint8_t* rgba)> onBytes;

    void applyToImage(Image* image) const;
};

// Every face and level of the texture: a palettised face has its palette
// edited once and its other levels skipped; other images are edited as INT
// or FLOAT. Prints "<verb> <file>" (verbose) and a progress dot per level.
void adjustTexture(Witness& command, TexChunk* texture, const char* verb, const ColourAdjustment& adjustment);
