// The changed-bytes set of a buffer against a plain byte map.
#include "DirtyRanges.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using d3d9gl::DirtyRanges;

std::vector<bool> bytesOf(const DirtyRanges& dirty, size_t size)
{
    std::vector<bool> bytes(size, false);
    for (const DirtyRanges::Range& r : dirty.ranges()) {
        for (uint64_t at = r.begin; at < r.end; ++at) {
            bytes[at] = true;
        }
    }
    return bytes;
}

// Taking hands out exactly the marked bytes of the range, once; marking
// never loses a byte (it may cover more once the ranges are many).
TEST(DirtyRanges, TakesExactlyWhatWasMarked)
{
    constexpr size_t kSize = 512;
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        DirtyRanges dirty;
        std::vector<bool> model(kSize, false);
        for (int op = 0; op < 60; ++op) {
            const uint64_t a = random() % (kSize + 1);
            const uint64_t b = random() % (kSize + 1);
            const uint64_t begin = std::min(a, b);
            const uint64_t end = std::max(a, b);
            if (random() % 2) {
                dirty.add(begin, end);
                for (uint64_t at = begin; at < end; ++at) {
                    model[at] = true;
                }
            } else {
                std::vector<bool> handed(kSize, false);
                uint64_t lastEnd = 0;
                dirty.take(begin, end, [&](uint64_t from, uint64_t to) {
                    ASSERT_LT(from, to);
                    ASSERT_GE(from, lastEnd); // in order, not overlapping
                    ASSERT_GE(from, begin);
                    ASSERT_LE(to, end);
                    lastEnd = to;
                    for (uint64_t at = from; at < to; ++at) {
                        handed[at] = true;
                    }
                });
                for (uint64_t at = begin; at < end; ++at) {
                    ASSERT_TRUE(!model[at] || handed[at]) << "byte " << at << " marked but not handed out";
                    model[at] = false;
                }
            }
            const std::vector<bool> bytes = bytesOf(dirty, kSize);
            for (size_t at = 0; at < kSize; ++at) {
                ASSERT_TRUE(!model[at] || bytes[at]) << "byte " << at << " lost";
            }
            const auto& ranges = dirty.ranges();
            for (size_t i = 1; i < ranges.size(); ++i) {
                ASSERT_LT(ranges[i - 1].end, ranges[i].begin); // sorted and apart
            }
        }
    }
}

TEST(DirtyRanges, StreamingPatternStaysOneRange)
{
    // Lock from the position to the end, draw the part written, move on.
    DirtyRanges dirty;
    std::vector<std::pair<uint64_t, uint64_t>> uploads;
    for (uint64_t position = 0; position + 72 <= 4096; position += 72) {
        dirty.add(position, 4096);
        dirty.take(position, position + 72, [&](uint64_t from, uint64_t to) { uploads.emplace_back(from, to); });
        ASSERT_EQ(dirty.ranges().size(), 1u);
        EXPECT_EQ(dirty.ranges()[0].begin, position + 72);
        EXPECT_EQ(dirty.ranges()[0].end, 4096u);
        ASSERT_EQ(uploads.back(), std::make_pair(position, position + 72));
    }
}

} // namespace
