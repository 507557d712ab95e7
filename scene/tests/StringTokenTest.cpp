/*
 * Checks the global string interning table. Empty text is id 0, and the built-in keywords take
 * dense ids in the order of keywordTexts. New texts are appended at count(), and equal texts share
 * one id. The text a token refers to keeps its address while the table grows.
 */
#include "scene/base/StringToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Must follow the keyword order of StringToken exactly; the second "" is a repeat that interns
// back to 0, so the list holds one entry more than KeywordId::Count.
const std::vector<std::string> keywordTexts = {
    "", "true", "", "x", "y", "z", "name", "type", "format", "default", "sel", "frozen", "hidden",
    "frozen_and_hidden", "shader", "group", "uv", "color", "alpha", "coloralpha", "tint",
    "tintalpha", "bloom", "fadeout", "texture", "alphatexture", "alphablend", "mul", "mul2",
    "xray", "bonebind", "error", "color_red", "color_green", "color_blue", "clamp_u", "clamp_v",
    "clamp_w", "crop_left", "crop_right", "crop_top", "crop_bottom", "one_sided", "two_sided",
    "mirror", "filter", "magfilter", "minfilter", "mipmap", "anisotropy", "mipbias", "_filter",
    "_magfilter", "_minfilter", "_mipmap", "_anisotropy", "none", "point", "linear",
    "anisotropic", "faceme", "align", "_cubemap", "_volume", "_normalmap", "normalmap",
    "packed_dxt5", "derived_z", "renderstate", "mappable", "custom_transform", "ppl",
    "vertex_fog", "vertex_psize", "vertex_normal", "pixel_normal", "pixel_depth", "tesselation",
    "grid", "bezier", "npatch", "butterfly", "hardness", "animate", "frame_count"};

TEST(SceneStringToken, EmptyTextIsIdZeroAndKeywordsAreDenseInOrder) {
    EXPECT_EQ(StringToken::intern(""), 0);
    // Dense ids in first-interning order; the repeated "" maps back to 0.
    int32_t next = 0;
    for (const std::string& text : keywordTexts) {
        const int32_t id = StringToken::intern(text);
        // The first "" takes id 0 in the normal way while next is 0; only a later empty text is
        // the repeat, e.g. the third entry returns 0 while next is already 2.
        if (text.empty() && next > 0) {
            EXPECT_EQ(id, 0);
            continue;
        }
        EXPECT_EQ(id, next) << text;
        EXPECT_EQ(StringToken::textOf(id), text);
        ++next;
    }
    EXPECT_EQ(next, KeywordId::Count);
    EXPECT_GE(StringToken::count(), next);
    EXPECT_EQ(tokTrue.text(), "true");
    // There is no separate keyword for false: tokFalse is the empty token, id 0.
    EXPECT_EQ(tokFalse, tokEmpty);
    EXPECT_EQ(tokFrameCount.text(), "frame_count");
    EXPECT_EQ(tokPrivCubemap.text(), "_cubemap");
}

TEST(SceneStringToken, InterningIsExactAndDense) {
    const StringToken lower("name");
    const StringToken upper("Name");
    EXPECT_EQ(lower, tokName);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(StringToken(std::string("Name")), upper);

    const int32_t before = StringToken::count();
    // A text not yet in the table gets the next free id, which equals the count before it was
    // added.
    const StringToken fresh("a text nobody interned before");
    EXPECT_EQ(fresh.id(), before);
    EXPECT_EQ(StringToken::count(), before + 1);
    EXPECT_EQ(StringToken("a text nobody interned before"), fresh);
    EXPECT_EQ(StringToken::count(), before + 1);
    // Comparison follows ids, not text: "name" was interned with the keywords, so its id is below
    // any fresh one.
    EXPECT_LT(lower, fresh);  // order is by id
}

TEST(SceneStringToken, TextStaysValidWhileTableGrows) {
    const StringToken token("stable text");
    const std::string& text = token.text();
    const char* const bytes = text.c_str();
    // 5000 new texts force the table to grow; the reference and c_str pointer taken before must
    // stay unchanged, so entries are never moved on growth.
    for (int i = 0; i < 5000; ++i)
        StringToken("grow " + std::to_string(i));
    EXPECT_EQ(&token.text(), &text);
    EXPECT_EQ(text.c_str(), bytes);
    EXPECT_EQ(text, "stable text");
}

TEST(SceneStringToken, ConcatenationAppendsTokenText) {
    EXPECT_EQ(std::string("color") + StringToken("_red"), "color_red");
    EXPECT_EQ("base" + tokColor, "basecolor");
    EXPECT_EQ(std::string() + tokEmpty, "");
    EXPECT_EQ("" + tokEmpty, "");
}

}  // namespace
