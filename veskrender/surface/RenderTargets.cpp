/*
 * Keeps a stack of saved render-target set-ups: the four colour targets, the depth-stencil surface
 * and the viewport. Push queries the device and stores the surfaces together with the references
 * the Get calls add; pop restores them and then releases those references, and
 * clearRenderTargetStack releases every saved record. setRenderTargets pushes unless told not to,
 * binds the new targets and optional depth surface, and then clears.
 */
#include "veskrender/surface/RenderTargets.h"

#include "veskrender/RenderSystem.h"

#include <vector>

namespace {

// Holds one reference to each non-null surface, from the device's Get calls.
struct RenderTargetRecord {
    IDirect3DSurface9* targets[renderTargetCount] = {};
    IDirect3DSurface9* depth = nullptr;
    D3DVIEWPORT9 viewport = {};
};

void releaseRecord(RenderTargetRecord& record)
{
    for (IDirect3DSurface9*& target : record.targets) {
        if (target)
            target->Release();
        target = nullptr;
    }
    if (record.depth)
        record.depth->Release();
    record.depth = nullptr;
}

std::vector<RenderTargetRecord>& renderTargetStack()
{
    static std::vector<RenderTargetRecord> stack;
    return stack;
}

} // namespace

void pushRenderTargets()
{
    IDirect3DDevice9* const device = renderSystem.device;
    // Without a device an empty record is still pushed, so every push keeps its matching pop; that
    // pop restores nothing.
    RenderTargetRecord record;
    if (device) {
        for (int i = 0; i < renderTargetCount; ++i) {
            // A failed query stores null, so the matching pop unbinds that slot.
            if (device->GetRenderTarget(static_cast<DWORD>(i), &record.targets[i]) != D3D_OK)
                record.targets[i] = nullptr;
        }
        if (device->GetDepthStencilSurface(&record.depth) != D3D_OK)
            record.depth = nullptr;
        device->GetViewport(&record.viewport);
    }
    renderTargetStack().push_back(record);
}

void popRenderTargets()
{
    std::vector<RenderTargetRecord>& stack = renderTargetStack();
    if (stack.empty())
        return;
    // The record is copied off the stack, and its references are released only after the surfaces
    // have been bound again.
    RenderTargetRecord record = stack.back();
    stack.pop_back();
    // Without a device nothing is restored, but the record's references are still released.
    if (IDirect3DDevice9* const device = renderSystem.device) {
        for (int i = 0; i < renderTargetCount; ++i)
            device->SetRenderTarget(static_cast<DWORD>(i), record.targets[i]);
        device->SetDepthStencilSurface(record.depth);
        device->SetViewport(&record.viewport);
    }
    releaseRecord(record);
}

void setRenderTargets(bool noPush, IDirect3DSurface9* const targets[renderTargetCount], const ClearRequest& clear,
                      bool setDepth, IDirect3DSurface9* depth)
{
    // Pushing happens before the device check, so push and pop stay paired even without a device.
    if (!noPush)
        pushRenderTargets();
    IDirect3DDevice9* const device = renderSystem.device;
    if (!device)
        return;
    for (int i = 0; i < renderTargetCount; ++i)
        device->SetRenderTarget(static_cast<DWORD>(i), targets ? targets[i] : nullptr);
    if (setDepth)
        device->SetDepthStencilSurface(depth);
    // The clear comes after binding, so it acts on the new targets.
    if (clear.flags != 0)
        device->Clear(0, nullptr, clear.flags, clear.color, clear.z, clear.stencil);
}

void setRenderTargetsAndDepth(IDirect3DSurface9* const targets[renderTargetCount], IDirect3DSurface9* depth,
                              const ClearRequest& clear, bool noPush)
{
    setRenderTargets(noPush, targets, clear, true, depth);
}

void setColorTargets(IDirect3DSurface9* const targets[renderTargetCount], const ClearRequest& clear, bool noPush)
{
    setRenderTargets(noPush, targets, clear, false, nullptr);
}

int renderTargetDepth()
{
    return static_cast<int>(renderTargetStack().size());
}

void clearRenderTargetStack()
{
    for (RenderTargetRecord& record : renderTargetStack())
        releaseRecord(record);
    renderTargetStack().clear();
}
