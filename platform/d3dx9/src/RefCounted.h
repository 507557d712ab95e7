// Reference counting for the D3DX objects.
#pragma once

#include "d3d9.h"

#include <atomic>

namespace d3dx9 {

// The count starts at one for the creator's reference. The Release that brings it to zero deletes
// the object, so nothing may use it afterwards.
template <typename Interface>
class RefCounted : public Interface {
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

} // namespace d3dx9
