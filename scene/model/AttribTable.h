/*
 * Keeps a small map from token id to value as a vector of pairs sorted by id, held behind a
 * unique_ptr that stays null while the table is empty. Lookups, sets and removes all use
 * lowerBound for a binary search. set allocates the vector on first use and remove frees it when
 * the last pair goes, so an empty table costs one pointer. Copying duplicates the vector, and
 * reads from a null table go through a shared static empty vector.
 */
#pragma once

#include "scene/base/StringToken.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <strings.h>
#include <utility>
#include <vector>

// Attributes keyed by token id, sorted by id (first-interning order). Most
// chunks have none, so an empty table is one null pointer.
template <class V>
class AttribTable {
public:
    using Pair = std::pair<int32_t, V>;

    AttribTable() = default;
    // The copy goes through operator=, which builds a fresh vector, so two tables never share
    // storage; an empty source leaves the copy null.
    AttribTable(const AttribTable& other) { *this = other; }
    AttribTable(AttribTable&&) noexcept = default;
    AttribTable& operator=(const AttribTable& other) {
        if (this != &other)
            m_pairs = other.empty() ? nullptr : std::make_unique<std::vector<Pair>>(*other.m_pairs);
        return *this;
    }
    AttribTable& operator=(AttribTable&&) noexcept = default;

    // The returned pointer points into the vector and stays valid only until the next set or
    // remove; fallback is returned when the key is absent or the table is null.
    const V* find(int32_t key, const V* fallback) const {
        if (!m_pairs)
            return fallback;
        const auto it = lowerBound(key);
        return it != m_pairs->end() && it->first == key ? &it->second : fallback;
    }

    V get(int32_t key) const {
        // The default is value-initialized, so a missing key reads as 0 in both the int32_t and
        // the float tables.
        static const V absent{};
        return *find(key, &absent);
    }
    V get(StringToken key) const { return get(key.id()); }

    void set(int32_t key, V value) {
        if (!m_pairs)
            m_pairs = std::make_unique<std::vector<Pair>>();
        // lower_bound keeps the ids in order: with ids {2, 5}, setting 4 inserts it before 5 to
        // give {2, 4, 5}, while setting 5 again only overwrites its value.
        const auto it = lowerBound(key);
        if (it != m_pairs->end() && it->first == key) {
            it->second = value;
            return;
        }
        m_pairs->insert(it, Pair(key, value));
    }

    void remove(int32_t key) {
        if (!m_pairs)
            return;
        const auto it = lowerBound(key);
        if (it != m_pairs->end() && it->first == key)
            m_pairs->erase(it);
        // Dropping the vector when the last pair is removed keeps the rule that an empty table
        // holds no allocation.
        if (m_pairs->empty())
            m_pairs.reset();
    }

    // Copy sorted by name text, case-insensitively (for listings).
    std::vector<Pair> sortedByName() const {
        std::vector<Pair> sorted = pairs();
        // stable_sort keeps names that differ only in case in their id order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Pair& a, const Pair& b) {
            return strcasecmp(StringToken::textOf(a.first).c_str(), StringToken::textOf(b.first).c_str()) < 0;
        });
        return sorted;
    }

    bool empty() const { return !m_pairs || m_pairs->empty(); }
    size_t size() const { return m_pairs ? m_pairs->size() : 0; }
    void clear() { m_pairs.reset(); }
    // A null table hands out the shared empty vector, so begin and end stay valid for iteration.
    const std::vector<Pair>& pairs() const { return m_pairs ? *m_pairs : noPairs(); }
    auto begin() const { return pairs().begin(); }
    auto end() const { return pairs().end(); }

    // Only contents are compared, so a null table equals one that holds an empty vector.
    friend bool operator==(const AttribTable& a, const AttribTable& b) { return a.pairs() == b.pairs(); }

private:
    static const std::vector<Pair>& noPairs() {
        // The vector is allocated once and never destroyed, so it stays usable during static
        // destruction.
        static const std::vector<Pair>* const none = new std::vector<Pair>;
        return *none;
    }
    // Both overloads assume m_pairs is non-null; every caller either checks it or allocates it
    // first.
    typename std::vector<Pair>::const_iterator lowerBound(int32_t key) const {
        return std::lower_bound(m_pairs->cbegin(), m_pairs->cend(), key,
                                [](const Pair& pair, int32_t wanted) { return pair.first < wanted; });
    }
    typename std::vector<Pair>::iterator lowerBound(int32_t key) {
        return std::lower_bound(m_pairs->begin(), m_pairs->end(), key,
                                [](const Pair& pair, int32_t wanted) { return pair.first < wanted; });
    }

    std::unique_ptr<std::vector<Pair>> m_pairs;
};

using StringAttribTable = AttribTable<int32_t>;
using NumberAttribTable = AttribTable<float>;
