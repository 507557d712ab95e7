#pragma once

#include "scene/model/AttribTable.h"

#include <cstdint>

// One shared copy of a string-attribute table; equal contents are one record.
struct TokenSet {
    StringAttribTable table;
    int32_t refCount = 0;
};

// Counted handle on a TokenSet; the last handle erases the record.
class TokenSetRef {
public:
    TokenSetRef();  // the set of the empty table
    TokenSetRef(const TokenSetRef& other);
    TokenSetRef& operator=(const TokenSetRef& other);
    ~TokenSetRef();

    // The set equal to `base` with name set to value (value 0 removes it).
    static TokenSetRef withChange(const StringAttribTable& base, int32_t name, int32_t value);
    static TokenSetRef fromTable(const StringAttribTable& table);

    const TokenSet* get() const { return m_set; }
    const StringAttribTable& table() const { return m_set->table; }
    friend bool operator==(const TokenSetRef& a, const TokenSetRef& b) { return a.m_set == b.m_set; }

    // Number of distinct sets alive (for tests and statistics).
    static int32_t liveSets();

private:
    explicit TokenSetRef(TokenSet* set);
    static void release(TokenSet* set);

    TokenSet* m_set;
};

class MatChunk;

// Materials and layers a face wears, shared like TokenSet.
struct FaceLayoutEntry {
    MatChunk* material = nullptr;
    int32_t layerGroup = 0;
    int32_t layerIndex = 0;
};

struct FaceLayout {
    static constexpr int maxEntries = 24;
    FaceLayoutEntry entries[maxEntries];
    int32_t count = 0;
    int32_t refCount = 0;
};

class FaceLayoutRef {
public:
    FaceLayoutRef();  // the empty layout
    FaceLayoutRef(const FaceLayoutRef& other);
    FaceLayoutRef& operator=(const FaceLayoutRef& other);
    ~FaceLayoutRef();

    static FaceLayoutRef find(const FaceLayout& content);

    const FaceLayout* get() const { return m_layout; }
    friend bool operator==(const FaceLayoutRef& a, const FaceLayoutRef& b) { return a.m_layout == b.m_layout; }

private:
    explicit FaceLayoutRef(FaceLayout* layout);
    static void release(FaceLayout* layout);

    FaceLayout* m_layout;
};
