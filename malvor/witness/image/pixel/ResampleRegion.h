#pragma once

#include "malvor/witness/image/pixel/PixelOperations.h"

// A BlitRegion with its negative extents resolved.
struct Rectangles {
    int sx, sy, sw, sh;
    int dx, dy, dw, dh;
};

// False unless both images are INT or both FLOAT, every extent is positive
// and each rectangle lies inside its image.
bool resolveRegion(const Image* source, const BlitRegion& region, Rectangles& out);

// The whole source onto the whole destination, then the clamped edges, each
// through the filter's region routine.
void resampleWithEdges(const Image* source, const ResampleRequest& request,
                       void (*blit)(const Image*, const BlitRegion&));
