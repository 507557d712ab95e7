// Building Direct3D textures from texture chunks, with fallback textures for
// anything that cannot be used.
#pragma once

#include <d3d9.h>

#include <string>

class SamplerStateSet;
class TexChunk;
class Texture;

// Each returns a new texture holding one reference; a fallback when the
// chunk's images are unusable, never null.
IDirect3DBaseTexture9* createTexture(TexChunk* chunk, int face);
IDirect3DBaseTexture9* createCubemap(TexChunk* chunk);
IDirect3DBaseTexture9* createVolume(TexChunk* chunk);

// The "missing" (no image) or "invalid" fallback texture, new each call.
IDirect3DBaseTexture9* fallbackTexture(bool missing);

// Loads an image file, gives it a box-filtered mip chain and converts it to
// the image type and format; never null.
Texture* textureForImageFile(const std::string& fileName, const char* imageType, const char* formatName);

// The sampler states that a texture chunk's attributes ask for.
void samplerStatesFromChunk(const TexChunk& chunk, SamplerStateSet& states);

// Drops the fallback images kept between calls (for tests and shutdown).
void clearFallbackImages();
