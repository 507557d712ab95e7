/*
 * Binds textures to the pixel and vertex samplers through one shared routine that records, per
 * sampler, the Direct3D texture last handed to SetTexture, so binding the same texture again costs
 * no device call. bindTextures walks every sampler and binds each list entry or nothing, while
 * texturesDiffer runs the same lookup without touching the device, so callers can ask whether a
 * bind would change anything. The records are file-wide state and must be cleared with
 * forgetBoundTextures when the device goes, or a later bind could be skipped against a stale
 * record.
 */
#include "veskrender/TextureBinding.h"

#include "veskrender/RenderStates.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/Texture.h"

#include <algorithm>
#include <iterator>

namespace {

// The Direct3D texture last given to SetTexture, per sampler.
IDirect3DBaseTexture9* boundPixelTextures[PIXEL_SAMPLER_COUNT] = {};
IDirect3DBaseTexture9* boundVertexTextures[VERTEX_SAMPLER_COUNT] = {};

void bindSampler(SamplerStateStack& stack, IDirect3DBaseTexture9*& bound, Texture* texture)
{
    IDirect3DDevice9* const device = renderSystem.device;
    const DWORD sampler = static_cast<DWORD>(stack.sampler());
    if (!texture) {
        if (!bound)
            return;
        if (device)
            device->SetTexture(sampler, nullptr);
        bound = nullptr;
        return;
    }
    // Frame -1 asks for the current frame, so an animated texture that has advanced counts as a
    // change and is rebound.
    IDirect3DBaseTexture9* const base = texture->getBaseTexture(-1);
    if (base == bound)
        return;
    if (device)
        device->SetTexture(sampler, base);
    stack.setTopAndApply(texture->samplerStates);
    bound = base;
}

Texture* entryOf(const TextureList& list, int index)
{
    // Count is clamped to 0..capacity and entries at or past it read as null: with count 3, index
    // 5 gives null, and a negative count empties the list.
    return index < std::clamp(list.count, 0, TextureList::capacity) ? list.textures[index] : nullptr;
}

bool stageDiffers(IDirect3DBaseTexture9* bound, const TextureList& list, int index)
{
    Texture* const texture = entryOf(list, index);
    // A missing entry is wanted as null, the same state bindSampler leaves after unbinding.
    IDirect3DBaseTexture9* const wanted = texture ? texture->getBaseTexture(-1) : nullptr;
    return wanted != bound;
}

} // namespace

void bindPixelTexture(int stage, Texture* texture)
{
    // Out-of-range stages are ignored rather than indexing past the records.
    if (stage < 0 || stage >= PIXEL_SAMPLER_COUNT)
        return;
    bindSampler(pixelSamplerStacks[stage], boundPixelTextures[stage], texture);
}

void bindVertexTexture(int index, Texture* texture)
{
    if (index < 0 || index >= VERTEX_SAMPLER_COUNT)
        return;
    bindSampler(vertexSamplerStacks[index], boundVertexTextures[index], texture);
}

void bindTextures(const TextureList& pixelList, const TextureList& vertexList)
{
    // Every sampler is visited, so stages past a list's count are unbound rather than left holding
    // an earlier texture.
    for (int stage = 0; stage < PIXEL_SAMPLER_COUNT; ++stage)
        bindPixelTexture(stage, entryOf(pixelList, stage));
    for (int index = 0; index < VERTEX_SAMPLER_COUNT; ++index)
        bindVertexTexture(index, entryOf(vertexList, index));
}

bool texturesDiffer(const TextureList& pixelList, const TextureList& vertexList)
{
    // Stops at the first sampler whose record differs from the list.
    for (int stage = 0; stage < PIXEL_SAMPLER_COUNT; ++stage) {
        if (stageDiffers(boundPixelTextures[stage], pixelList, stage))
            return true;
    }
    for (int index = 0; index < VERTEX_SAMPLER_COUNT; ++index) {
        if (stageDiffers(boundVertexTextures[index], vertexList, index))
            return true;
    }
    return false;
}

void forgetBoundTextures()
{
    std::fill(std::begin(boundPixelTextures), std::end(boundPixelTextures), nullptr);
    std::fill(std::begin(boundVertexTextures), std::end(boundVertexTextures), nullptr);
}
