// The answers of resources to what the layer does not model: priorities,
// pre-loading, levels of detail and the filter of generated mip-maps.
#pragma once

#include "Counted.h"

namespace d3d9gl {

template <typename Interface, D3DRESOURCETYPE Type>
class ResourceDefaults : public Counted<Interface> {
public:
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return Type; }
};

template <typename Interface, D3DRESOURCETYPE Type>
class TextureDefaults : public ResourceDefaults<Interface, Type> {
public:
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
};

} // namespace d3d9gl
