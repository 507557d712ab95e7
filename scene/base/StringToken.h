#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An interned text: one id in a process-wide table. Id 0 is the empty text.
// Tokens compare and order by id, i.e. by the order of first interning.
class StringToken {
public:
    constexpr StringToken() = default;
    StringToken(const char* text);
    StringToken(std::string_view text);
    StringToken(const std::string& text);

    static constexpr StringToken fromId(int32_t id) {
        StringToken token;
        token.m_id = id;
        return token;
    }

    // Returns the id of the text, entering it when new.
    static int32_t intern(std::string_view text);
    // Number of interned texts; every id below it is valid.
    static int32_t count();
    static const std::string& textOf(int32_t id);

    constexpr int32_t id() const { return m_id; }
    const std::string& text() const { return textOf(m_id); }
    const char* c_str() const { return text().c_str(); }
    constexpr bool empty() const { return m_id == 0; }

    friend constexpr bool operator==(StringToken a, StringToken b) { return a.m_id == b.m_id; }
    friend constexpr auto operator<=>(StringToken a, StringToken b) { return a.m_id <=> b.m_id; }

private:
    int32_t m_id = 0;
};

std::string operator+(const std::string& left, StringToken token);
std::string operator+(const char* left, StringToken token);

// Keyword tokens, entered into the table right after "" when it is created,
// so their ids are fixed and usable during start-up of other globals.
#define SCENE_KEYWORD_TOKENS(KW) \
    KW(True, "true") KW(X, "x") KW(Y, "y") KW(Z, "z") KW(Name, "name") KW(Type, "type") \
    KW(Format, "format") KW(Default, "default") KW(Sel, "sel") KW(Frozen, "frozen") \
    KW(Hidden, "hidden") KW(FrozenAndHidden, "frozen_and_hidden") KW(Shader, "shader") \
    KW(Group, "group") KW(Uv, "uv") KW(Color, "color") KW(Alpha, "alpha") \
    KW(ColorAlpha, "coloralpha") KW(Tint, "tint") KW(TintAlpha, "tintalpha") \
    KW(Bloom, "bloom") KW(Fadeout, "fadeout") KW(Texture, "texture") \
    KW(AlphaTexture, "alphatexture") KW(AlphaBlend, "alphablend") KW(Mul, "mul") \
    KW(Mul2, "mul2") KW(Xray, "xray") KW(BoneBind, "bonebind") KW(Error, "error") \
    KW(ColorRed, "color_red") KW(ColorGreen, "color_green") KW(ColorBlue, "color_blue") \
    KW(ClampU, "clamp_u") KW(ClampV, "clamp_v") KW(ClampW, "clamp_w") \
    KW(CropLeft, "crop_left") KW(CropRight, "crop_right") KW(CropTop, "crop_top") \
    KW(CropBottom, "crop_bottom") KW(OneSided, "one_sided") KW(TwoSided, "two_sided") \
    KW(Mirror, "mirror") KW(Filter, "filter") KW(MagFilter, "magfilter") \
    KW(MinFilter, "minfilter") KW(Mipmap, "mipmap") KW(Anisotropy, "anisotropy") \
    KW(MipBias, "mipbias") KW(PrivFilter, "_filter") KW(PrivMagFilter, "_magfilter") \
    KW(PrivMinFilter, "_minfilter") KW(PrivMipmap, "_mipmap") \
    KW(PrivAnisotropy, "_anisotropy") KW(None, "none") KW(Point, "point") \
    KW(Linear, "linear") KW(Anisotropic, "anisotropic") KW(FaceMe, "faceme") \
    KW(Align, "align") KW(PrivCubemap, "_cubemap") KW(PrivVolume, "_volume") \
    KW(PrivNormalmap, "_normalmap") KW(Normalmap, "normalmap") \
    KW(PackedDxt5, "packed_dxt5") KW(DerivedZ, "derived_z") KW(RenderState, "renderstate") \
    KW(Mappable, "mappable") KW(CustomTransform, "custom_transform") KW(Ppl, "ppl") \
    KW(VertexFog, "vertex_fog") KW(VertexPsize, "vertex_psize") \
    KW(VertexNormal, "vertex_normal") KW(PixelNormal, "pixel_normal") \
    KW(PixelDepth, "pixel_depth") KW(Tesselation, "tesselation") KW(Grid, "grid") \
    KW(Bezier, "bezier") KW(Npatch, "npatch") KW(Butterfly, "butterfly") \
    KW(Hardness, "hardness") KW(Animate, "animate") KW(FrameCount, "frame_count")

namespace KeywordId {
enum : int32_t {
    Empty = 0,
#define SCENE_KEYWORD_ENUM(name, text) name,
    SCENE_KEYWORD_TOKENS(SCENE_KEYWORD_ENUM)
#undef SCENE_KEYWORD_ENUM
    Count
};
}

inline constexpr StringToken tokEmpty = StringToken::fromId(KeywordId::Empty);
// A false flag is the empty token.
inline constexpr StringToken tokFalse = StringToken::fromId(KeywordId::Empty);
#define SCENE_KEYWORD_CONST(name, text) \
    inline constexpr StringToken tok##name = StringToken::fromId(KeywordId::name);
SCENE_KEYWORD_TOKENS(SCENE_KEYWORD_CONST)
#undef SCENE_KEYWORD_CONST
