/*
 * Owns the Direct3D vertex declarations, one StreamFormat per distinct element list. It also keeps
 * the device state that was last set (the current format, up to StreamBindings::capacity stream
 * sources, and the index buffer), so that repeated binds make no device calls. Describing helpers
 * turn D3DDECLTYPE, usage and method codes into names and sizes. buildVertexDeclaration derives a
 * layout from a ShaderKey: position, an optional normal, then each found shader's stream elements.
 * getStreamFormat then shares one StreamFormat for every equal layout.
 */
#include "veskrender/shader/StreamFormat.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/shader/ShaderRegistry.h"

#include "Core/Debug.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

namespace {

struct DeclarationLess {
    bool operator()(const VertexDeclaration& a, const VertexDeclaration& b) const
    {
        // The comparison stops at the end marker. Declarations equal up to D3DDECL_END therefore
        // count as one key whatever follows the marker.
        const int countA = declarationCount(a);
        const int countB = declarationCount(b);
        if (countA != countB) {
            return countA < countB;
        }
        return std::memcmp(a.data(), b.data(), sizeof(D3DVERTEXELEMENT9) * static_cast<size_t>(countA)) < 0;
    }
};

// Never destroyed at exit, like the combination cache.
std::map<VertexDeclaration, std::unique_ptr<StreamFormat>, DeclarationLess>& formatRegistry()
{
    static auto* const registry = new std::map<VertexDeclaration, std::unique_ptr<StreamFormat>, DeclarationLess>;
    return *registry;
}

StreamFormat* currentFormat = nullptr;
StreamBinding streamCache[StreamBindings::capacity];
IDirect3DIndexBuffer9* cachedIndices = nullptr;

struct TypeInfo {
    const char* name;
    int size;
    int components;
};

// Indexed by the D3DDECLTYPE value and gives the size in bytes and the component count. For
// example, type 2 (FLOAT3) is 12 bytes with 3 components.
constexpr TypeInfo typeTable[] = {
    {"FLOAT1", 4, 1},   {"FLOAT2", 8, 2},    {"FLOAT3", 12, 3},   {"FLOAT4", 16, 4},    {"D3DCOLOR", 4, 4},
    {"UBYTE4", 4, 4},   {"SHORT2", 4, 2},    {"SHORT4", 8, 4},    {"UBYTE4N", 4, 4},    {"SHORT2N", 4, 2},
    {"SHORT4N", 8, 4},  {"USHORT2N", 4, 2},  {"USHORT4N", 8, 4},  {"UDEC3", 4, 3},      {"DEC3N", 4, 3},
    {"FLOAT16_2", 4, 2}, {"FLOAT16_4", 8, 4}, {"UNUSED", 0, 0},
};
// Out-of-range types give size 0, so they add nothing to vertex sizes or fragment offsets.
constexpr TypeInfo unknownType = {"<unknown D3DDECLTYPE>", 0, 0};

const TypeInfo& typeInfo(int type)
{
    if (type < 0 || type >= static_cast<int>(std::size(typeTable))) {
        return unknownType;
    }
    return typeTable[type];
}

constexpr const char* usageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                      "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                      "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
constexpr const char* methodNames[] = {"DEFAULT", "PARTIALU", "PARTIALV", "CROSSUV", "UV", "LOOKUP", "LOOKUPPRESAMPLED"};

bool isElement(const D3DVERTEXELEMENT9& e, WORD offset, int type, int usage)
{
    // The element must also be in stream 0 with usage index 0, as buildVertexDeclaration emits for
    // position and normal.
    return e.Stream == 0 && e.Offset == offset && e.Type == type && e.Usage == usage && e.UsageIndex == 0;
}

void setStream(int stream, const StreamBinding& entry)
{
    IDirect3DDevice9* const device = renderSystem.device;
    if (!device) {
        return;
    }
    // The frequency is set along with the source, so instancing settings from an earlier binding
    // are replaced.
    device->SetStreamSource(static_cast<UINT>(stream), entry.buffer, entry.offset, entry.stride);
    device->SetStreamSourceFreq(static_cast<UINT>(stream), entry.frequency);
}

} // namespace

int declarationCount(const VertexDeclaration& declaration)
{
    int count = 0;
    for (const D3DVERTEXELEMENT9& e : declaration) {
        // 0xFF is the Stream value of the D3DDECL_END marker. A declaration without the marker is
        // counted to its full length.
        if (e.Stream == 0xFF) {
            break;
        }
        ++count;
    }
    return count;
}

int declTypeSize(int type)
{
    return typeInfo(type).size;
}

int declTypeComponents(int type)
{
    return typeInfo(type).components;
}

const char* declTypeName(int type)
{
    return typeInfo(type).name;
}

const char* declUsageName(int usage)
{
    if (usage < 0 || usage >= static_cast<int>(std::size(usageNames))) {
        return "<unknown D3DDECLUSAGE>";
    }
    return usageNames[usage];
}

const char* declMethodName(int method)
{
    if (method < 0 || method >= static_cast<int>(std::size(methodNames))) {
        return "<unknown D3DDECLMETHOD>";
    }
    return methodNames[method];
}

