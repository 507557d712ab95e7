/*
 * Tests drawPrim batching into the shared dynamic vertex and index buffers. Within a frame,
 * batches append behind earlier data with no-overwrite locks. When data passes the buffer's end it
 * wraps to the front with a discarding lock, and each flush issues one draw per stretch. SetUp
 * wraps both device buffers in LockLog objects that record every lock and can refuse them. It then
 * compiles two shader combos and clears the recorded calls, so only drawPrim's device calls
 * remain. Tests run drawPrimBegin, then drawPrim, drawPrimVertices or drawQuad, then
 * drawPrimFlush, checking drawPrimState and the recorded calls.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/LosableResource.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/StreamFormat.h"

#include "Core/Debug.h"
#include "scene/base/StringToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct LockRecord {
    UINT offset;
    UINT size;
    DWORD flags;
};

// Forwards to a device buffer and logs its locks; can refuse them.
template <typename Interface, typename Desc>
class LockLog final : public Interface {
public:
    // Takes over one reference to inner and releases it in the destructor.
    explicit LockLog(Interface* inner) : inner_(inner) {}

    // Its count is separate from inner's and starts at 1, held by whoever called new.
    ULONG AddRef() override { return ++references_; }
    // Reaching zero deletes the wrapper, whose destructor releases the inner buffer.
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return inner_->GetDevice(device); }
    DWORD SetPriority(DWORD priority) override { return inner_->SetPriority(priority); }
    DWORD GetPriority() override { return inner_->GetPriority(); }
    void PreLoad() override { inner_->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return inner_->GetType(); }
    // Every request is logged, including refused ones. When failLocks is set, the inner buffer is
    // not touched.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        locks.push_back({offset, size, flags});
        if (failLocks)
            return D3DERR_INVALIDCALL;
        return inner_->Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return inner_->Unlock(); }
    HRESULT GetDesc(Desc* desc) override { return inner_->GetDesc(desc); }

    // The buffer's bytes from offset, read through a lock of the device buffer.
    std::vector<unsigned char> bytes(UINT offset, UINT size)
    {
        void* data = nullptr;
        std::vector<unsigned char> result(size);
        if (inner_->Lock(offset, size, &data, D3DLOCK_READONLY) == D3D_OK) {
            std::memcpy(result.data(), data, size);
            inner_->Unlock();
        }
        return result;
    }

    std::vector<LockRecord> locks;
    bool failLocks = false;

private:
    // The destructor is private, so a LockLog can only be destroyed through Release.
    ~LockLog() override { inner_->Release(); }

    Interface* inner_;
    ULONG references_ = 1;
};

using VertexLockLog = LockLog<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexLockLog = LockLog<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// Builds a shader key from the token ids of the given names.
ShaderKey keyOf(std::initializer_list<const char*> names)
{
    ShaderKey key;
    for (const char* name : names)
        key.add(StringToken(name).id());
    return key;
}

std::vector<std::string> callTexts(const std::vector<d3d9::RecordedCall>& calls)
{
    std::vector<std::string> texts;
    for (const d3d9::RecordedCall& call : calls)
        texts.push_back(call.text());
    return texts;
}

// Each shown box adds a line of the form "caption: text". The failed-lock test counts ':'
// characters to count boxes.
std::string messageBoxes;

void recordMessageBox(const char* caption, const char* text)
{
    messageBoxes += std::string(caption) + ": " + text + "\n";
}

class DrawPrimTest : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        shadertest::prepareShaderFolder();
        forgetBoundStreams();
        loadShaders({"shaders"});
        renderSystem.frameCounter = 1;
        createDrawPrimBuffers();
        // The wrappers take over the device buffers' references, and from here every drawPrim lock
        // passes through the logs.
        vertexLog = new VertexLockLog(drawPrimState.vertexBuffer->buffer);
        indexLog = new IndexLockLog(drawPrimState.indexBuffer->buffer);
        drawPrimState.vertexBuffer->buffer = vertexLog;
        drawPrimState.indexBuffer->buffer = indexLog;
        // Position only: 12 bytes a vertex.
        positionKey = keyOf({"error"});
        // Position and texture coordinates: 20 bytes.
        texturedKey = keyOf({"alphatexture", "coloralpha"});
        // Compile both now, so the calls below are the drawPrim ones.
        selectShaderCombo(positionKey, emptyShaderInputList);
        selectShaderCombo(texturedKey, emptyShaderInputList);
        // Calls from compiling the two combos are cleared, so the tests see only drawPrim's calls.
        device->clearCalls();
    }
    void TearDown() override
    {
        drawPrimFlush(true);
        destroyDrawPrimBuffers();
        shadertest::resetShaderSystem();
        forgetBoundStreams();
        renderSystem.frameCounter = 0;
        RecordingDeviceTest::TearDown();
    }

    static void nextFrame() { ++renderSystem.frameCounter; }

    // Writes a triangle (3 vertices, 3 indices); returns its baseIndex, -1 when refused.
    static int writeTriangle()
    {
        unsigned short* indices = nullptr;
        int base = -1;
        // A refused request leaves nothing written. A granted one gets indices numbered base,
        // base+1, base+2.
        if (!drawPrim(3, 3, &indices, &base))
            return -1;
        for (int i = 0; i < 3; ++i)
            indices[i] = static_cast<unsigned short>(base + i);
        return base;
    }

    // Offset and stride of every binding of stream 0.
    std::vector<std::pair<uint64_t, uint64_t>> streamZeroBindings() const
    {
        std::vector<std::pair<uint64_t, uint64_t>> result;
        for (const d3d9::RecordedCall& call : callsNamed("SetStreamSource")) {
            // Bindings of a null buffer (args[1] == 0) are skipped. args[2] and args[3] are the
            // offset and stride.
            if (call.args[0] == 0 && call.args[1] != 0)
                result.emplace_back(call.args[2], call.args[3]);
        }
        return result;
    }

    ShaderKey positionKey;
    ShaderKey texturedKey;
    VertexLockLog* vertexLog = nullptr;
    IndexLockLog* indexLog = nullptr;
};

TEST_F(DrawPrimTest, CreatesDynamicBuffersInTheDefaultPool)
{
    destroyDrawPrimBuffers();
    device->clearCalls();
    createDrawPrimBuffers();
    // 4194304 is the 0x400000-byte vertex buffer. 524288 bytes hold 0x40000 16-bit indices, which
    // is why 0x40001 indices is refused below.
    EXPECT_EQ(callTexts(device->calls()),
              (std::vector<std::string>{"CreateVertexBuffer(4194304, 520, 0, 0)",
                                        "CreateIndexBuffer(524288, 520, 101, 0)"}));
    EXPECT_NE(drawPrimState.vertexBuffer->buffer, nullptr);
    EXPECT_NE(drawPrimState.indexBuffer->buffer, nullptr);
}

TEST_F(DrawPrimTest, BatchDrawsWhatWasWrittenWithOneIndexedCall)
{
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    EXPECT_EQ(writeTriangle(), 3);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(drawPrimState.primitiveKind, DRAWPRIM_NONE);

    // One discarding lock of each whole buffer at the front of the frame.
    ASSERT_EQ(vertexLog->locks.size(), 1u);
    EXPECT_EQ(vertexLog->locks[0].offset, 0u);
    EXPECT_EQ(vertexLog->locks[0].size, 0x400000u);
    EXPECT_EQ(vertexLog->locks[0].flags, static_cast<DWORD>(D3DLOCK_DISCARD));
    ASSERT_EQ(indexLog->locks.size(), 1u);
    EXPECT_EQ(indexLog->locks[0].flags, static_cast<DWORD>(D3DLOCK_DISCARD));

    const auto draws = callsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // Triangle list (4), base vertex 0, min index 0, 6 vertices, start index 0, 2 triangles. The
    // stream is bound at offset 0 with stride 20.
    EXPECT_EQ(draws[0].text(), "DrawIndexedPrimitive(4, 0, 0, 6, 0, 2)");
    EXPECT_EQ(streamZeroBindings(), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 20}}));

    // The next batch appends behind the data just drawn, without overwrite.
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_LINES);
    unsigned short* indices = nullptr;
    int base = -1;
    ASSERT_NE(drawPrim(2, 2, &indices, &base), nullptr);
    // The stride is the same, so numbering continues from the same base at 6.
    EXPECT_EQ(base, 6);
    indices[0] = 6;
    indices[1] = 7;
    EXPECT_TRUE(drawPrimFlush(true));
    // The second lock starts behind the first batch: 6 vertices * 20 bytes = 120, and 6 indices *
    // 2 bytes = 12.
    EXPECT_EQ(vertexLog->locks.back().offset, 6u * 20u);
    EXPECT_EQ(vertexLog->locks.back().flags, static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    EXPECT_EQ(indexLog->locks.back().offset, 6u * 2u);
    // Line list (2): min index 6, 2 vertices, start index 6, one line.
    EXPECT_EQ(callsNamed("DrawIndexedPrimitive").back().text(), "DrawIndexedPrimitive(2, 0, 6, 2, 6, 1)");
}

TEST_F(DrawPrimTest, BatchPassingTheEndWrapsToTheFrontWithADiscardingLock)
{
    // Leave room for 10 textured vertices at the end of the buffer.
    SingleVertexBuffer& vertices = *drawPrimState.vertexBuffer;
    // Stamping the buffer with the current frame makes drawPrim continue from position rather than
    // start a fresh frame at the front. The first lock, at count - 200 with NOOVERWRITE, confirms
    // this.
    vertices.frameStamp = renderSystem.frameCounter;
    // 10 vertices * 20 bytes = 200 bytes left.
    vertices.position = vertices.count - 10 * 20;
    drawPrimState.baseStride = 20;
    drawPrimState.baseOffset = vertices.position;

    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    EXPECT_EQ(writeTriangle(), 3);
    EXPECT_EQ(writeTriangle(), 6);
    // The fourth does not fit: the three are drawn, the fourth starts at offset 0.
    EXPECT_EQ(writeTriangle(), 0);
    // Three vertices at 20 bytes each were written from the front: position 60.
    EXPECT_EQ(vertices.position, 3 * 20);
    EXPECT_TRUE(drawPrimFlush(true));

    ASSERT_EQ(vertexLog->locks.size(), 2u);
    EXPECT_EQ(vertexLog->locks[0].offset, static_cast<UINT>(vertices.count - 200));
    EXPECT_EQ(vertexLog->locks[0].flags, static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    EXPECT_EQ(vertexLog->locks[1].offset, 0u);
    EXPECT_EQ(vertexLog->locks[1].flags, static_cast<DWORD>(D3DLOCK_DISCARD));

    // The first draw covers the 9 vertices at the end as 3 triangles. The second covers the 3
    // vertices at the front as one triangle. Its indices start at 9, because only the vertex
    // buffer wrapped.
    EXPECT_EQ(callTexts(callsNamed("DrawIndexedPrimitive")),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 9, 0, 3)",
                                        "DrawIndexedPrimitive(4, 0, 0, 3, 9, 1)"}));
    // The second draw's stream starts at the front of the buffer.
    EXPECT_EQ(streamZeroBindings(), (std::vector<std::pair<uint64_t, uint64_t>>{
                                         {static_cast<uint64_t>(vertices.count - 200), 20}, {0, 20}}));
}

TEST_F(DrawPrimTest, NumberingBaseMovesWithTheStrideAndPastTheRebaseThreshold)
{
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    EXPECT_EQ(writeTriangle(), 3);
    drawPrimFlush(true);

    // Another stride: a new base at the current position.
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    // The new base is the byte position after the six textured vertices, 120, now read at stride
    // 12.
    EXPECT_EQ(drawPrimState.baseOffset, 6 * 20);
    drawPrimFlush(true);
    EXPECT_EQ(streamZeroBindings().back(), (std::pair<uint64_t, uint64_t>{6 * 20, 12}));

    // The same stride continues the numbering.
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    // This follows the earlier position-only triangle at index 0.
    EXPECT_EQ(writeTriangle(), 3);
    drawPrimFlush(true);

    // Far past the base, the base moves up and numbering restarts at 0.
    SingleVertexBuffer& vertices = *drawPrimState.vertexBuffer;
    // 0xC003 vertices past the base is beyond the rebase threshold, so the base moves to this
    // position.
    vertices.position = drawPrimState.baseOffset + (0xC000 + 3) * 12;
    const int expectedBase = vertices.position;
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    EXPECT_EQ(drawPrimState.baseOffset, expectedBase);
    drawPrimFlush(true);

    // Just below the threshold the base stays and indices reach the vertices.
    vertices.position = drawPrimState.baseOffset + 0xC000 * 12;
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0xC000);
    // Exactly 0xC000 past the base, the base stays. The index room left is 0x10000 - 0xC000 =
    // 0x4000, which keeps every index within 16 bits.
    EXPECT_EQ(drawPrimState.verticesAvailable, 0x10000 - 0xC000);
    drawPrimFlush(true);
}

TEST_F(DrawPrimTest, RequestsBeyondTheBuffersAreRefusedWithoutWriting)
{
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    unsigned short* indices = nullptr;
    int base = -1;
    struct Case {
        int vertices;
        int indices;
    };
    // No request in this table gets a pointer.
    const Case refused[] = {
        {0x10001, 3},         // more vertices than 16-bit indices can name
        {3, 0x40001},         // more indices than the index buffer holds
        {-1, 3},              // nonsense
        {3, -1},
    };
    for (const Case& request : refused) {
        SCOPED_TRACE(std::to_string(request.vertices) + " vertices, " + std::to_string(request.indices) + " indices");
        EXPECT_EQ(drawPrim(request.vertices, request.indices, &indices, &base), nullptr);
    }
    // The largest request that fits is granted, from the front.
    EXPECT_NE(drawPrim(0x10000, 3, &indices, &base), nullptr);
    EXPECT_EQ(base, 0);
    // Nothing more fits beside it in this lock, so it is flushed and the next one wraps.
    EXPECT_EQ(writeTriangle(), 0);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(callsNamed("DrawIndexedPrimitive").size(), 2u);

    // Points without indices are bounded the same way.
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_POINTS);
    EXPECT_EQ(drawPrimVertices(0x10001), nullptr);
    EXPECT_NE(drawPrimVertices(5), nullptr);
    EXPECT_TRUE(drawPrimFlush(true));
    // For DrawPrimitive, args[0] is the primitive type and args[2] the count: 5 points.
    EXPECT_EQ(callsNamed("DrawPrimitive").back().args[0], static_cast<uint64_t>(D3DPT_POINTLIST));
    EXPECT_EQ(callsNamed("DrawPrimitive").back().args[2], 5u);

    // Without buffers every request is refused.
    destroyDrawPrimBuffers();
    drawPrimBegin(positionKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(drawPrim(3, 3, &indices, &base), nullptr);
    EXPECT_EQ(drawPrimVertices(3), nullptr);
    EXPECT_TRUE(drawPrimFlush(true));
}

TEST_F(DrawPrimTest, BuffersFilledToTheirEndWrapForTheNextBatch)
{
    DebugCapture capture;
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    // A batch that filled both buffers exactly was flushed; the next request
    // asks for vertices only.
    drawPrimFlush(false);
    // Both buffers are marked full to their very ends.
    drawPrimState.vertexBuffer->position = drawPrimState.vertexBuffer->count;
    drawPrimState.indexBuffer->position = drawPrimState.indexBuffer->count;
    EXPECT_NE(drawPrimVertices(3), nullptr);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(vertexLog->locks.back().offset, 0u);
    EXPECT_EQ(indexLog->locks.back().offset, 0u);
    // The vertex-only request wraps both buffers to the front, and no debug message is written.
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(DrawPrimTest, FlushWithNothingWrittenEndsTheBatchWithoutADraw)
{
    // A flush with no batch open returns true.
    EXPECT_TRUE(drawPrimFlush(true)); // no batch at all
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(drawPrimState.primitiveKind, DRAWPRIM_NONE);
    EXPECT_EQ(device->count("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(device->count("DrawPrimitive"), 0u);
}

TEST_F(DrawPrimTest, EachFrameAndEachResetStartTheBuffersAtTheFront)
{
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    writeTriangle();
    drawPrimFlush(true);
    // One textured triangle leaves the vertex position at 3 * 20 = 60.
    ASSERT_EQ(drawPrimState.vertexBuffer->position, 60);

    // A reset between frames releases and recreates the buffers.
    releaseAllLosable();
    EXPECT_EQ(drawPrimState.vertexBuffer->buffer, nullptr);
    recreateAllLosable();
    ASSERT_NE(drawPrimState.vertexBuffer->buffer, nullptr);
    nextFrame();

    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), 0);
    // After the recreate and a new frame, both locks begin at the front.
    EXPECT_EQ(drawPrimState.vertexBuffer->lockStart, 0);
    EXPECT_EQ(drawPrimState.indexBuffer->lockStart, 0);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(callsNamed("DrawIndexedPrimitive").back().text(), "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)");
}

TEST_F(DrawPrimTest, QuadsWriteTwoTrianglesAtTheFormatsStride)
{
    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    writeTriangle();
    // Nine-float vertices into a 20-byte format keep position and texture coordinates.
    float corners[4][9];
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 9; ++f)
            corners[v][f] = static_cast<float>(v * 10 + f);
    drawQuad(corners[0], corners[1], corners[2], corners[3]);
    const float five[5] = {-1, -2, -3, 0.5f, 0.25f};
    drawQuad5(five, five, five, five);
    EXPECT_TRUE(drawPrimFlush(true));

    // Reads the 8 quad vertices written after the triangle. Only the first 5 of each corner's 9
    // floats should be kept.
    const std::vector<unsigned char> vertexBytes = vertexLog->bytes(3 * 20, 8 * 20);
    std::vector<float> written(vertexBytes.size() / 4);
    std::memcpy(written.data(), vertexBytes.data(), vertexBytes.size());
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(written[v * 5 + f], corners[v][f]) << "vertex " << v << " float " << f;
    // Float 3 of the first drawQuad5 vertex is its u, 0.5.
    EXPECT_EQ(written[4 * 5 + 3], 0.5f);

    const std::vector<unsigned char> indexBytes = indexLog->bytes(3 * 2, 12 * 2);
    std::vector<unsigned short> indices(12);
    std::memcpy(indices.data(), indexBytes.data(), indexBytes.size());
    // Each quad of corners a, b, c, d becomes triangles a b c and a c d: bases 3 and 7.
    EXPECT_EQ(indices, (std::vector<unsigned short>{3, 4, 5, 3, 5, 6, 7, 8, 9, 7, 9, 10}));
    // 3 + 4 + 4 = 11 vertices and 1 + 2 + 2 = 5 triangles, all in one draw.
    EXPECT_EQ(callsNamed("DrawIndexedPrimitive").back().text(), "DrawIndexedPrimitive(4, 0, 0, 11, 0, 5)");
}

TEST_F(DrawPrimTest, FailedLockWarnsOnceAndShowsTheBoxAfterTheFrame)
{
    DebugCapture capture;
    messageBoxes.clear();
    // The message box hook and the outOfMemoryShown flag are saved here and restored at the end,
    // so other tests keep their behaviour.
    const Core::MessageBoxHook previousBox = Core::setMessageBoxHook(&recordMessageBox);
    const bool shownBefore = drawPrimState.outOfMemoryShown;
    drawPrimState.outOfMemoryShown = false;
    vertexLog->failLocks = true;
    // A non-null current window marks the code as inside a frame, so the box is only queued.
    renderSystem.currentWindow = d3d9::makeWindowHandle();

    drawPrimBegin(texturedKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
    EXPECT_EQ(writeTriangle(), -1);
    EXPECT_EQ(writeTriangle(), -1);
    EXPECT_TRUE(drawPrimFlush(true));
    EXPECT_EQ(capture.countOf("**** urgent warning: drawPrim() lock failed! (low video memory?) ****\n"), 1);
    // The lower-level lock message may appear at most once.
    EXPECT_LE(capture.countOf("**** D3D buffer->Lock failed! (low video memory?) ****\n"), 1);
    // Nothing inside the frame: the box waits for its end.
    EXPECT_EQ(messageBoxes, "");
    renderSystem.currentWindow = nullptr;
    // With the window cleared, the queued box is shown. The second call adds nothing, leaving one
    // ':' separator.
    showQueuedDrawPrimWarning();
    EXPECT_EQ(messageBoxes.rfind("Video Memory Overflow: VeskRender has run out of video memory!", 0), 0u);
    showQueuedDrawPrimWarning();
    EXPECT_EQ(std::count(messageBoxes.begin(), messageBoxes.end(), ':'), 1);
    // Every lock was refused, so nothing was drawn.
    EXPECT_EQ(device->count("DrawIndexedPrimitive"), 0u);

    Core::setMessageBoxHook(previousBox);
    drawPrimState.outOfMemoryShown = shownBefore;
}

} // namespace
