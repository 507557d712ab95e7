/*
 * Provides a minimal effect. D3DXCreateEffect finds each pass's "compile <profile> <function>" in
 * the effect text and compiles that function from the whole text through D3DXCompileShader; the
 * resulting effect keeps only the device and a text listing. For each pass that compiles and
 * disassembles, the listing holds a register table built from its constant table followed by its
 * disassembly, indented the way an effect listing shows it. D3DXDisassembleEffect hands that
 * listing back. Compiler messages from all passes are gathered, and any message at all makes
 * creation fail.
 */
#include "d3dx9effect.h"

#include "D3DXBuffer.h"
#include "Counted.h"

#include <algorithm>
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

// Skips blanks, then reads a run of letters, digits and underscores and leaves i after it; at any
// other character it returns an empty word without moving past that character.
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
    // This is a plain text search, so a "compile" inside a comment or a string counts as well.
    while ((at = text.find("compile", at)) != std::string::npos) {
        // 7 is the length of "compile". The word must not sit inside a longer name, so
        // "precompile" and "compiled" are skipped; a "compile" at the very end of the text passes
        // the right-hand test.
        const bool standalone = (at == 0 || !isNameChar(text[at - 1])) &&
                                (at + 7 >= text.size() || !isNameChar(text[at + 7]));
        size_t i = at + 7;
        // The search resumes after the word whether or not the word is taken, so no match is seen
        // twice.
        at = i;
        if (!standalone) {
            continue;
        }
        PassProgram program;
        program.profile = wordAt(text, i);
        program.function = wordAt(text, i);
        // For example, "compile vs_2_0 mainVS();" gives profile vs_2_0 and function mainVS; a pass
        // missing either word is dropped.
        if (!program.profile.empty() && !program.function.empty()) {
            programs.push_back(program);
        }
    }
    return programs;
}

char registerLetter(D3DXREGISTER_SET set)
{
    switch (set) {
    case D3DXRS_BOOL:
        return 'b';
    case D3DXRS_INT4:
        return 'i';
    case D3DXRS_SAMPLER:
        return 's';
    default:
        return 'c';
    }
}

std::string padded(std::string text, size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// The constants of a program with their registers, as a comment table.
std::string registerTable(ID3DXConstantTable* table)
{
    D3DXCONSTANTTABLE_DESC description{};
    if (!table || table->GetDesc(&description) != D3D_OK) {
        return {};
    }
    std::vector<D3DXCONSTANT_DESC> constants;
    // Starts at 4, the width of the "Name" header, and grows to the longest constant name so that
    // the columns line up.
    size_t nameWidth = 4;
    for (UINT i = 0; i < description.Constants; ++i) {
        D3DXCONSTANT_DESC constant{};
        UINT count = 1;
        if (table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count) == D3D_OK && constant.Name) {
            constants.push_back(constant);
            nameWidth = std::max(nameWidth, std::string(constant.Name).size());
        }
    }
    std::string text = "//\n// Registers:\n//\n//   " + padded("Name", nameWidth) + " Reg   Size\n//   " +
                       std::string(nameWidth, '-') + " ----- ----\n";
    for (const D3DXCONSTANT_DESC& constant : constants) {
        const std::string reg = registerLetter(constant.RegisterSet) + std::to_string(constant.RegisterIndex);
        const std::string size = std::to_string(constant.RegisterCount);
        // The register, such as c12, is padded to 5 columns and the count is right-aligned in 4,
        // so a count of 3 prints as three blanks followed by 3.
        text += "//   " + padded(constant.Name, nameWidth) + " " + padded(reg, 5) + " " +
                std::string(4 - std::min<size_t>(size.size(), 4), ' ') + size + "\n";
    }
    return text + "//\n";
}

// A pass program's listing as an effect shows it: indented by 12 blanks.
std::string passListing(const PassProgram& program, const std::string& registers, const std::string& disassembly)
{
    std::string text = "// compile " + program.profile + " " + program.function + "()\n";
    const std::string body = registers + disassembly;
    size_t begin = 0;
    while (begin < body.size()) {
        // On a last line with no newline, find returns npos; min turns that into the end of the
        // text, so the line is still written with a newline added, and a trailing newline adds no
        // empty line.
        const size_t end = std::min(body.find('\n', begin), body.size());
        text += std::string(12, ' ') + body.substr(begin, end - begin) + "\n";
        begin = end + 1;
    }
    return text;
}

class Effect final : public d3d9gl::Counted<ID3DXEffect> {
public:
    // The effect holds a device reference from construction to destruction, and GetDevice adds
    // another one for the caller.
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
    // compilationErrors is cleared before this check, so it is null on every early return.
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
        ID3DXConstantTable* table = nullptr;
        // Each pass compiles the entire effect text with its own entry point and profile; defines,
        // include and flags are passed through unchanged.
        const HRESULT result = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), defines, include,
                                                 program.function.c_str(), program.profile.c_str(), flags, &code,
                                                 &messages, &table);
        if (messages) {
            // Messages are collected even from compiles that succeeded, and they decide the result
            // at the end.
            errors += static_cast<const char*>(messages->GetBufferPointer());
            messages->Release();
        }
        if (FAILED(result)) {
            continue;
        }
        const std::string registers = registerTable(table);
        if (table) {
            table->Release();
        }
        ID3DXBuffer* disassembly = nullptr;
        // A pass whose disassembly fails is left out of the listing without an error.
        if (SUCCEEDED(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr,
                                            &disassembly))) {
            listing += passListing(program, registers, static_cast<const char*>(disassembly->GetBufferPointer()));
            disassembly->Release();
        }
        code->Release();
    }
    // No Effect is made when any message was gathered, even if every compile succeeded.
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