bool startsWithPosition(const VertexDeclaration& declaration)
{
    return declarationCount(declaration) >= 1 &&
           isElement(declaration[0], 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
}

bool startsWithPositionNormal(const VertexDeclaration& declaration)
{
    return startsWithPosition(declaration) && declarationCount(declaration) >= 2 &&
           isElement(declaration[1], 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
}

StreamFormat::StreamFormat(const VertexDeclaration& declaration) : elements(declaration)
{
    // The end marker is added when it is missing, because CreateVertexDeclaration needs a
    // terminated array.
    if (elements.empty() || elements.back().Stream != 0xFF) {
        elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    }
    const int count = declarationCount(elements);
    for (int i = 0; i < count; ++i) {
        // vertexSize sums the elements of every stream. For example, POSITION FLOAT3, NORMAL
        // FLOAT3 and TEXCOORD FLOAT2 give 12 + 12 + 8 = 32.
        vertexSize += declTypeSize(elements[i].Type);
    }
    recreate();
    Core::debugPrintf("new StreamFormat %s\n", description().c_str());
}

StreamFormat::~StreamFormat()
{
    // The pointer is cleared here so that apply never compares against a deleted format.
    if (currentFormat == this) {
        currentFormat = nullptr;
    }
    release();
}

void StreamFormat::release()
{
    if (declaration) {
        declaration->Release();
        declaration = nullptr;
    }
}

bool StreamFormat::recreate()
{
    // The old device object is released first, so recreating it does not leak it.
    release();
    if (renderSystem.device) {
        renderSystem.device->CreateVertexDeclaration(elements.data(), &declaration);
    }
    // This is false when there is no device or when creation failed. description then starts with
    // "ERROR: ".
    return declaration != nullptr;
}

void StreamFormat::apply()
{
    // The device is asked only when the format changes; unbindStreamFormat and forgetBoundStreams
    // reset this.
    if (currentFormat == this) {
        return;
    }
    if (renderSystem.device) {
        renderSystem.device->SetVertexDeclaration(declaration);
    }
    currentFormat = this;
}

std::string StreamFormat::description() const
{
    std::string text = declaration ? "[" : "ERROR: [";
    const int count = declarationCount(elements);
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? " " : ", ";
        text += declUsageName(elements[i].Usage);
        text += ":";
        text += declTypeName(elements[i].Type);
    }
    return text + " ]";
}

StreamFormat* getStreamFormat(const VertexDeclaration& declaration)
{
    auto& registry = formatRegistry();
    if (const auto it = registry.find(declaration); it != registry.end()) {
        return it->second.get();
    }
    auto format = std::make_unique<StreamFormat>(declaration);
    StreamFormat* const result = format.get();
    // The key is the format's own element list, which carries the end marker. DeclarationLess
    // makes it compare equal to the same list without the marker.
    registry.emplace(format->elements, std::move(format));
    return result;
}

std::vector<StreamFormat*> listStreamFormats()
{
    std::vector<std::pair<std::string, StreamFormat*>> described;
    for (const auto& [declaration, format] : formatRegistry()) {
        described.emplace_back(format->description(), format.get());
    }
    std::stable_sort(described.begin(), described.end(),
                     [](const auto& a, const auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
    std::vector<StreamFormat*> formats;
    for (const auto& entry : described) {
        formats.push_back(entry.second);
    }
    return formats;
}

void destroyStreamFormats()
{
    formatRegistry().clear();
    // Cleared even though the destructors already do it, so the pointer is null when the registry
    // was already empty.
    currentFormat = nullptr;
}

VertexDeclaration buildVertexDeclaration(const ShaderKey& key, bool withNormal)
{
    VertexDeclaration declaration;
    int usageCounters[256] = {};
    int offset = 0;
    const auto add = [&](int type, int usage) {
        // Usage indices count per usage. Two TEXCOORD elements get indices 0 and 1, while a COLOR
        // between them gets its own index 0.
        const BYTE usageIndex = static_cast<BYTE>(usageCounters[usage & 0xFF]++);
        declaration.push_back({0, static_cast<WORD>(offset), static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT,
                               static_cast<BYTE>(usage), usageIndex});
        offset += declTypeSize(type);
    };
    // Position always comes first and the normal at 12. This is the shape startsWithPositionNormal
    // looks for when ShaderCombo computes fragment offsets.
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
    if (withNormal) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
    }
    for (int i = 0; i < key.count; ++i) {
        const Shader* const shader = findShader(key.shaderIds[i]);
        // Shaders that cannot be found contribute no elements.
        if (!shader) {
            continue;
        }
        for (const StreamElement& element : shader->streamElements) {
            add(element.declarationType, element.usage);
        }
    }
    declaration.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return declaration;
}

void unbindStreamFormat()
{
    if (!currentFormat) {
        return;
    }
    if (renderSystem.device) {
        renderSystem.device->SetVertexDeclaration(nullptr);
    }
    currentFormat = nullptr;
}

void bindStream(int stream, const StreamBinding& entry)
{
    // Out-of-range streams are ignored. The cache is updated even without a device, because
    // setStream only skips the device calls.
    if (stream < 0 || stream >= StreamBindings::capacity || streamCache[stream] == entry) {
        return;
    }
    setStream(stream, entry);
    streamCache[stream] = entry;
}

void bindIndices(IDirect3DIndexBuffer9* indexBuffer)
{
    if (indexBuffer == cachedIndices) {
        return;
    }
    if (renderSystem.device) {
        renderSystem.device->SetIndices(indexBuffer);
    }
    cachedIndices = indexBuffer;
}

void bindStreams(const StreamBindings& bindings, IDirect3DIndexBuffer9* indexBuffer)
{
    for (int stream = 0; stream < StreamBindings::capacity; ++stream) {
        // Streams past bindings.count are reset to an empty binding, so no buffer from an earlier
        // draw stays bound.
        bindStream(stream, stream < bindings.count ? bindings.streams[stream] : StreamBinding{});
    }
    bindIndices(indexBuffer);
}

void unbindAllStreams()
{
    bindStreams(StreamBindings{}, nullptr);
}

void forgetBoundStreams()
{
    // Only the cached state is reset, with no device calls. The next binds then differ from the
    // cache and reach the device again.
    std::fill(std::begin(streamCache), std::end(streamCache), StreamBinding{});
    cachedIndices = nullptr;
    currentFormat = nullptr;
}
