#pragma once

#include "scene/base/RefCount.h"
#include "scene/base/StringToken.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class RootChunk;
class LumParameter;

// The value types, so that conversions which try a value against several
// types test one tag instead of the dynamic class each time.
enum class ValueKind { Integer, Boolean, Float, Text, Lum, List, Other };

// A script value. Conversions between the value types all go through
// assign; type tests use the kind (or, for other classes, the dynamic class).
class Variable {
public:
    Variable() = default;
    Variable(const Variable&) = default;
    Variable& operator=(const Variable&) = default;
    virtual ~Variable() = default;

    // Converts source into this value's type; false (value unchanged, a list
    // left empty) when the conversion is refused. A null source is refused.
    virtual bool assign(const Variable* source) = 0;
    virtual std::string toString() const = 0;
    virtual std::string typeName() const = 0;
    virtual std::unique_ptr<Variable> clone() const = 0;
    virtual ValueKind kind() const { return ValueKind::Other; }

    bool assign(const Variable& source) { return assign(&source); }

    StringToken label;
};

// The conversions and texts behind the scalar value types.
namespace VariableConversion {
bool assign(int& value, const Variable* source);
bool assign(bool& value, const Variable* source);
bool assign(float& value, const Variable* source);
bool assign(std::string& value, const Variable* source);
std::string text(int value);
std::string text(bool value);
std::string text(float value);
inline std::string text(const std::string& value) { return value; }
inline const char* typeName(const int*) { return "integer"; }
inline const char* typeName(const bool*) { return "boolean"; }
inline const char* typeName(const float*) { return "float"; }
inline const char* typeName(const std::string*) { return "string"; }
constexpr ValueKind kindOf(const int*) { return ValueKind::Integer; }
constexpr ValueKind kindOf(const bool*) { return ValueKind::Boolean; }
constexpr ValueKind kindOf(const float*) { return ValueKind::Float; }
constexpr ValueKind kindOf(const std::string*) { return ValueKind::Text; }
}  // namespace VariableConversion

template <class T>
class TypedVariable : public Variable {
public:
    TypedVariable() = default;
    TypedVariable(const T& initial) : value(initial) {}

    bool assign(const Variable* source) override {
        return source != this ? VariableConversion::assign(value, source) : source != nullptr;
    }
    using Variable::assign;
    std::string toString() const override { return VariableConversion::text(value); }
    std::string typeName() const override {
        return VariableConversion::typeName(static_cast<const T*>(nullptr));
    }
    std::unique_ptr<Variable> clone() const override {
        return std::make_unique<TypedVariable>(*this);
    }
    ValueKind kind() const final { return VariableConversion::kindOf(static_cast<const T*>(nullptr)); }

    const T& get() const { return value; }

    T value{};
};

using intVariable = TypedVariable<int>;
using boolVariable = TypedVariable<bool>;
using floatVariable = TypedVariable<float>;

class stringVariable : public TypedVariable<std::string> {
public:
    stringVariable() = default;
    stringVariable(const std::string& text) : TypedVariable(text) {}
    stringVariable(const char* text) : TypedVariable(std::string(text ? text : "")) {}

    std::unique_ptr<Variable> clone() const override;
};

// Shares the tree: copies take a reference on the root chunk.
template <>
class TypedVariable<RefCount<RootChunk>> : public Variable {
public:
    TypedVariable();
    TypedVariable(RootChunk* root);
    TypedVariable(const RefCount<RootChunk>& root);
    TypedVariable(const TypedVariable& other);
    TypedVariable& operator=(const TypedVariable& other);
    ~TypedVariable() override;

    bool assign(const Variable* source) override;
    using Variable::assign;
    std::string toString() const override;
    std::string typeName() const override;
    std::unique_ptr<Variable> clone() const override;
    ValueKind kind() const final { return ValueKind::Lum; }

    RefCount<RootChunk> get() const;
    RootChunk* root() const;

private:
    RootChunk* m_root = nullptr;  // holds one reference
};

class lumVariable : public TypedVariable<RefCount<RootChunk>> {
public:
    lumVariable() = default;
    lumVariable(RootChunk* root) : TypedVariable(root) {}
    lumVariable(const RefCount<RootChunk>& root) : TypedVariable(root) {}

    std::unique_ptr<Variable> clone() const override;
};

class ListVariable : public Variable {
public:
    virtual int size() const = 0;
    virtual void clear() = 0;
    virtual Variable* at(int index) = 0;
    virtual const Variable* at(int index) const = 0;
    // Converts source to the element type and appends it with its label.
    virtual bool append(const Variable* source) = 0;

    bool assign(const Variable* source) override;
    using Variable::assign;
    std::string toString() const override;
    ValueKind kind() const final { return ValueKind::List; }

    // The first element carrying the label, or null.
    const Variable* find(StringToken label) const;
    int getInt(StringToken label, int fallback) const;
    bool getBool(StringToken label, bool fallback) const;
    float getFloat(StringToken label, float fallback) const;
    std::string getString(StringToken label, const std::string& fallback) const;

    // Builds an attribute descriptor from kind words and labelled settings.
    std::unique_ptr<LumParameter> makeLumParameter(StringToken name, const std::string& label) const;

private:
    bool assignFromText(const std::string& text);
};

inline const char* listTypeName(const TypedVariable<int>*) { return "list of integers"; }
inline const char* listTypeName(const TypedVariable<bool>*) { return "list of booleans"; }
inline const char* listTypeName(const TypedVariable<float>*) { return "list of floats"; }
inline const char* listTypeName(const stringVariable*) { return "list of strings"; }
inline const char* listTypeName(const lumVariable*) { return "list of LUM files"; }

template <class T>
class TypedListVariable : public ListVariable {
public:
    TypedListVariable() = default;

    int size() const override { return static_cast<int>(items.size()); }
    void clear() override { items.clear(); }
    Variable* at(int index) override { return &items[index]; }
    const Variable* at(int index) const override { return &items[index]; }
    bool append(const Variable* source) override {
        if (!source)
            return false;
        T element;
        if (!element.assign(source))
            return false;
        element.label = source->label;
        items.push_back(std::move(element));
        return true;
    }
    using ListVariable::assign;
    std::string typeName() const override { return listTypeName(static_cast<const T*>(nullptr)); }
    std::unique_ptr<Variable> clone() const override {
        return std::make_unique<TypedListVariable>(*this);
    }

    void appendString(const std::string& text)
        requires std::is_same_v<T, stringVariable>
    {
        items.emplace_back(text);
    }
    void appendInt(int number)
        requires std::is_same_v<T, TypedVariable<int>>
    {
        items.emplace_back(number);
    }

    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    std::vector<T> items;
};

using intListVariable = TypedListVariable<TypedVariable<int>>;
using boolListVariable = TypedListVariable<TypedVariable<bool>>;
using floatListVariable = TypedListVariable<TypedVariable<float>>;
using stringListVariable = TypedListVariable<stringVariable>;
using lumListVariable = TypedListVariable<lumVariable>;


// Text conversions shared by the value types and the interpreter's switches.
// A boolean word: true/false, yes/no, on/off, y/n, 1/0 (any case).
bool parseBooleanWord(const std::string& text, bool& result);
// A whole, non-empty C integer with automatic base, saturated to 32 bits.
bool parseInteger(const std::string& text, int& result);
// A whole, non-empty C double.
bool parseFloat(const std::string& text, float& result);
// printf "%#f".
std::string formatFloat(float value);
