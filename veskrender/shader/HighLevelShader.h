// One generated HLSL program of a shader combination: its text, its
// compilation, the registers of its constants and their upload.
#pragma once

#include "veskrender/LosableResource.h"
#include "veskrender/shader/ShaderRecords.h"

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Shader;
class StreamFormat;
struct ShaderInput;
struct ShaderKey;
struct TextureList;

// One shader constant the program reads.
struct ConstantBinding {
    int kind = 0; // the source kind; for a texture, its index in its fragment's list
    int32_t name = 0;
    int registerType = 0; // 0 none, 1 float, 2 int, 3 bool
    LumParameter* valueSource = nullptr;
    int registerCount = 0;
    int registerIndex = -1; // -1 until found in the compiled program
};

struct ExportRecord {
    std::string variable;
    std::string annotation;
};
// Export name to the records of the fragments that exported it, in order.
using ExportMap = std::map<std::string, std::vector<ExportRecord>>;

struct ReplacementPair {
    std::string pattern;
    std::string replacement;
};

using Fragments = std::vector<Shader*>;

// One interpolator line; the counters number the COLOR and TEXCOORD
// semantics alike in the vertex outputs and the pixel inputs.
std::string interpolatorLine(const ShaderInterpolator& interpolator, int& colors, int& texcoords);

// "detail" at position 1 gives "detail1".
std::string fragmentPrefix(const Fragments& fragments, int index);

class HighLevelShader : public LosableResource {
public:
    HighLevelShader() = default;
    ~HighLevelShader() override = default;

    bool compile(const std::string& version, const Fragments& fragments, const DefineTable& defines,
                 const ShaderKey& key, const StreamFormat* streamFormat);

    void uploadGlobalConstants();
    void uploadDrawConstants(int fragment, const ShaderInput& input);
    void collectTextures(const Shader& shader, int fragment, const ShaderInput& input, TextureList& list) const;
    const ConstantBinding* findDrawBinding(int fragment, int32_t name) const;
    bool hasDrawBindings(int fragment) const;

    virtual char programLetter() const = 0;

    // Diagnostics of the compiled program: its disassembly, and what the
    // effect compiler moves out of it into a preshader (empty when nothing).
    std::string disassembly() const;
    std::string preshaderListing() const;

    std::string version;
    std::string source;
    std::string messages;
    std::vector<uint8_t> byteCode;
    std::vector<ConstantBinding> globalBindings;
    std::vector<std::vector<ConstantBinding>> textureBindings;
    std::vector<std::vector<ConstantBinding>> drawBindings;

protected:
    // The text sections, in the order compile writes them.
    void writeDefines(const DefineTable& defines);
    void writeParameters(const Fragments& fragments, const DefineTable& defines);
    void writeTextures(const Fragments& fragments, const DefineTable& defines);
    virtual void writeInputStructs(const Fragments& fragments, const DefineTable& defines,
                                   const StreamFormat* streamFormat) = 0;
    virtual void writeOutputStructs(const Fragments& fragments, const DefineTable& defines) = 0;
    virtual void writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                           const StreamFormat* streamFormat) = 0;

    virtual int parameterRegisterType(const ShaderParameter& parameter, const DefineTable& defines) const = 0;
    virtual bool usesTexture(const ShaderTexture& texture, const DefineTable& defines) const = 0;
    virtual void addImplicitGlobals(std::set<int>& kinds, const DefineTable& defines) const;

    virtual void setConstantsF(int first, const float* data, int count) = 0;
    virtual void setConstantsI(int first, const int* data, int count) = 0;
    virtual void setConstantsB(int first, const BOOL* data, int count) = 0;
    virtual bool createShader() = 0;
    virtual void releaseShader() = 0;

    // The render system's device, null before it is made.
    static IDirect3DDevice9* device();

    // The structs of the fragments' enabled interpolators, named after the
    // fragment and the suffix: the vertex outputs and the pixel inputs.
    void writeInterpolatorStructs(const Fragments& fragments, const DefineTable& defines, const char* suffix);
    enum class FragmentStruct { StreamElements, Interpolators };
    // "\t<fragment><suffix> <fragment>;" for each fragment that has that struct.
    void writeFragmentMembers(const Fragments& fragments, const DefineTable& defines, FragmentStruct which,
                              const char* suffix);
    // A fragment's preprocessed text under its "shader" heading.
    void writeFragmentSection(const std::string& text, const Fragments& fragments, int index,
                              const std::vector<std::string>& programNames,
                              const std::vector<ReplacementPair>& pairs, ExportMap& exports);

    // A fragment's own source as part of the combined program.
    std::string preprocessFragment(const std::string& text, const Fragments& fragments, int index,
                                   const std::vector<std::string>& programNames,
                                   const std::vector<ReplacementPair>& pairs, ExportMap& exports) const;

