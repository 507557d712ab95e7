/*
 * Keeps one interpreter's variables in a map from name-token id to an owned value. The typed
 * getters seed a temporary of the wanted type with the fallback and let fetch convert the stored
 * value into it through assign, so an absent, null or refused entry leaves the fallback. print
 * lists the set variables sorted without regard to case, and importEnvironment loads prefixed
 * environment entries as strings.
 */
#include "malvor/VariableMap.h"

#include "scene/base/MessageOutput.h"

#include <algorithm>
#include <strings.h>
#include <vector>

extern char** environ;

Variable* VariableMap::get(StringToken name) const {
    const auto entry = m_entries.find(name.id());
    return entry == m_entries.end() ? nullptr : entry->second.get();
}

std::unique_ptr<Variable> VariableMap::getClone(StringToken name) const {
    const Variable* const value = get(name);
    return value ? value->clone() : nullptr;
}

// Replacing an entry destroys its previous value; a null value is stored as given and then reads
// like an absent variable.
void VariableMap::set(StringToken name, std::unique_ptr<Variable> value) {
    m_entries[name.id()] = std::move(value);
}

void VariableMap::setString(StringToken name, const std::string& text) {
    set(name, std::make_unique<stringVariable>(text));
}

void VariableMap::setFloat(StringToken name, float number) {
    set(name, std::make_unique<TypedVariable<float>>(number));
}

void VariableMap::setChunk(StringToken name, RootChunk* root) {
    set(name, std::make_unique<lumVariable>(root));
}

bool VariableMap::getBool(StringToken name, bool fallback) const {
    TypedVariable<bool> result(fallback);
    fetch(result, name);
    return result.value;
}

std::string VariableMap::getString(StringToken name, const std::string& fallback) const {
    stringVariable result(fallback);
    fetch(result, name);
    return result.value;
}

float VariableMap::getFloat(StringToken name, float fallback) const {
    TypedVariable<float> result(fallback);
    fetch(result, name);
    return result.value;
}

bool VariableMap::fetch(Variable& destination, StringToken name) const {
    const Variable* const value = get(name);
    // Short-circuits, so destination is not touched when the name is absent or holds no value.
    return value && destination.assign(value);
}

void VariableMap::clear() {
    m_entries.clear();
}

void VariableMap::print(MessageOutput& output) const {
    std::vector<std::pair<const std::string*, const Variable*>> listed;
    for (const auto& [id, value] : m_entries)
        if (value)
            listed.emplace_back(&StringToken::textOf(id), value.get());
    // Stable, so names equal apart from case keep the map's id order.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return strcasecmp(a.first->c_str(), b.first->c_str()) < 0;
    });
    for (const auto& [name, value] : listed)
        output.printVerbose("    %s = %s", name->c_str(), value->toString().c_str());
}

void VariableMap::importEnvironment() {
    // MALVOR_ is tried first so MALVOR_DEPTH yields DEPTH rather than _DEPTH; the break keeps the
    // second prefix from also matching.
    static const char* const prefixes[] = {"MALVOR_", "MALVOR"};
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = text.substr(0, equals);
        for (const char* prefix : prefixes) {
            const size_t length = std::char_traits<char>::length(prefix);
            // The prefix matches without regard to case, but the rest of the name keeps its own
            // case, so malvor_Depth=3 sets Depth to the text 3.
            if (name.size() < length || strncasecmp(name.c_str(), prefix, length) != 0)
                continue;
            // The value is everything after the first '=', so it may itself contain '='.
            setString(StringToken(name.substr(length)), text.substr(equals + 1));
            break;
        }
    }
}
