/*
 * Builds the constant table that a shader compile hands back. The constructor turns each
 * ConstantSlot from the compiler into a D3DX constant description once, and every lookup
 * afterwards only reads that list. A constant's handle is the address of its stored name:
 * GetConstant and GetConstantByName give out those addresses, and the other methods find a
 * constant by comparing addresses. Only top-level constants exist, so any call with a parent
 * handle finds nothing.
 */
#include "ConstantTable.h"

#include "Counted.h"

#include <cstring>
#include <deque>
#include <string>

namespace d3dx9 {

namespace {

D3DXREGISTER_SET registerSetOf(RegisterSet set)
{
    switch (set) {
    case RegisterSet::Bool:
        return D3DXRS_BOOL;
    case RegisterSet::Int4:
        return D3DXRS_INT4;
    case RegisterSet::Sampler:
        return D3DXRS_SAMPLER;
    default:
        return D3DXRS_FLOAT4;
    }
}

// Kinds without a case here, the sampler kinds among them, are reported as objects.
D3DXPARAMETER_CLASS classOf(ConstantKind kind)
{
    switch (kind) {
    case ConstantKind::Scalar:
        return D3DXPC_SCALAR;
    case ConstantKind::Vector:
        return D3DXPC_VECTOR;
    case ConstantKind::MatrixRows:
        return D3DXPC_MATRIX_ROWS;
    case ConstantKind::MatrixColumns:
        return D3DXPC_MATRIX_COLUMNS;
    default:
        return D3DXPC_OBJECT;
    }
}

// The sampler kind decides the type first; the scalar type counts only for other kinds, and
// anything but Bool or Int is taken as float.
D3DXPARAMETER_TYPE typeOf(const ConstantSlot& slot)
{
    switch (slot.kind) {
    case ConstantKind::Sampler1D:
        return D3DXPT_SAMPLER1D;
    case ConstantKind::Sampler2D:
        return D3DXPT_SAMPLER2D;
    case ConstantKind::Sampler3D:
        return D3DXPT_SAMPLER3D;
    case ConstantKind::SamplerCube:
        return D3DXPT_SAMPLERCUBE;
    default:
        break;
    }
    switch (slot.type) {
    case ScalarType::Bool:
        return D3DXPT_BOOL;
    case ScalarType::Int:
        return D3DXPT_INT;
    default:
        return D3DXPT_FLOAT;
    }
}

class ConstantTable final : public d3d9gl::Counted<ID3DXConstantTable> {
public:
    ConstantTable(DWORD version, const std::vector<ConstantSlot>& constants) : version_(version)
    {
        for (const ConstantSlot& slot : constants) {
            names_.push_back(slot.name);
            D3DXCONSTANT_DESC desc{};
            // Name points into names_ and also serves as the constant's handle.
            desc.Name = names_.back().c_str();
            desc.RegisterSet = registerSetOf(slot.set);
            desc.RegisterIndex = slot.registerIndex;
            desc.RegisterCount = slot.registerCount;
            desc.Class = classOf(slot.kind);
            desc.Type = typeOf(slot);
            desc.Rows = slot.rows;
            desc.Columns = slot.columns;
            desc.Elements = slot.elements;
            // A sampler counts 4 bytes; anything else counts 4 bytes per component, so a float4x4
            // with one element gives 4*4*4*1 = 64.
            desc.Bytes = slot.set == RegisterSet::Sampler ? 4 : 4 * slot.rows * slot.columns * slot.elements;
            descs_.push_back(desc);
        }
    }

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        desc->Creator = "Vesk HLSL compiler";
        desc->Version = version_;
        desc->Constants = static_cast<UINT>(descs_.size());
        return D3D_OK;
    }

    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override
    {
        const D3DXCONSTANT_DESC* found = find(constant);
        // count is required even when desc is null; at most one description is written, and count
        // always comes back as 1.
        if (!found || !count) {
            return D3DERR_INVALIDCALL;
        }
        if (desc && *count >= 1) {
            *desc = *found;
        }
        *count = 1;
        return D3D_OK;
    }

    UINT GetSamplerIndex(D3DXHANDLE sampler) override
    {
        const D3DXCONSTANT_DESC* found = find(sampler);
        // Returns the all-ones UINT when the handle is unknown or names a constant that is not a
        // sampler.
        return found && found->RegisterSet == D3DXRS_SAMPLER ? found->RegisterIndex : static_cast<UINT>(-1);
    }

    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override
    {
        if (parent || index >= descs_.size()) {
            return nullptr;
        }
        return descs_[index].Name;
    }

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override
    {
        if (parent || !name) {
            return nullptr;
        }
        // With duplicate names the first constant wins; the returned pointer is the stored name,
        // not the caller's string, so it works as a handle.
        for (const D3DXCONSTANT_DESC& desc : descs_) {
            if (std::strcmp(desc.Name, name) == 0) {
                return desc.Name;
            }
        }
        return nullptr;
    }

private:
    // A handle is the address of a constant's name in this table.
    const D3DXCONSTANT_DESC* find(D3DXHANDLE handle) const
    {
        for (const D3DXCONSTANT_DESC& desc : descs_) {
            // Compares addresses, not text, so a string with the same text stored elsewhere is not
            // a handle of this table.
            if (desc.Name == handle) {
                return &desc;
            }
        }
        return nullptr;
    }

    DWORD version_;
    // A deque leaves earlier strings in place when one is appended, so the Name pointers already
    // stored in descs_ stay valid.
    std::deque<std::string> names_;
    std::vector<D3DXCONSTANT_DESC> descs_;
};

} // namespace

ID3DXConstantTable* makeConstantTable(DWORD version, const std::vector<ConstantSlot>& constants)
{
    return new ConstantTable(version, constants);
}

} // namespace d3dx9
