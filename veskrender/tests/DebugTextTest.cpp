/*
 * Tests the debug text renderer: building glyph boxes from the font sheet, measuring text width,
 * and the quads drawText writes into the shared drawPrim vertex buffer. SetUp brings up the
 * recording device, loads shaders from the prepared folder and creates the drawPrim buffers.
 * TearDown undoes this in reverse order, flushing any open batch before the font and buffers are
 * destroyed. Each test calls mountRendererData and initDebugFont before measuring or drawing.
 * textVertices reads a text's vertices back by locking the device vertex buffer after drawTextEnd.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/debug/DebugText.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/StreamFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Mirrors the 20-byte vertex the text shaders use: three position floats, then u and v.
// textVertices checks drawPrimState.vertexStride against its size before copying raw bytes into
// it.
struct TextVertex {
    float x, y, z, u, v;
};

// Every text in these tests is drawn in opaque white.
const Tallix::cVector4 white{1.0f, 1.0f, 1.0f, 1.0f};

class DebugTextTest : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        shadertest::prepareShaderFolder();
        forgetBoundStreams();
        loadShaders({"shaders"});
        // The frame counter starts at 1, and textVertices raises it before each text. TearDown
        // sets it back to 0.
        renderSystem.frameCounter = 1;
        createDrawPrimBuffers();
    }
    void TearDown() override
    {
        // Any batch still open is flushed while the font and buffers it uses still exist.
        drawPrimFlush(true);
        destroyDebugFont();
        destroyDrawPrimBuffers();
        shadertest::resetShaderSystem();
        forgetBoundStreams();
        renderSystem.frameCounter = 0;
        RecordingDeviceTest::TearDown();
    }

    // Draws one text in a fresh frame and returns its vertices (position and
    // texture coordinates: the text shaders' format).
    static std::vector<TextVertex> textVertices(const char* text, int flags, float size, Tallix::cVector3 start = {})
    {
        // Each text gets a frame of its own, so its vertices start at the front of the buffer. The
        // lock at offset 0 below relies on that.
        ++renderSystem.frameCounter;
        drawTextBegin(nullptr);
        drawText(start, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, white, text, flags, size);
        // The count is read while the batch is still open, before drawTextEnd.
        const int count = drawPrimState.verticesWritten;
        drawTextEnd();
        std::vector<TextVertex> vertices(static_cast<size_t>(count));
        // An empty or unfontable text returns an empty vector without locking the buffer.
        if (count == 0)
            return vertices;
        EXPECT_EQ(drawPrimState.vertexStride, static_cast<int>(sizeof(TextVertex)));
        void* data = nullptr;
        const UINT bytes = static_cast<UINT>(count * sizeof(TextVertex));
        // A read-only lock covers only the bytes written: for "Ab", 8 vertices times 20 bytes is
        // 160.
        EXPECT_EQ(drawPrimState.vertexBuffer->buffer->Lock(0, bytes, &data, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(vertices.data(), data, bytes);
        drawPrimState.vertexBuffer->buffer->Unlock();
        return vertices;
    }
};

TEST_F(DebugTextTest, GlyphBoxesComeFromTheFontSheet)
{
    mountRendererData(true);
    initDebugFont();
    // Codes 32 to 126, each boxed on a 256 by 128 sheet in rows of 16 pixels.
    ASSERT_EQ(debugFont.glyphs.size(), 95u);
    ASSERT_NE(debugFont.texture, nullptr);
    EXPECT_EQ(debugFont.inputs.count, 1);
    EXPECT_EQ(debugFont.inputs.inputs[0]->textures[0], debugFont.texture);
    // Glyph 0 is the space, code 32. Its box starts 1.5 pixels into the sheet on both axes
    // (1.5/256 and 1.5/128) and is one 16-pixel row tall.
    const GlyphRect& space = debugFont.glyphs[0];
    EXPECT_FLOAT_EQ(space.uMin, 1.5f / 256.0f);
    EXPECT_FLOAT_EQ(space.vMin, 1.5f / 128.0f);
    EXPECT_FLOAT_EQ(space.vMax - space.vMin, 16.0f / 128.0f);
    // A glyph is drawn with its pixel width relative to the pixel height of the first.
    for (const char character : {' ', 'M', 'i'}) {
        // Glyphs are indexed by character code minus 32.
        const GlyphRect& glyph = debugFont.glyphs[static_cast<size_t>(character - 32)];
        const float pixelWidth = (glyph.uMax - glyph.uMin) * 256.0f;
        // A glyph 8 pixels wide, drawn at size 32, measures 32 * 8 / 16 = 16.
        EXPECT_NEAR(textWidth(std::string(1, character).c_str(), 32.0f), 32.0f * pixelWidth / 16.0f, 1e-3f)
            << character;
    }
    EXPECT_GT(textWidth("M", 10.0f), textWidth("i", 10.0f));
    // A string's width is the sum of its glyphs' widths, with no spacing added between them.
    EXPECT_FLOAT_EQ(textWidth("Mi", 10.0f), textWidth("M", 10.0f) + textWidth("i", 10.0f));
    EXPECT_EQ(textWidth("", 10.0f), 0.0f);
    // Codes outside the font take the first glyph.
    for (const char* other : {"\t", "\x01", "\xC3"})
        EXPECT_FLOAT_EQ(textWidth(other, 10.0f), textWidth(" ", 10.0f));
}

TEST_F(DebugTextTest, QuadsFollowTheGlyphsAndThePlacementFlags)
{
    mountRendererData(true);
    initDebugFont();
    const float size = 20.0f;
    const float width = textWidth("Ab", size);

    // Two characters give two quads of four vertices each.
    const std::vector<TextVertex> plain = textVertices("Ab", 0, size);
    ASSERT_EQ(plain.size(), 8u);
    const GlyphRect& a = debugFont.glyphs['A' - 32];
    // First quad: start, along right, then down the up vector by size.
    const float aWidth = textWidth("A", size);
    // The up vector is +y, so the quad reaches from y 0 down to -size. Corners run clockwise from
    // the top left, with matching texture corners.
    const TextVertex expected[4] = {{0, 0, 0, a.uMin, a.vMin},
                                    {aWidth, 0, 0, a.uMax, a.vMin},
                                    {aWidth, -size, 0, a.uMax, a.vMax},
                                    {0, -size, 0, a.uMin, a.vMax}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(plain[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(plain[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(plain[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(plain[i].v, expected[i].v) << i;
    }
    // The second quad starts where the first ends. Its vertex 5, the top right, lies at the full
    // text width.
    EXPECT_FLOAT_EQ(plain[4].x, aWidth);
    EXPECT_NEAR(plain[5].x, width, 1e-4f);

    // Centred both ways: the text's centre lies on the start point.
    const std::vector<TextVertex> centred = textVertices("Ab", TEXT_CENTRE_VERTICAL | TEXT_CENTRE_HORIZONTAL, size);
    ASSERT_EQ(centred.size(), 8u);
    // Vertex 0 is the text's left edge and vertex 5 its right edge. Vertices 0 and 2 give the top
    // and bottom.
    EXPECT_NEAR((centred[0].x + centred[5].x) * 0.5f, 0.0f, 1e-4f);
    EXPECT_NEAR((centred[0].y + centred[2].y) * 0.5f, 0.0f, 1e-4f);

    // Standing on the start point and ending at it.
    const std::vector<TextVertex> ending = textVertices("Ab", TEXT_STAND_ON_START | TEXT_END_AT_START, size);
    ASSERT_EQ(ending.size(), 8u);
    // END_AT_START puts the right edge (vertex 5) on the start x. STAND_ON_START puts the bottom
    // (vertex 2) on the start y.
    EXPECT_NEAR(ending[5].x, 0.0f, 1e-4f);
    EXPECT_NEAR(ending[2].y, 0.0f, 1e-4f);

    // Rounded: the first quad starts on whole coordinates.
    const std::vector<TextVertex> rounded = textVertices("Ab", TEXT_ROUND_START, size, {10.4f, 7.6f, 0.5f});
    ASSERT_EQ(rounded.size(), 8u);
    // Each start coordinate is rounded to the nearest whole number: 10.4 to 10, 7.6 to 8, and the
    // half 0.5 up to 1.
    EXPECT_EQ(rounded[0].x, 10.0f);
    EXPECT_EQ(rounded[0].y, 8.0f);
    EXPECT_EQ(rounded[0].z, 1.0f);

    // An empty text writes no vertices at all.
    EXPECT_TRUE(textVertices("", 0, size).empty());
}

TEST_F(DebugTextTest, MissingOrEmptyFontLeavesTheFontEmpty)
{
    struct Case {
        const char* name;
        bool withFont;
        bool emptySheet;
        const char* message;
    };
    const Case cases[] = {
        {"missing", false, false, "No debug font: cannot read veskrender|font.tga\n"},
        {"no boxes", true, true, "No debug font: veskrender|font.tga holds no glyph boxes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag chooses whether font.tga is put into the mounted folder. The returned folder
        // path is used to overwrite the file.
        const std::string folder = mountRendererData(c.withFont);
        if (c.emptySheet) // the fallback image: a sheet without yellow boxes
            std::filesystem::copy_file(folder + "missing.tga", folder + "font.tga",
                                       std::filesystem::copy_options::overwrite_existing);
        // The capture starts right before initDebugFont, so the message must appear exactly once.
        DebugCapture capture;
        initDebugFont();
        EXPECT_EQ(capture.countOf(c.message), 1);
        EXPECT_TRUE(debugFont.glyphs.empty());
        EXPECT_EQ(debugFont.texture, nullptr);
        // With no glyphs, every text measures 0 and draws nothing.
        EXPECT_EQ(textWidth("text", 12.0f), 0.0f);
        EXPECT_TRUE(textVertices("text", 0, 12.0f).empty());
    }
}

} // namespace
