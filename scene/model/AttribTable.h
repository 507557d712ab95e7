#pragma once

#include "scene/base/StringToken.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>
#include <utility>
#include <vector>

// Attributes keyed by token id, sorted by id (first-interning order).
template <class V>
class AttribTable {
public:
    using Pair = std::pair<int32_t, V>;

    const V* find(int32_t key, const V* fallback) const {
        const auto it = lowerBound(key);
        return it != m_pairs.end() && it->first == key ? &it->second : fallback;
    }

    V get(int32_t key) const {
        static const V absent{};
        return *find(key, &absent);
    }
    V get(StringToken key) const { return get(key.id()); }

    void set(int32_t key, V value) {
        const auto it = lowerBound(key);
        if (it != m_pairs.end() && it->first == key) {
            it->second = value;
            return;
        }
        m_pairs.insert(it, Pair(key, value));
    }

    void remove(int32_t key) {
        const auto it = lowerBound(key);
        if (it != m_pairs.end() && it->first == key)
            m_pairs.erase(it);
    }

    // Copy sorted by name text, case-insensitively (for listings).
    std::vector<Pair> sortedByName() const {
        std::vector<Pair> sorted = m_pairs;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Pair& a, const Pair& b) {
            return strcasecmp(StringToken::textOf(a.first).c_str(), StringToken::textOf(b.first).c_str()) < 0;
        });
        return sorted;
    }

    bool empty() const { return m_pairs.empty(); }
    size_t size() const { return m_pairs.size(); }
    void clear() { m_pairs.clear(); }
    const std::vector<Pair>& pairs() const { return m_pairs; }
    auto begin() const { return m_pairs.begin(); }
    auto end() const { return m_pairs.end(); }

    friend bool operator==(const AttribTable& a, const AttribTable& b) { return a.m_pairs == b.m_pairs; }

private:
    typename std::vector<Pair>::const_iterator lowerBound(int32_t key) const {
        return std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                [](const Pair& pair, int32_t wanted) { return pair.first < wanted; });
    }
    typename std::vector<Pair>::iterator lowerBound(int32_t key) {
        return std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                [](const Pair& pair, int32_t wanted) { return pair.first < wanted; });
    }

    std::vector<Pair> m_pairs;
};

using StringAttribTable = AttribTable<int32_t>;
using NumberAttribTable = AttribTable<float>;
