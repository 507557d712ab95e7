#pragma once
// The pairing of Direct3D surface formats with image types and format names,
// whose pixel memory has the same layout.
#include "d3d9.h"

class Image;

struct D3DFormatEntry {
    D3DFORMAT format;
    int type; // 0 ends the table
    const char* name;
};

extern const D3DFormatEntry d3dFormatTable[];

// The first row of the image's type and (case-blind) format name; 0 when none.
D3DFORMAT getD3DFormat(const Image* image);
// The type of the first row with the format; 0 when none.
int imageTypeForD3DFormat(D3DFORMAT format);
// An image of the first row's type and name over the given memory (not
// owned); null when no row has the format.
Image* createImageForD3DFormat(D3DFORMAT format, int width, int height, void* pixels, int pitch);

// An image over a locked texture level. None of them unlocks: the caller
// releases the image and then unlocks the level, also when the result is null
// after the lock succeeded. Null when a call fails or the level has no image.
Image* createImageFromTexture(IDirect3DTexture9* texture, UINT level, DWORD lockFlags);
Image* createImageFromTexture(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level, DWORD lockFlags);
// Slice z of a volume level; a slice beyond the level's depth gives null.
Image* createImageFromTexture(IDirect3DVolumeTexture9* texture, UINT slice, UINT level, DWORD lockFlags);
