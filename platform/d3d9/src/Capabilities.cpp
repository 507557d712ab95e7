/*
 * Describes the back end's single adapter to Direct3D callers. fillCapabilities resets a D3DCAPS9
 * and fills in fixed limits and capability bits that do not depend on the driver.
 * availableTextureMemory needs a current OpenGL context: it asks the driver for free memory
 * through an extension and converts the driver's kilobyte figure with textureMemoryFromKilobytes.
 */
#include "Capabilities.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace d3d9gl {

void fillCapabilities(D3DCAPS9& caps, D3DDEVTYPE type)
{
    // Resetting first leaves every field not set below at zero, so a capability left unlisted
    // reads as absent rather than as whatever the caller's struct held.
    caps = D3DCAPS9{};
    caps.DeviceType = type;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.RasterCaps = D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_SCISSORTEST;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxVolumeExtent = 2048;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 8192;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.StencilCaps = D3DSTENCILCAPS_TWOSIDED | 0xFF;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxUserClipPlanes = 0;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 1u << 24;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = D3DMAXSTREAMS;
    caps.MaxStreamStride = 1024;
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = D3D9_VERTEX_FLOAT_CONSTANTS;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.PixelShader1xMaxValue = 65504.0f;
    caps.NumberOfAdaptersInGroup = 1;
    caps.NumSimultaneousRTs = 4;
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
}

UINT textureMemoryFromKilobytes(int32_t kilobytes)
{
    // Negative figures count as zero, and the product is formed in 64 bits so it cannot overflow:
    // 8,388,608 KiB gives 8,589,934,592 bytes, which the next line caps at 4,294,967,295.
    const int64_t bytes = int64_t(std::max(kilobytes, 0)) * 1024;
    return UINT(std::min<int64_t>(bytes, UINT_MAX));
}

// Needs a current context; Mesa's software renderer reports no figure, so
// the answer falls back to 256 MiB.
UINT availableTextureMemory()
{
    constexpr GLenum kFreeMemoryAti = 0x87FC;
    const char* extensions = nullptr;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Extension names are compared one at a time by exact string match. The first match reads four
    // integers and passes only the first on as free kilobytes; with no match the loop ends and the
    // fixed figure is returned.
    for (GLint i = 0; i < count; ++i) {
        extensions = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extensions && std::strcmp(extensions, "GL_ATI_meminfo") == 0) {
            GLint free[4] = {};
            glGetIntegerv(kFreeMemoryAti, free);
            return textureMemoryFromKilobytes(free[0]);
        }
    }
    return 256u << 20;
}

} // namespace d3d9gl
