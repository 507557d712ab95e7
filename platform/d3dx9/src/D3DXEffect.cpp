#include "d3dx9effect.h"

#include "D3DXBuffer.h"
#include "Counted.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr UINT kMaxSourceLength = 16u << 20;

struct PassProgram {
    std::string profile;
    std::string function;
};

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string wordAt(const std::string& text, size_t& i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    const size_t begin = i;
    while (i < text.size() && isNameChar(text[i])) {
        ++i;
    }
    return text.substr(begin, i - begin);
}

// Every "compile <profile> <function>(" of the passes.
std::vector<PassProgram> passPrograms(const std::string& text)
{
    std::vector<PassProgram> programs;
    size_t at = 0;
    while ((at = text.find("compile", at)) != std::string::npos) {
        const bool standalone = (at == 0 || !isNameChar(text[at - 1])) &&
                                (at + 7 >= text.size() || !isNameChar(text[at + 7]));
        size_t i = at + 7;
        at = i;
        if (!standalone) {
            continue;
        }
        PassProgram program;
        program.profile = wordAt(text, i);
        program.function = wordAt(text, i);
        if (!program.profile.empty() && !program.function.empty()) {
            programs.push_back(program);
        }
    }
    return programs;
}

class Effect final : public d3d9gl::Counted<ID3DXEffect> {
public:
    Effect(IDirect3DDevice9* device, std::string listing) : device_(device), listing_(std::move(listing))
    {
        if (device_) {
            device_->AddRef();
        }
    }
    ~Effect() override
    {
        if (device_) {
            device_->Release();
        }
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device || !device_) {
            return D3DERR_INVALIDCALL;
        }
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    const std::string& listing() const { return listing_; }

private:
    IDirect3DDevice9* device_;
    std::string listing_;
};

} // namespace

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID sourceData, UINT sourceLength, const D3DXMACRO* defines,
                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL /*pool*/, LPD3DXEFFECT* effect,
                         LPD3DXBUFFER* compilationErrors)
{
    if (compilationErrors) {
        *compilationErrors = nullptr;
    }
    if (!effect || !sourceData || sourceLength > kMaxSourceLength) {
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    const std::string text(static_cast<const char*>(sourceData), sourceLength);
    std::string listing;
    std::string errors;
    for (const PassProgram& program : passPrograms(text)) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* messages = nullptr;
        const HRESULT result = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), defines, include,
                                                 program.function.c_str(), program.profile.c_str(), flags, &code,
                                                 &messages, nullptr);
        if (messages) {
            errors += static_cast<const char*>(messages->GetBufferPointer());
            messages->Release();
        }
        if (FAILED(result)) {
            continue;
        }
        ID3DXBuffer* disassembly = nullptr;
        if (SUCCEEDED(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr,
                                            &disassembly))) {
            listing += static_cast<const char*>(disassembly->GetBufferPointer());
            disassembly->Release();
        }
        code->Release();
    }
    if (!errors.empty()) {
        if (compilationErrors) {
            *compilationErrors = d3dx9::makeTextBuffer(errors);
        }
        return E_FAIL;
    }
    *effect = new Effect(device, listing);
    return D3D_OK;
}

HRESULT D3DXDisassembleEffect(LPD3DXEFFECT effect, BOOL /*enableColorCode*/, LPD3DXBUFFER* disassembly)
{
    if (!effect || !disassembly) {
        return D3DERR_INVALIDCALL;
    }
    *disassembly = d3dx9::makeTextBuffer(static_cast<Effect*>(effect)->listing());
    return D3D_OK;
}
