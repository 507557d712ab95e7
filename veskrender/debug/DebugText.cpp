/*
 * Builds a bitmap debug font and draws strings with it through drawPrim. initDebugFont runs the
 * font sheet through the image interpreter's commands, keeps the first texture and material, and
 * turns the material's texture boxes into one glyph rectangle per character from space upward.
 * drawText emits one textured, coloured quad per character along the given right and up
 * directions. Text is drawn between drawTextBegin, which applies blend and depth states and starts
 * a triangle batch, and drawTextEnd, which flushes it; the font lives in the file-wide debugFont
 * until destroyDebugFont.
 */
#include "veskrender/debug/DebugText.h"

#include "veskrender/RenderStates.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/Texture.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/shader/ShaderKey.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/witness/image/adjust/ConvertGreyToAlphaWitness.h"
#include "malvor/witness/image/convert/ConvertTexturesWitness.h"
#include "malvor/witness/image/convert/ReplaceImageColorWitness.h"
#include "malvor/witness/image/file/LoadImageWitness.h"
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"
#include "malvor/witness/image/tpage/BoxifyImagesWitness.h"
#include "pixelgrove/image.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/base/StringToken.h"

#include <algorithm>
#include <cmath>
#include <memory>

DebugFont debugFont;

namespace {

const char* const fontFileName = "veskrender|font.tga";

using Tallix::cVector3;
using Float = TypedVariable<float>;

cVector3 scaled(const cVector3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

cVector3 plus(const cVector3& a, const cVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

const ShaderKey& textShaderKey()
{
    // Built once on first use and shared by every text batch.
    static const ShaderKey key = [] {
        ShaderKey k;
        k.add(StringToken("alphatexture").id());
        k.add(StringToken("coloralpha").id());
        return k;
    }();
    return key;
}

// The font sheet through the image commands: glyph boxes found, the box
// marks made transparent, grey turned into alpha, mip-mapped and converted.
RefCount<RootChunk> prepareFontSheet(Malvor& interpreter)
{
    stringListVariable files;
    files.appendString(fontFileName);
    const lumVariable lum = LoadImageWitness::invoke(interpreter, files, TypedVariable<bool>(true),
                                                     TypedVariable<bool>(true));
    BoxifyImagesWitness::invoke(interpreter, lum, Float(1.0f), Float(1.0f), Float(0.0f), TypedVariable<bool>(false),
                                TypedVariable<bool>(false));
    ReplaceImageColorWitness::invoke(interpreter, lum, Float(1.0f), Float(1.0f), Float(0.0f), Float(1.0f), Float(0.0f),
                                     Float(0.0f), Float(0.0f), Float(0.0f));
    ConvertGreyToAlphaWitness::invoke(interpreter, lum, Float(1.0f), Float(1.0f), Float(1.0f));
    GenerateMipmapsWitness::invoke(interpreter, lum, stringVariable("box"));
    ConvertTexturesWitness::invoke(interpreter, lum, stringVariable("rgba16"), stringVariable("B4 G4 R4 A4"),
                                   TypedVariable<int>(0));
    // The returned root holds the processed texture and material that initDebugFont reads.
    return lum.get();
}

// Glyph rectangles shifted half a texel to the texel centres.
std::vector<GlyphRect> glyphsOf(const MatChunk& material, int width, int height)
{
    std::vector<GlyphRect> glyphs;
    // Half a texel in texture units: a 256-wide sheet shifts u by 0.5/256.
    const float du = 0.5f / static_cast<float>(width);
    const float dv = 0.5f / static_cast<float>(height);
    for (const RefCount<TBoxChunk>& box : material.textureBoxes())
        glyphs.push_back({box->xMin + du, box->yMin + dv, box->xMax + du, box->yMax + dv});
    return glyphs;
}

const GlyphRect& glyphOf(char character)
{
    // Through signed char, bytes above 127 go negative and, like control characters, fall back to
    // glyph 0; 'A' (65) maps to glyph 33.
    const int code = static_cast<signed char>(character);
    const int index = code - 32;
    if (index >= 0 && index < static_cast<int>(debugFont.glyphs.size()))
        return debugFont.glyphs[static_cast<size_t>(index)];
    // Callers check first that the list is not empty.
    return debugFont.glyphs[0];
}

float glyphWidth(const GlyphRect& glyph, float size)
{
    // Width follows the glyph's u extent scaled by debugFont.scale, so a glyph of height size
    // keeps its texel proportions.
    return size * debugFont.scale * (glyph.uMax - glyph.uMin);
}

} // namespace

void initDebugFont()
{
    // Starts from a clean state so a repeated call does not leak the previous texture.
    destroyDebugFont();
    // The interpreter is needed only while the sheet is prepared and is deleted on return.
    const std::unique_ptr<Malvor> interpreter(renderSystem.interpreterFactory ? renderSystem.interpreterFactory()
                                                                              : nullptr);
    if (!interpreter) {
        Core::debugPrintf("No debug font: no interpreter to read %s\n", fontFileName);
        return;
    }
    const RefCount<RootChunk> root = prepareFontSheet(*interpreter);
    TexChunk* const tex = root ? root->textures().first() : nullptr;
    MatChunk* const material = root ? root->materials().first() : nullptr;
    const Image* const image = tex ? tex->image(0, 0) : nullptr;
    if (!image || !material || image->width < 1 || image->height < 1) {
        Core::debugPrintf("No debug font: cannot read %s\n", fontFileName);
        return;
    }
    std::vector<GlyphRect> glyphs = glyphsOf(*material, image->width, image->height);
    const float firstHeight = glyphs.empty() ? 0.0f : glyphs[0].vMax - glyphs[0].vMin;
    // The negated test also rejects NaN, and this height is the divisor of scale below.
    if (!(firstHeight > 0.0f)) {
        Core::debugPrintf("No debug font: %s holds no glyph boxes\n", fontFileName);
        return;
    }
    // Owned here and deleted by destroyDebugFont.
    debugFont.texture = new Texture(tex);
    debugFont.input.textures[0] = debugFont.texture;
    debugFont.input.textureCount = 1;
    // This single input, holding the font texture in slot 0, is what drawTextBegin passes to
    // drawPrimBegin.
    debugFont.inputs.add(&debugFont.input);
    debugFont.glyphs = std::move(glyphs);
    // Sheet 256x128 with a first glyph 0.125 high gives scale 2 / 0.125 = 16; a glyph 0.03125 wide
    // is then 0.5 x size wide, matching its 8 by 16 texels.
    debugFont.scale = static_cast<float>(image->width) / static_cast<float>(image->height) / firstHeight;
}

void destroyDebugFont()
{
    delete debugFont.texture;
    debugFont.texture = nullptr;
    debugFont.input.textureCount = 0;
    // Clearing the counts detaches the deleted texture from the shader inputs.
    debugFont.inputs.count = 0;
    debugFont.glyphs.clear();
    debugFont.scale = 0.0f;
}

ShaderCombo* drawTextBegin(const RenderStateSet* states)
{
    RenderStateSet textStates;
    // Without caller states, text blends by its alpha, drops texels of zero alpha and ignores
    // depth.
    if (!states) {
        textStates.setBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
        textStates.setAlphaTest(1, 1, D3DCMP_GREATEREQUAL);
        textStates.set(D3DRS_ZENABLE, 0);
        textStates.set(D3DRS_ZWRITEENABLE, 0);
        textStates.set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        states = &textStates;
    }
    // States go on before the batch starts, since drawPrimBegin does not flush.
    renderStateStack.setTopAndApply(*states);
    return drawPrimBegin(textShaderKey(), debugFont.inputs, DRAWPRIM_TRIANGLES);
}

float textWidth(const char* text, float size)
{
    if (!text || debugFont.glyphs.empty())
        return 0.0f;
    float width = 0.0f;
    for (const char* c = text; *c; ++c)
        width += glyphWidth(glyphOf(*c), size);
    return width;
}

bool drawText(const cVector3& start, const cVector3& right, const cVector3& up, const Tallix::cVector4& colour,
              const char* text, int flags, float size)
{
    if (!text || debugFont.glyphs.empty())
        return false;
    cVector3 p = start;
    // Glyphs extend along -up from p, so start is the top edge unless these flags lift p by half
    // or all of size.
    if (flags & TEXT_CENTRE_VERTICAL)
        p = plus(p, scaled(up, size * 0.5f));
    else if (flags & TEXT_STAND_ON_START)
        p = plus(p, scaled(up, size));
    if (flags & TEXT_CENTRE_HORIZONTAL)
        p = plus(p, scaled(right, -textWidth(text, size) * 0.5f));
    else if (flags & TEXT_END_AT_START)
        p = plus(p, scaled(right, -textWidth(text, size)));
    // Rounds each coordinate to the nearest whole number: 10.6 gives 11, -2.5 gives -2.
    if (flags & TEXT_ROUND_START)
        p = {std::floor(p.x + 0.5f), std::floor(p.y + 0.5f), std::floor(p.z + 0.5f)};
    const cVector3 down = scaled(up, -size);
    for (const char* c = text; *c; ++c) {
        const GlyphRect& g = glyphOf(*c);
        const cVector3 across = scaled(right, glyphWidth(g, size));
        const cVector3 corners[4] = {p, plus(p, across), plus(plus(p, across), down), plus(p, down)};
        // Corners run top-left, top-right, bottom-right, bottom-left, matching writeQuad's
        // triangles 0-1-2 and 0-2-3.
        const float uv[4][2] = {{g.uMin, g.vMin}, {g.uMax, g.vMin}, {g.uMax, g.vMax}, {g.uMin, g.vMax}};
        float vertices[4][9];
        for (int i = 0; i < 4; ++i) {
            // Nine floats per vertex in the order drawQuad takes: position, texture coordinates,
            // colour.
            const float vertex[9] = {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1],
                                     colour.x,     colour.y,     colour.z,     colour.w};
            std::copy(vertex, vertex + 9, vertices[i]);
        }
        drawQuad(vertices[0], vertices[1], vertices[2], vertices[3]);
        // Advances by this glyph's width, so each glyph sets its own spacing.
        p = plus(p, across);
    }
    return false;
}

void drawText2D(float x, float y, const Tallix::cVector4& colour, const char* text, int flags, float size)
{
    // Up is -y, so y grows downward and text hangs below (x, y) unless flags move it.
    drawText({x, y, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, colour, text, flags, size);
}

void drawTextEnd()
{
    // Draws the queued quads and ends the batch.
    drawPrimFlush(true);
}
