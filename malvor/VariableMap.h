#pragma once

#include "malvor/Variable.h"

#include <map>
#include <memory>
#include <string>

class MessageOutput;
class RootChunk;

// The variables of one interpreter, keyed by name token. An entry may hold
// no value: it is then read exactly like an absent variable.
class VariableMap {
public:
    // The stored value (owned by the map) or null.
    Variable* get(StringToken name) const;
    // A copy of the stored value owned by the caller, or null.
    std::unique_ptr<Variable> getClone(StringToken name) const;

    void set(StringToken name, std::unique_ptr<Variable> value);
    void setString(StringToken name, const std::string& text);
    void setFloat(StringToken name, float number);
    void setChunk(StringToken name, RootChunk* root);

    bool getBool(StringToken name, bool fallback) const;
    std::string getString(StringToken name, const std::string& fallback) const;
    float getFloat(StringToken name, float fallback) const;

    // Converts the stored value into destination; false when absent or refused.
    bool fetch(Variable& destination, StringToken name) const;

    void clear();
    // "    %s = %s" per set variable, names ordered without regard to case.
    void print(MessageOutput& output) const;
    // Variables from environment entries named MALVOR_NAME or MALVORNAME.
    void importEnvironment();

    bool contains(StringToken name) const { return m_entries.count(name.id()) != 0; }
    int entryCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::map<int32_t, std::unique_ptr<Variable>> m_entries;
};
