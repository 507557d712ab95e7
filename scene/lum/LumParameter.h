/*
 * Declares descriptors for editable chunk attributes, none of which stores a value. The base class
 * carries a name, group and label. Each subclass reports its grid shape, turns its attribute into
 * floats from the string and number attribute tables, names the keys it reads, and describes
 * itself. TypedViewParameter stacks a cached value on any descriptor that has a Value type and
 * valueOf, and refreshes it from one of two chunks each time updateView runs. LayerGroupInfo is a
 * plain record of a layer group.
 */
#pragma once

#include "scene/model/AttribTable.h"
#include "scene/base/StringToken.h"

#include <map>
#include <string>
#include <vector>

// Forward declaration only: this header passes Chunk pointers and never needs the full type.
class Chunk;

// Describes one editable attribute of a chunk; holds no value.
class LumParameter {
public:
    LumParameter(StringToken name, StringToken group, std::string label);
    virtual ~LumParameter() = default;

    // A descriptor is one cell by default; ColorLumParameter widens it to three columns, and
    // ArrayLumParameter takes both dimensions from its own fields.
    virtual int rows() const { return 1; }
    virtual int columns() const { return 1; }
    virtual void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const = 0;
    virtual void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const = 0;
    virtual std::string describe() const = 0;
    // Not pure: TypedViewParameter overrides it to refresh its cached value from whichever chunk
    // its mode selects.
    virtual void updateView(const Chunk* first, const Chunk* second);

    StringToken name;
    StringToken group;
    std::string label;
};

// The label an editor shows: the label after its prefix, or the prettified name.
std::string displayName(const LumParameter& parameter);

class NumLumParameter : public LumParameter {
public:
    using Value = float;
    NumLumParameter(StringToken name, float min, float max, int digits, bool pow2, StringToken group, std::string label);
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;
    // TypedViewParameter calls this with a null chunk to build its first cached value, so the
    // version it names must accept null.
    virtual float valueOf(const Chunk* chunk) const;

    float min;
    float max;
    int digits;
    bool pow2;
};

class EnumLumParameter : public LumParameter {
public:
    using Value = StringToken;
    // choices: texts ended by a null entry, or null for none.
    EnumLumParameter(StringToken name, const char* const* choices, StringToken group, std::string label);
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;
    virtual StringToken valueOf(const Chunk* chunk) const;

    std::vector<StringToken> choices;
};

class BoolLumParameter : public LumParameter {
public:
    using Value = bool;
    BoolLumParameter(StringToken name, StringToken group, std::string label);
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;
    virtual bool valueOf(const Chunk* chunk) const;
};

// Value type of ColorLumParameter; a default one has all three channels at zero.
struct LumColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

class ColorLumParameter : public LumParameter {
public:
    using Value = LumColor;
    ColorLumParameter(StringToken name, float min, float max, StringToken group, std::string label);
    // Three columns, one per channel of LumColor, on the single row from the base.
    int columns() const override { return 3; }
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;
    virtual LumColor valueOf(const Chunk* chunk) const;

    float min;
    float max;
    StringToken redToken;
    StringToken greenToken;
    StringToken blueToken;
};

class StringLumParameter : public LumParameter {
public:
    using Value = StringToken;
    StringLumParameter(StringToken name, StringToken group, std::string label);
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;
    virtual StringToken valueOf(const Chunk* chunk) const;

    // Key -> value: the field offers the keys and stores the chosen value.
    std::map<std::string, std::string> knownValues;
};

// Reuses StringLumParameter's reading, key collection and valueOf, and changes only how it
// describes itself.
class FilenameLumParameter : public StringLumParameter {
public:
    // extensions: texts without dots ended by a null entry, or null for the image formats.
    FilenameLumParameter(StringToken name, const char* const* extensions, StringToken group, std::string label);
    std::string describe() const override;

    std::vector<std::string> extensions;
};

class ArrayLumParameter : public LumParameter {
public:
    ArrayLumParameter(StringToken name, int arraySize, int elements, const float* min, const float* max,
                      const int* digits, const char* const* elementNames, StringToken group, std::string label);
    // The row count comes from m_rows, which is private so that only rows() exposes it; the column
    // count is the public elements field.
    int rows() const override { return m_rows; }
    int columns() const override { return elements; }
    void readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable* numbers) const override;
    void collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>& numberKeys) const override;
    std::string describe() const override;

    bool isArray;
    int elements;
    std::vector<float> minimums;
    std::vector<float> maximums;
    std::vector<int> digitsPerElement;
    std::vector<std::vector<StringToken>> elementTokens;

private:
    int m_rows;
};

// A view setting: viewMode 0 reads the first chunk given to updateView,
// any other the second; the framework makes no command for viewMode 2.
struct ViewParameter {
    int viewMode = 0;
    std::string icon;
    std::string shortcut;
};

// P must supply a Value type and a valueOf that takes a chunk pointer. The constructor copies the
// descriptor into the P base and then fills cachedValue from P::valueOf(nullptr); cachedValue is a
// member, so it is set only after both bases exist. Because the call is qualified, it runs P's own
// version without virtual dispatch, both here and in updateView.
template <class P>
class TypedViewParameter : public P, public ViewParameter {
public:
    TypedViewParameter(const P& descriptor, int mode, std::string iconName, std::string shortcutText)
        : P(descriptor), ViewParameter{mode, std::move(iconName), std::move(shortcutText)},
          cachedValue(P::valueOf(nullptr)) {}

    void updateView(const Chunk* first, const Chunk* second) override {
        // Each call replaces the cached value; a null chunk goes straight to valueOf, as it does
        // in the constructor.
        cachedValue = P::valueOf(viewMode != 0 ? second : first);
    }

    // The last value read, typed by the descriptor: float, StringToken, bool or LumColor for the
    // classes declared here.
    typename P::Value cachedValue;
};

// Description of a layer group, registered by number.
struct LayerGroupInfo {
    LayerGroupInfo() = default;
    // Takes both strings by value and moves them into the fields, so a temporary costs no extra
    // copy.
    LayerGroupInfo(std::string name, int layerCount, int reserved, std::string shortcut)
        : name(std::move(name)), layerCount(layerCount), reserved(reserved), shortcut(std::move(shortcut)) {}

    std::string name;
    int layerCount = 0;
    int reserved = 0;
    std::string shortcut;
};
