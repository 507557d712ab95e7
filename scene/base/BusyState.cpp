/*
 * Keeps a process-wide stack of busy flags whose top is the effective value. Each BusyState pushes
 * on construction and pops on destruction. Listeners are called only when the effective value
 * changes.
 */
#include "scene/base/BusyState.h"

#include <vector>

namespace {

struct BusyGlobals {
    std::vector<bool> stack;
    std::vector<std::function<void(bool)>> listeners;

    // An empty stack reads as not busy.
    bool effective() const { return !stack.empty() && stack.back(); }
    void notify(bool value) const {
        for (const auto& listener : listeners)
            listener(value);
    }
};

BusyGlobals& globals() {
    static BusyGlobals instance;
    return instance;
}

}  // namespace

BusyState::BusyState(bool busy) {
    BusyGlobals& g = globals();
    // Notifies before pushing, so a listener calling isBusy still sees the old value. A nested
    // BusyState(true) inside another is silent.
    if (busy != g.effective())
        g.notify(busy);
    g.stack.push_back(busy);
}

BusyState::~BusyState() {
    BusyGlobals& g = globals();
    // Ignores a pop on an empty stack.
    if (g.stack.empty())
        return;
    const bool old = g.stack.back();
    g.stack.pop_back();
    const bool now = g.effective();
    if (now != old)
        g.notify(now);
}

void BusyState::addListener(std::function<void(bool)> listener) { globals().listeners.push_back(std::move(listener)); }

bool BusyState::isBusy() { return globals().effective(); }
