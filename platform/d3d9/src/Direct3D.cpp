// The Direct3D object of the OpenGL back end: one adapter.
#include "Capabilities.h"
#include "EglContext.h"
#include "GLDevice.h"
#include "d3d9platform.h"

#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace d3d9gl {

namespace {

// Owns the EGL context made by Direct3DCreate9 and makes it current once to read the renderer and
// version strings. It caches them so GetAdapterIdentifier needs no OpenGL call later. Counted
// starts the reference count at one, so the object returned from Direct3DCreate9 already carries
// the caller's reference.
class Direct3D final : public Counted<IDirect3D9> {
public:
    explicit Direct3D(std::unique_ptr<EglContext> context) : context_(std::move(context))
    {
        context_->makeCurrent();
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // snprintf with "%s" truncates to the fixed buffer and always terminates it, and a null
        // driver string becomes "OpenGL" or an empty version.
        std::snprintf(description_, sizeof(description_), "%s", renderer ? renderer : "OpenGL");
        std::snprintf(driver_, sizeof(driver_), "OpenGL %s", version ? version : "");
    }

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter != 0 || !identifier) {
            return D3DERR_INVALIDCALL;
        }
        *identifier = D3DADAPTER_IDENTIFIER9{};
        // The identifier was zeroed just above, so every field not written here, such as vendor
        // and device ids, reads as zero; the flags argument is ignored.
        std::snprintf(identifier->Driver, sizeof(identifier->Driver), "%s", driver_);
        std::snprintf(identifier->Description, sizeof(identifier->Description), "%s", description_);
        std::snprintf(identifier->DeviceName, sizeof(identifier->DeviceName), "%s", "EGL surfaceless");
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || !mode) {
            return D3DERR_INVALIDCALL;
        }
        *mode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT checkFormat) override
    {
        // An unknown format is refused first. A render target needs a Direct-upload format and a
        // depth-stencil surface a Depth format; the device type, resource type and adapter format
        // are not checked. For example, A8R3G3B2 (ToRGBA8) passes as a plain texture but fails as
        // a render target.
        const FormatInfo* info = findFormat(checkFormat);
        if (adapter != 0 || !info) {
            return D3DERR_NOTAVAILABLE;
        }
        if ((usage & D3DUSAGE_RENDERTARGET) && info->upload != Upload::Direct) {
            return D3DERR_NOTAVAILABLE;
        }
        if ((usage & D3DUSAGE_DEPTHSTENCIL) && info->upload != Upload::Depth) {
            return D3DERR_NOTAVAILABLE;
        }
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || !caps) {
            return D3DERR_INVALIDCALL;
        }
        fillCapabilities(*caps, type);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override
    {
        // The device type and behaviour flags are ignored. On failure *device is left null and the
        // call answers D3DERR_NOTAVAILABLE.
        if (adapter != 0 || !parameters || !device) {
            return D3DERR_INVALIDCALL;
        }
        *device = GLDevice::create(this, focusWindow, parameters);
        return *device ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

private:
    std::unique_ptr<EglContext> context_;
    char description_[MAX_DEVICE_IDENTIFIER_STRING] = {};
    char driver_[MAX_DEVICE_IDENTIFIER_STRING] = {};
};

} // namespace

} // namespace d3d9gl

namespace {
// The reason is kept per thread, so threads that create objects at the same time do not overwrite
// each other's message.
thread_local std::string t_creationFailure;
}

std::string d3d9::creationFailure()
{
    return t_creationFailure;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) {
        t_creationFailure = "the program was built for another SDK version";
        return nullptr;
    }
    // On failure EglContext::create writes the reason into t_creationFailure, and on success it
    // clears it, which makes creationFailure empty after a successful call.
    std::unique_ptr<d3d9gl::EglContext> context = d3d9gl::EglContext::create(t_creationFailure);
    return context ? new d3d9gl::Direct3D(std::move(context)) : nullptr;
}
