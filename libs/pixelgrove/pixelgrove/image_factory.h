#pragma once
// Creation of images by type code and the converting copy between any two.
#include "pixelgrove/image.h"

// A new image (count 0) or null for an unknown type, a negative size, a pitch
// narrower than a row, a size beyond 2 GB or exhausted memory. A null or empty
// format takes the type's default; a bad one leaves the all-absent format.
// Null pixels: the image allocates zero-filled memory of its own. Pitch 0: the
// type's default pitch.
Image* createImage(int type, int width, int height, const char* format, void* pixels, int pitch);

// createImage with the model's type and format name.
Image* createImageLike(const Image* model, int width, int height, void* pixels, int pitch);

// Copies width x height pixels from (srcX, srcY) of src to (dstX, dstY) of
// dst, converting them. A negative width or height means src's. A rectangle
// that does not lie inside both images copies nothing.
void copyImage(Image* src, Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height);

// The default format name of a type code ("" when it has none).
const char* defaultFormatName(int type);
