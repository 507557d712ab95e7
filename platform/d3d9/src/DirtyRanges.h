// The byte ranges of a buffer's memory copy that its OpenGL buffer lacks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d9gl {

class DirtyRanges {
public:
    struct Range {
        uint64_t begin;
        uint64_t end;
    };

    bool empty() const { return ranges_.empty(); }
    const std::vector<Range>& ranges() const { return ranges_; }

    void clear() { ranges_.clear(); }

    void add(uint64_t begin, uint64_t end)
    {
        if (begin >= end) {
            return;
        }
        // Ranges that overlap or touch the new one merge with it.
        const auto first = std::lower_bound(ranges_.begin(), ranges_.end(), begin,
                                            [](const Range& r, uint64_t at) { return r.end < at; });
        auto last = first;
        while (last != ranges_.end() && last->begin <= end) {
            ++last;
        }
        Range merged{begin, end};
        if (first != last) {
            merged.begin = std::min(begin, first->begin);
            merged.end = std::max(end, (last - 1)->end);
        }
        const auto at = ranges_.erase(first, last);
        ranges_.insert(at, merged);
        // Scattered writes: one covering range costs a larger upload, never a
        // wrong one, and keeps every step short.
        if (ranges_.size() > kMaxRanges) {
            const Range hull{ranges_.front().begin, ranges_.back().end};
            ranges_.assign(1, hull);
        }
    }

    // Calls upload(begin, end) for each dirty part of [begin, end) and marks
    // those parts clean.
    template <typename Upload>
    void take(uint64_t begin, uint64_t end, Upload&& upload)
    {
        if (begin >= end) {
            return;
        }
        const auto first = std::upper_bound(ranges_.begin(), ranges_.end(), begin,
                                            [](uint64_t at, const Range& r) { return at < r.end; });
        auto last = first;
        while (last != ranges_.end() && last->begin < end) {
            upload(std::max(begin, last->begin), std::min(end, last->end));
            ++last;
        }
        if (first == last) {
            return;
        }
        const Range left{first->begin, begin};
        const Range right{end, (last - 1)->end};
        auto at = ranges_.erase(first, last);
        if (right.begin < right.end) {
            at = ranges_.insert(at, right);
        }
        if (left.begin < left.end) {
            ranges_.insert(at, left);
        }
    }

private:
    static constexpr size_t kMaxRanges = 32;
    std::vector<Range> ranges_; // sorted, apart from each other
};

} // namespace d3d9gl
