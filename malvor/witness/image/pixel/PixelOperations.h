#pragma once

class Image;

// Per-channel range, widened by measurePixelRange. Start lo at +FLT_MAX and
// hi at -FLT_MAX.
struct PixelRange {
    float lo[4];
    float hi[4];
};

// Per channel (red, green, blue, alpha): value × multiplier + offset.
struct PixelNormalization {
    float multiplier[4];
    float offset[4];
};

// A source rectangle resampled onto a destination rectangle. A negative
// width or height means the whole source (destination) in that direction.
struct BlitRegion {
    Image* destination;
    int sourceX, sourceY, sourceWidth, sourceHeight;
    int destinationX, destinationY, destinationWidth, destinationHeight;
};

// The destination is made by the caller with the new size and the source's
// type. With a clamp flag the outermost destination columns (rows) come from
// the outermost source columns (rows) alone.
struct ResampleRequest {
    Image* destination;
    bool clampU;
    bool clampV;
};

// INT values count as byte / 255. Other image types are left alone.
void measurePixelRange(const Image* image, PixelRange& range);
// INT bytes become trunc((offset + multiplier × byte / 255) × 255), clamped.
void applyPixelNormalization(Image* image, const PixelNormalization& normalization);

// Fill the whole destination from the whole source, then the clamped edges.
// Nothing is written unless both are INT or both FLOAT; a rectangle that
// does not lie inside its image is never read or written.
void resamplePoint(const Image* source, const ResampleRequest& request);
void resampleGauss(const Image* source, const ResampleRequest& request);
// Exact halving (or copying) per axis only; other ratios write nothing.
void resampleBox(const Image* source, const ResampleRequest& request);

// The region routines behind the three filters.
void blitPoint(const Image* source, const BlitRegion& region);
void blitGauss(const Image* source, const BlitRegion& region);
void blitBox(const Image* source, const BlitRegion& region);

// The raised-cosine window's integral, F(t) = (t + sin(πt) / π) / 2, with t
// limited to [-1, 1].
float gaussWindowIntegral(float t);
