#pragma once
// The S3TC block coders: one 4 x 4 block of IntColor pixels, given by its
// top-left pixel and the row pitch in bytes, to and from DXT1, DXT3 and DXT5
// blocks. The encoder searches every pair of the block's own colours.
#include "pixelgrove/colour.h"

#include <cstdint>

enum DXTAlphaMode {
    DXT_ALPHA_NONE = 0,         // DXT1, 8-byte blocks
    DXT_ALPHA_EXPLICIT = 1,     // DXT3, 16-byte blocks
    DXT_ALPHA_INTERPOLATED = 2, // DXT5, 16-byte blocks
};

void decodeDXTBlock(IntColor* pixels, int pitch, const std::uint8_t* block, int alphaMode);
void encodeDXTBlock(const IntColor* pixels, int pitch, std::uint8_t* block, int alphaMode);

// The eight alpha levels of a DXT5 block.
void buildDXT5AlphaPalette(int alpha0, int alpha1, int levels[8]);
// Index of the level nearest to alpha: index 0 on a tie with it, else the
// highest of the equally near levels.
int nearestDXT5AlphaLevel(const int levels[8], int alpha);
void encodeDXT5AlphaBlock(const IntColor* pixels, int pitch, std::uint8_t* block);
// The 8-byte colour block; DXT1 blocks with a pixel of alpha below 128 use
// the three-colour mode with index 3 transparent.
void encodeDXTColourBlock(const IntColor* pixels, int pitch, std::uint8_t* block, int alphaMode);

// The colour search measures candidates eight colours at a time with AVX2
// where the processor has it. Tests select either form; false when the wide
// form was asked for and is not available. Both give the same bytes.
bool selectDXTSearchLanes(bool wide);
