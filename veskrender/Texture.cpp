#include "veskrender/Texture.h"

int textureKindOf(IDirect3DBaseTexture9* texture)
{
    if (!texture)
        return Texture::KIND_NONE;
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        return Texture::KIND_TEXTURE;
    case D3DRTYPE_CUBETEXTURE:
        return Texture::KIND_CUBEMAP;
    case D3DRTYPE_VOLUMETEXTURE:
        return Texture::KIND_VOLUME;
    default:
        return Texture::KIND_NONE;
    }
}

Texture::Texture(IDirect3DBaseTexture9* texture)
{
    kind = textureKindOf(texture);
    if (!texture)
        return;
    texture->AddRef();
    frames.push_back(texture);
}

Texture::~Texture()
{
    for (IDirect3DBaseTexture9* frame : frames) {
        if (frame)
            frame->Release();
    }
}

IDirect3DBaseTexture9* Texture::getBaseTexture(int frame) const
{
    const int index = frame == -1 ? currentFrame : frame;
    if (index < 0 || index >= static_cast<int>(frames.size()))
        return nullptr;
    return frames[static_cast<size_t>(index)];
}

IDirect3DTexture9* Texture::getTexture(int frame) const
{
    return kind == KIND_TEXTURE ? static_cast<IDirect3DTexture9*>(getBaseTexture(frame)) : nullptr;
}

IDirect3DCubeTexture9* Texture::getCubeTexture(int frame) const
{
    return kind == KIND_CUBEMAP ? static_cast<IDirect3DCubeTexture9*>(getBaseTexture(frame)) : nullptr;
}

IDirect3DVolumeTexture9* Texture::getVolumeTexture(int frame) const
{
    return kind == KIND_VOLUME ? static_cast<IDirect3DVolumeTexture9*>(getBaseTexture(frame)) : nullptr;
}
