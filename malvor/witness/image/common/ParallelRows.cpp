/*
 * Splits the items 0..count into contiguous ranges and runs them in parallel. Helper threads take
 * every range but the first, the calling thread runs the first, and all are joined before the call
 * returns, so work must handle disjoint ranges at the same time.
 */
#include "malvor/witness/image/common/ParallelRows.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Below this much work per thread a thread costs more than it saves.
constexpr long long minimumWorkPerThread = 1 << 15;
constexpr int maximumThreads = 16;

// Costs below 1 count as 1. For example, 1000 items at cost 100 give 100000 / 32768 = 3 threads
// (given 3 hardware threads), with bounds 0, 333, 666, 1000.
int threadCountFor(int count, long long costPerItem) {
    const long long total = static_cast<long long>(count) * std::max(costPerItem, 1LL);
    const int hardware = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, maximumThreads);
    const long long byWork = std::max(total / minimumWorkPerThread, 1LL);
    return static_cast<int>(std::min({static_cast<long long>(hardware), byWork, static_cast<long long>(count)}));
}

}  // namespace

void parallelRows(int count, long long costPerItem, const std::function<void(int first, int end)>& work) {
    if (count <= 0)
        return;
    const int threads = threadCountFor(count, costPerItem);
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    const auto bound = [count, threads](int index) {
        return static_cast<int>(static_cast<long long>(count) * index / threads);
    };
    for (int index = 1; index < threads; ++index)
        helpers.emplace_back(work, bound(index), bound(index + 1));
    work(0, bound(1));
    for (std::thread& helper : helpers)
        helper.join();
}
