/*
 * Tests vertex declarations built from the stream elements of the shaders named in a ShaderKey,
 * the StreamFormat cache keyed by declaration, stream bindings that reach the recording device
 * only when they change, and the name and size tables. Each test starts from forgotten stream
 * bindings so no cached binding hides a device call. Each test fills in the elements of the two
 * fixture shaders and registers them. TearDown unregisters them and destroys the registries.
 */
#include "TestSupport.h"

#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/StreamFormat.h"

#include <d3d9types.h>

#include <gtest/gtest.h>

namespace {

class StreamFormats : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // Without this, bindings cached by an earlier test could suppress the SetStreamSource
        // calls that these tests count.
        forgetBoundStreams();
    }
    void TearDown() override
    {
        for (Shader* shader : {&uv, &uv2}) {
            unregisterShader(shader);
        }
        destroyShaderRegistries();
        RecordingDeviceTest::TearDown();
    }

    Shader uv{StringToken("sf_uv").id()};
    Shader uv2{StringToken("sf_uv2").id()};
};

// Writes each element as USAGE index:TYPE@offset. declarationCount leaves out the end marker.
std::string elementsText(const VertexDeclaration& declaration)
{
    std::string text;
    for (int i = 0; i < declarationCount(declaration); ++i) {
        const D3DVERTEXELEMENT9& e = declaration[static_cast<size_t>(i)];
        text += std::string(declUsageName(e.Usage)) + std::to_string(e.UsageIndex) + ":" + declTypeName(e.Type) + "@" +
                std::to_string(e.Offset) + " ";
    }
    return text;
}

TEST_F(StreamFormats, DeclarationsNumberUsagesAcrossFragments)
{
    uv.streamElements = {{StringToken("uv").id(), D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD}};
    uv2.streamElements = {{StringToken("w").id(), D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD},
                          {StringToken("p").id(), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION},
                          {StringToken("c").id(), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR}};
    registerShader(&uv);
    registerShader(&uv2);
    ShaderKey key;
    key.add(uv.name);
    key.add(StringToken("sf_missing").id());
    key.add(uv2.name);
    // Worked layout: POSITION0 FLOAT3 at 0 takes 12 bytes, uv at 12 takes 8, and w at 20 takes 4
    // as TEXCOORD1, because usage indices continue across shaders. p is POSITION1 at 24 and takes
    // 12, and c is COLOR0 at 36 and takes 4, for 40 bytes in all. The unregistered "sf_missing"
    // adds nothing.
    const VertexDeclaration plain = buildVertexDeclaration(key, false);
    EXPECT_EQ(elementsText(plain), "POSITION0:FLOAT3@0 TEXCOORD0:FLOAT2@12 TEXCOORD1:FLOAT1@20 POSITION1:FLOAT3@24 "
                                   "COLOR0:D3DCOLOR@36 ");
    // The last entry is the D3DDECL_END marker, whose stream is 0xFF.
    EXPECT_EQ(plain.back().Stream, 0xFF);
    EXPECT_EQ(getStreamFormat(plain)->vertexSize, 40);

    ShaderKey one;
    one.add(uv.name);
    // With a normal, NORMAL0 follows the position, giving 12 + 12 + 8 = 32 bytes. Without one, the
    // size is 12 + 8 = 20.
    const VertexDeclaration withNormal = buildVertexDeclaration(one, true);
    EXPECT_EQ(elementsText(withNormal), "POSITION0:FLOAT3@0 NORMAL0:FLOAT3@12 TEXCOORD0:FLOAT2@24 ");
    StreamFormat* const format = getStreamFormat(withNormal);
    EXPECT_EQ(format->vertexSize, 32);
    EXPECT_TRUE(startsWithPositionNormal(format->elements));
    EXPECT_EQ(format->description(), "[ POSITION:FLOAT3, NORMAL:FLOAT3, TEXCOORD:FLOAT2 ]");
    EXPECT_EQ(getStreamFormat(buildVertexDeclaration(one, false))->vertexSize, 20);

    // The device object holds the declaration as built.
    UINT count = 0;
    ASSERT_NE(format->declaration, nullptr);
    format->declaration->GetDeclaration(nullptr, &count);
    // Three elements plus the end marker make four.
    ASSERT_EQ(count, 4u);
    D3DVERTEXELEMENT9 elements[4];
    format->declaration->GetDeclaration(elements, &count);
    EXPECT_EQ(elementsText(VertexDeclaration(elements, elements + 4)), elementsText(withNormal));
}

