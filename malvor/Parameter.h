#pragma once

#include "malvor/Variable.h"

#include <string>

// A command's parameter declaration; the argument slot is the derived value.
class Parameter {
public:
    virtual StringToken name() const = 0;
    virtual const std::string& description() const = 0;
    // The bound value (the design calls it value(), which would hide the
    // value field of the typed part).
    virtual Variable* variable() = 0;
    virtual const Variable* defaultValue() const = 0;

protected:
    Parameter() = default;
    Parameter(const Parameter&) = default;
    Parameter& operator=(const Parameter&) = default;
    ~Parameter() = default;
};

// Declaration and argument slot in one: the T base holds the bound value.
template <class T>
class TypedParameter : public Parameter, public T {
public:
    TypedParameter(const char* name, const char* description)
        : m_name(name), m_description(description ? description : "") {}

    TypedParameter(const char* name, const char* description, const T& fallback)
        : T(fallback), m_name(name), m_description(description ? description : ""),
          m_default(fallback), m_hasDefault(true) {}

    TypedParameter(const std::string& name, const std::string& description, const T& fallback)
        : T(fallback), m_name(name), m_description(description), m_default(fallback),
          m_hasDefault(true) {}

    TypedParameter(const TypedParameter&) = default;

    StringToken name() const override { return m_name; }
    const std::string& description() const override { return m_description; }
    Variable* variable() override { return this; }
    const Variable* defaultValue() const override { return m_hasDefault ? &m_default : nullptr; }

private:
    StringToken m_name;
    std::string m_description;
    T m_default;
    bool m_hasDefault = false;
};
