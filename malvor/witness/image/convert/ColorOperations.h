#pragma once

#include "Tallix/Vector/Vector4.h"

class Image;

// Every pixel of the source colour becomes the destination colour. FLOAT:
// each component within 0.000001; INT: the four bytes equal to the source's
// bytes (components × 255, truncated, clamped). Other types are left alone.
struct ReplaceColorOp {
    Tallix::cVector4 from;
    Tallix::cVector4 to;

    void apply(Image* image) const;
};

// out_j = Σ_i colour_i × matrix[4i + j] + offset[j]. FLOAT stores unclamped;
// INT reads bytes × 0.003921569 and stores trunc(out × 255), clamped.
struct ColorMatrixOp {
    float matrix[16];
    float offset[4];

    void apply(Image* image) const;
};
