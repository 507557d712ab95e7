// What the device layer offers beyond the Direct3D interfaces: window
// handles and presenters, the simulated device loss, the recording device.
#pragma once

#include "d3d9.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace d3d9 {

// One presented rectangle: 32-bit BGRA rows, top row first (the memory
// layout of QImage::Format_ARGB32 and Format_RGB32).
struct PresentedImage {
    const uint8_t* pixels;
    int width;
    int height;
    int pitch;
    RECT destRect;
};

using PresentFunction = std::function<void(const PresentedImage&)>;
using ClientSizeFunction = std::function<void(int& width, int& height)>;

// Why the last Direct3DCreate9 of this thread returned null (what of EGL or
// OpenGL is missing); empty after a successful one.
std::string creationFailure();

// A new opaque window handle, unique in the process.
HWND makeWindowHandle();

// Present(..., window) hands the back-buffer rectangle to the window's
// presenter; clientSize (optional) gives the size a device takes when it is
// created with a zero back buffer.
void registerPresenter(HWND window, PresentFunction present, ClientSizeFunction clientSize = {});
void unregisterPresenter(HWND window);

// Simulates a lost device: Present answers D3DERR_DEVICELOST, then
// TestCooperativeLevel answers D3DERR_DEVICELOST lostChecks times and
// D3DERR_DEVICENOTRESET until Reset succeeds. False for a device that is
// not one of this layer's.
bool simulateDeviceLoss(IDirect3DDevice9* device, UINT lostChecks);

// Number of default-pool resources alive on the device (they must all be
// released before Reset); -1 for a device that is not one of this layer's.
int defaultPoolResourceCount(IDirect3DDevice9* device);

// ---- Recording device ----------------------------------------------------

struct RecordedCall {
    std::string name;           // the method, e.g. "SetRenderState"
    std::vector<uint64_t> args; // integer arguments, pointers as addresses, floats by bits
    std::string text() const;   // "SetRenderState(22, 1)"
};

// A device that draws nothing and logs every call with its arguments.
// Resources it creates are plain memory: locks work, draws are logged.
class RecordingDevice : public IDirect3DDevice9 {
public:
    virtual const std::vector<RecordedCall>& calls() const = 0;
    virtual void clearCalls() = 0;
    virtual size_t count(std::string_view name) const = 0;
};

RecordingDevice* createRecordingDevice();

// A Direct3D object whose CreateDevice makes recording devices; its
// capabilities are those of the OpenGL back end.
IDirect3D9* createRecordingDirect3D();

} // namespace d3d9
