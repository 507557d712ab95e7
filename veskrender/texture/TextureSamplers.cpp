/*
 * Reads a texture chunk's attributes into a sampler state set: per-axis address modes, mag, min
 * and mip filters, anisotropy and mip LOD bias. Each filter tries its public attribute name, then
 * the underscore-prefixed name, then a default.
 */
#include "veskrender/texture/TextureCreation.h"

#include "veskrender/RenderStates.h"

#include "scene/chunks/TexChunk.h"

#include <cstring>

namespace {

enum class FilterUse { general, mip };

// -1 when the text names no filter usable here.
int filterFromName(StringToken value, FilterUse use)
{
    const char* const text = value.c_str();
    if (std::strcmp(text, "point") == 0)
        return D3DTEXF_POINT;
    if (std::strcmp(text, "linear") == 0)
        return D3DTEXF_LINEAR;
    // Anisotropic is accepted only for mag and min, and none only for the mip filter; in the other
    // use either yields -1, so the next source is tried.
    if (use == FilterUse::general && std::strcmp(text, "anisotropic") == 0)
        return D3DTEXF_ANISOTROPIC;
    if (use == FilterUse::mip && std::strcmp(text, "none") == 0)
        return D3DTEXF_NONE;
    return -1;
}

int readFilter(const TexChunk& chunk, const char* name, const char* privateName, FilterUse use, int fallback)
{
    int filter = filterFromName(chunk.getStringAttr(name), use);
    if (filter < 0)
        filter = filterFromName(chunk.getStringAttr(privateName), use);
    return filter < 0 ? fallback : filter;
}

int addressMode(const TexChunk& chunk, const char* name)
{
    // Any value with a nonzero token id clamps the axis, whatever its text; a zero id wraps.
    return chunk.getStringAttr(name).id() != 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
}

} // namespace

void samplerStatesFromChunk(const TexChunk& chunk, SamplerStateSet& states)
{
    states.setAddress(addressMode(chunk, "clamp_u"), addressMode(chunk, "clamp_v"), addressMode(chunk, "clamp_w"));
    // The general filter defaults to anisotropic and is in turn the default for mag and min, so
    // setting only filter to point makes both point.
    const int filter = readFilter(chunk, "filter", "_filter", FilterUse::general, D3DTEXF_ANISOTROPIC);
    const int mag = readFilter(chunk, "magfilter", "_magfilter", FilterUse::general, filter);
    const int min = readFilter(chunk, "minfilter", "_minfilter", FilterUse::general, filter);
    const int mip = readFilter(chunk, "mipmap", "_mipmap", FilterUse::mip, D3DTEXF_LINEAR);
    // Zero from either name counts as unset, so anisotropy 0 ends as 16; fractional values are
    // truncated.
    int anisotropy = static_cast<int>(chunk.getNumberAttr("anisotropy"));
    if (anisotropy == 0)
        anisotropy = static_cast<int>(chunk.getNumberAttr("_anisotropy"));
    if (anisotropy == 0)
        anisotropy = 16;
    states.setFilter(mag, min, mip, anisotropy);
    const float bias = chunk.getNumberAttr("mipbias");
    DWORD bits = 0;
    // The sampler state takes the float's bit pattern rather than a converted integer, which is
    // how Direct3D reads D3DSAMP_MIPMAPLODBIAS.
    std::memcpy(&bits, &bias, sizeof bits);
    states.set(D3DSAMP_MIPMAPLODBIAS, static_cast<int>(bits));
}
