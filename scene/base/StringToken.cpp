#include "scene/base/StringToken.h"

#include <cassert>
#include <deque>
#include <unordered_map>

namespace {

struct TokenTable {
    // Texts live in a deque so references stay valid while it grows;
    // the map keys view those same texts. Interning runs for every
    // command call, so the lookup is hashed.
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, int32_t> ids;

    TokenTable() {
        add("");
#define SCENE_KEYWORD_ADD(name, text) add(text);
        SCENE_KEYWORD_TOKENS(SCENE_KEYWORD_ADD)
#undef SCENE_KEYWORD_ADD
        assert(count() == KeywordId::Count);
    }

    int32_t count() const { return static_cast<int32_t>(texts.size()); }

    int32_t add(std::string_view text) {
        const auto found = ids.find(text);
        if (found != ids.end())
            return found->second;
        const int32_t id = count();
        const std::string& stored = texts.emplace_back(text);
        ids.emplace(stored, id);
        return id;
    }
};

TokenTable& table() {
    static TokenTable* const instance = new TokenTable;  // never destroyed
    return *instance;
}

}  // namespace

StringToken::StringToken(const char* text) : m_id(intern(text ? text : "")) {}
StringToken::StringToken(std::string_view text) : m_id(intern(text)) {}
StringToken::StringToken(const std::string& text) : m_id(intern(text)) {}

int32_t StringToken::intern(std::string_view text) { return table().add(text); }

int32_t StringToken::count() { return table().count(); }

const std::string& StringToken::textOf(int32_t id) { return table().texts[static_cast<size_t>(id)]; }

std::string operator+(const std::string& left, StringToken token) { return left + token.text(); }

std::string operator+(const char* left, StringToken token) { return std::string(left ? left : "") + token.text(); }