public:
    void release() override { releaseShader(); }
    bool recreate() override;
};

// What differs between the kinds of program: the letter, the stage's block
// of parameter and texture descriptions, and the device calls.
template <class D3DShader>
struct ShaderStage;

template <>
struct ShaderStage<IDirect3DVertexShader9> {
    static constexpr char letter = 'v';
    static constexpr auto parameterUse = &ShaderParameter::vertexUse;
    static constexpr auto textureUse = &ShaderTexture::vertexUse;
    static constexpr auto create = &IDirect3DDevice9::CreateVertexShader;
    static constexpr auto setF = &IDirect3DDevice9::SetVertexShaderConstantF;
    static constexpr auto setI = &IDirect3DDevice9::SetVertexShaderConstantI;
    static constexpr auto setB = &IDirect3DDevice9::SetVertexShaderConstantB;
};

template <>
struct ShaderStage<IDirect3DPixelShader9> {
    static constexpr char letter = 'p';
    static constexpr auto parameterUse = &ShaderParameter::pixelUse;
    static constexpr auto textureUse = &ShaderTexture::pixelUse;
    static constexpr auto create = &IDirect3DDevice9::CreatePixelShader;
    static constexpr auto setF = &IDirect3DDevice9::SetPixelShaderConstantF;
    static constexpr auto setI = &IDirect3DDevice9::SetPixelShaderConstantI;
    static constexpr auto setB = &IDirect3DDevice9::SetPixelShaderConstantB;
};

template <class D3DShader>
class TypedShader : public HighLevelShader {
public:
    ~TypedShader() override { releaseShader(); }

    D3DShader* shader = nullptr;

    char programLetter() const override { return Stage::letter; }

protected:
    using Stage = ShaderStage<D3DShader>;

    int parameterRegisterType(const ShaderParameter& parameter, const DefineTable& defines) const override
    {
        const ShaderStageUse& use = parameter.*Stage::parameterUse;
        return use.condition.holds(defines) ? use.registerType : 0;
    }
    bool usesTexture(const ShaderTexture& texture, const DefineTable& defines) const override
    {
        const ShaderTextureUse& use = texture.*Stage::textureUse;
        return use.condition.holds(defines) && use.use;
    }

    void releaseShader() override
    {
        if (shader) {
            shader->Release();
            shader = nullptr;
        }
    }
    bool createShader() override
    {
        if (IDirect3DDevice9* const target = device()) {
            (target->*Stage::create)(reinterpret_cast<const DWORD*>(byteCode.data()), &shader);
        }
        return shader != nullptr;
    }
    void setConstantsF(int first, const float* data, int count) override { send(Stage::setF, first, data, count); }
    void setConstantsI(int first, const int* data, int count) override { send(Stage::setI, first, data, count); }
    void setConstantsB(int first, const BOOL* data, int count) override { send(Stage::setB, first, data, count); }

private:
    template <class Value>
    static void send(HRESULT (IDirect3DDevice9::*setter)(UINT, const Value*, UINT), int first, const Value* data,
                     int count)
    {
        if (IDirect3DDevice9* const target = device()) {
            (target->*setter)(static_cast<UINT>(first), data, static_cast<UINT>(count));
        }
    }
};

class VertexShader : public TypedShader<IDirect3DVertexShader9> {
protected:
    void writeInputStructs(const Fragments& fragments, const DefineTable& defines,
                           const StreamFormat* streamFormat) override;
    void writeOutputStructs(const Fragments& fragments, const DefineTable& defines) override;
    void writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                   const StreamFormat* streamFormat) override;
    void addImplicitGlobals(std::set<int>& kinds, const DefineTable& defines) const override;
};

class PixelShader : public TypedShader<IDirect3DPixelShader9> {
protected:
    void writeInputStructs(const Fragments& fragments, const DefineTable& defines,
                           const StreamFormat* streamFormat) override;
    void writeOutputStructs(const Fragments& fragments, const DefineTable& defines) override;
    void writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                   const StreamFormat* streamFormat) override;
};

// The preshader comparison of a program: empty when the effect listing holds
// no preshader or both listings count the same instructions.
std::string preshaderListingOf(char programLetter, const std::string& version, const std::string& disassembly,
                               const std::string& effectListing);

// The attribute tables per-draw parameters of kinds "lum_param" and
// "view_param" read; null chunks give null tables.
class Chunk;
void setParameterSources(Chunk* documentRoot, Chunk* viewParameters);

// True when the define is set (its value is not the empty text).
bool isDefined(const DefineTable& defines, const char* name);