TEST_F(StreamFormats, EqualDeclarationsShareOneFormat)
{
    DebugCapture capture;
    VertexDeclaration a = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                           {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                           D3DDECL_END()};
    VertexDeclaration b = a;
    // `b` differs from `a` only in the usage index. It gets its own format even though the
    // description, which omits usage indices, reads the same.
    b[1].UsageIndex = 1;
    StreamFormat* const first = getStreamFormat(a);
    EXPECT_EQ(getStreamFormat(a), first);
    StreamFormat* const other = getStreamFormat(b);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->description(), first->description());
    EXPECT_EQ(capture.countOf("new StreamFormat [ POSITION:FLOAT3, TEXCOORD:FLOAT2 ]\n"), 2);
    EXPECT_EQ(device->count("CreateVertexDeclaration"), 2u);
    EXPECT_EQ(listStreamFormats().size(), 2u);

    first->apply();
    // Applying an already bound format again sends nothing to the device. Likewise only the first
    // unbind sends SetVertexDeclaration(0).
    first->apply();
    EXPECT_EQ(device->count("SetVertexDeclaration"), 1u);
    unbindStreamFormat();
    unbindStreamFormat();
    EXPECT_EQ(callsNamed("SetVertexDeclaration").back().text(), "SetVertexDeclaration(0)");
    EXPECT_EQ(device->count("SetVertexDeclaration"), 2u);

    // Lost and found again around a reset.
    first->release();
    EXPECT_EQ(first->declaration, nullptr);
    // While the format has no device object, its description is prefixed with "ERROR: ".
    EXPECT_EQ(first->description(), "ERROR: [ POSITION:FLOAT3, TEXCOORD:FLOAT2 ]");
    EXPECT_TRUE(first->recreate());
}

TEST_F(StreamFormats, StreamBindingsReachTheDeviceOnlyWhenTheyChange)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    StreamBindings bindings;
    // Slots 1 and 2 are empty, so only slots 0 and 3 are sent. A second identical bind sends
    // nothing, and since no index buffer is given, SetIndices is never called.
    bindings.streams[0] = {buffer, 20, 0, 1};
    bindings.streams[3] = {buffer, 20, 0, 1};
    bindings.count = 4;
    bindStreams(bindings, nullptr);
    EXPECT_EQ(device->count("SetStreamSource"), 2u);
    bindStreams(bindings, nullptr);
    EXPECT_EQ(device->count("SetStreamSource"), 2u);
    EXPECT_EQ(device->count("SetIndices"), 0u);

    bindings.streams[0].offset = 20;
    bindings.count = 1;
    // Stream 0 is sent again with offset 20. Slot 3 is now past `count`, so it is cleared with a
    // null buffer and its frequency is reset to 1.
    bindStreams(bindings, nullptr);
    const auto sources = callsNamed("SetStreamSource");
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[2].args[0], 0u);
    EXPECT_EQ(sources[2].args[2], 20u);
    EXPECT_EQ(sources[3].text(), "SetStreamSource(3, 0, 0, 0)");
    EXPECT_EQ(callsNamed("SetStreamSourceFreq").back().text(), "SetStreamSourceFreq(3, 1)");

    unbindAllStreams();
    EXPECT_EQ(callsNamed("SetStreamSource").back().text(), "SetStreamSource(0, 0, 0, 0)");
    buffer->Release();
}

TEST_F(StreamFormats, DeclarationTablesNameEveryValue)
{
    EXPECT_STREQ(declTypeName(D3DDECLTYPE_FLOAT16_4), "FLOAT16_4");
    EXPECT_EQ(declTypeSize(D3DDECLTYPE_FLOAT16_4), 8);
    EXPECT_EQ(declTypeComponents(D3DDECLTYPE_UDEC3), 3);
    // D3DDECLTYPE values stop before 18, usages before 14, and methods before 7. Values out of
    // range get the "<unknown ...>" names, and a size of 0.
    EXPECT_STREQ(declTypeName(18), "<unknown D3DDECLTYPE>");
    EXPECT_EQ(declTypeSize(-1), 0);
    EXPECT_STREQ(declUsageName(D3DDECLUSAGE_SAMPLE), "SAMPLE");
    EXPECT_STREQ(declUsageName(14), "<unknown D3DDECLUSAGE>");
    EXPECT_STREQ(declMethodName(6), "LOOKUPPRESAMPLED");
    EXPECT_STREQ(declMethodName(7), "<unknown D3DDECLMETHOD>");
}

} // namespace
