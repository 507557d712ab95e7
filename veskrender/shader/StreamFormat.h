// Vertex declarations shared through a registry, and the cache of bound
// vertex streams and index buffer.
#pragma once

#include "veskrender/LosableResource.h"

#include <d3d9.h>

#include <string>
#include <vector>

struct ShaderKey;

// Elements ending with the D3DDECL_END marker.
using VertexDeclaration = std::vector<D3DVERTEXELEMENT9>;

class StreamFormat : public LosableResource {
public:
    explicit StreamFormat(const VertexDeclaration& declaration);
    ~StreamFormat() override;

    void release() override;
    bool recreate() override;

    // Sets the declaration on the device unless it is the current one.
    void apply();
    // "[ POSITION:FLOAT3, TEXCOORD:FLOAT2 ]", "ERROR: " first without a device object.
    std::string description() const;

    VertexDeclaration elements;
    int vertexSize = 0;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The registered format of an equal declaration, else a new registered one.
StreamFormat* getStreamFormat(const VertexDeclaration& declaration);
// Every registered format sorted by description, case-insensitively.
std::vector<StreamFormat*> listStreamFormats();
// Deletes every registered format.
void destroyStreamFormats();

// Position (and normal), then the stream elements of the key's shaders;
// usage indices count per usage across the whole declaration.
VertexDeclaration buildVertexDeclaration(const ShaderKey& key, bool withNormal);

void unbindStreamFormat();

bool startsWithPosition(const VertexDeclaration& declaration);
bool startsWithPositionNormal(const VertexDeclaration& declaration);
// Elements before the end marker.
int declarationCount(const VertexDeclaration& declaration);

int declTypeSize(int type);
int declTypeComponents(int type);
const char* declTypeName(int type);
const char* declUsageName(int usage);
const char* declMethodName(int method);

struct StreamBinding {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT stride = 0;
    UINT offset = 0;
    UINT frequency = 1;

    friend bool operator==(const StreamBinding&, const StreamBinding&) = default;
};

struct StreamBindings {
    static constexpr int capacity = 16;
    StreamBinding streams[capacity];
    int count = 0;
};

// Streams at or beyond the count are bound to nothing with frequency 1.
void bindStreams(const StreamBindings& bindings, IDirect3DIndexBuffer9* indexBuffer);
// Calls the device only when the entry differs from what the stream holds.
void bindStream(int stream, const StreamBinding& entry);
void bindIndices(IDirect3DIndexBuffer9* indexBuffer);
// Binds no vertex streams and no index buffer.
void unbindAllStreams();
// Forgets the cached bindings (the device they were made on is gone).
void forgetBoundStreams();
