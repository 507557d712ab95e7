#pragma once

#include "scene/base/StringToken.h"

#include <string>
#include <utility>
#include <vector>

class Chunk;
class LumParameter;
class QWidget;

// The values an editor produces. An empty string removes a string attribute and a
// number 0 removes a number attribute.
struct ParamValues {
    std::vector<std::pair<StringToken, std::string>> strings;
    std::vector<std::pair<StringToken, float>> numbers;
};

// Mixed into each parameter widget (after its Qt base): shows the value of one
// parameter for one or several objects and reports edits; never writes the objects.
class ParamWidget {
public:
    ParamWidget(QWidget* owner, const Chunk* object, LumParameter* parameter)
        : m_owner(owner), m_object(object), m_parameter(parameter) {}
    ParamWidget(const ParamWidget&) = delete;
    ParamWidget& operator=(const ParamWidget&) = delete;
    virtual ~ParamWidget() = default;

    // Shows the value on the object; with merge a value that differs from the one
    // shown is shown as mixed.
    virtual void load(const Chunk* object, bool merge) = 0;
    virtual ParamValues values() const = 0;
    virtual LumParameter* parameter() const { return m_parameter; }

    QWidget* owner() const { return m_owner; }
    const Chunk* object() const { return m_object; }

protected:
    QWidget* m_owner;
    const Chunk* m_object;
    LumParameter* m_parameter;
};

// The text that marks values that differ between the objects shown.
inline constexpr const char* mixedValueText = "---";
