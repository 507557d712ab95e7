#pragma once

#include <functional>

// Runs work(first, end) over the items [0, count), split into contiguous
// ranges across the machine's threads when count × costPerItem is large
// enough to pay for starting them; otherwise on the calling thread. The
// ranges never overlap, so work that writes only its own rows needs no lock.
void parallelRows(int count, long long costPerItem, const std::function<void(int first, int end)>& work);
