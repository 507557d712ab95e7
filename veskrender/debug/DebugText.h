// Diagnostic text drawn into a frame, in screen space or on a plane in the
// scene, with the bitmap font "veskrender|font.tga".
#pragma once

#include "veskrender/shader/ShaderInput.h"

#include "Tallix/Vector/Vector3.h"
#include "Tallix/Vector/Vector4.h"

#include <vector>

class RenderStateSet;
class ShaderCombo;
class Texture;

// drawText flags.
enum DebugTextFlags {
    TEXT_CENTRE_VERTICAL = 0x1,
    TEXT_STAND_ON_START = 0x2,
    TEXT_CENTRE_HORIZONTAL = 0x10,
    TEXT_END_AT_START = 0x20,
    TEXT_ROUND_START = 0x100,
};

// A glyph's rectangle in texture coordinates.
struct GlyphRect {
    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 0.0f;
    float vMax = 0.0f;
};

struct DebugFont {
    Texture* texture = nullptr;
    ShaderInput input;
    ShaderInputList inputs;
    // Entry i is the glyph of character code 32 + i; empty without a font.
    std::vector<GlyphRect> glyphs;
    // A glyph's width relative to its texture-space width.
    float scale = 0.0f;
};

extern DebugFont debugFont;

// Builds the font from "veskrender|font.tga" through the image commands; a
// font that cannot be read leaves it empty (one message).
void initDebugFont();
void destroyDebugFont();

// Sets the text's render states (a default set when null) and begins a
// triangle batch with the font.
ShaderCombo* drawTextBegin(const RenderStateSet* states);
// Appends one quad per character from start along right, size high along
// up (DebugTextFlags place it). Always false.
bool drawText(const Tallix::cVector3& start, const Tallix::cVector3& right, const Tallix::cVector3& up,
              const Tallix::cVector4& colour, const char* text, int flags, float size);
// Screen coordinates, y pointing down.
void drawText2D(float x, float y, const Tallix::cVector4& colour, const char* text, int flags, float size);
float textWidth(const char* text, float size);
void drawTextEnd();
