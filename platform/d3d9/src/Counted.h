// Intrusive reference counting for every object the device layer hands out.
#pragma once

#include "d3d9.h"

#include <atomic>

namespace d3d9gl {

template <typename Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

// Hands out a referenced object (or null) through an out-parameter.
template <typename Object, typename Interface>
HRESULT handOut(Object* object, Interface** out)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = object;
    if (object) {
        object->AddRef();
    }
    return D3D_OK;
}

} // namespace d3d9gl
