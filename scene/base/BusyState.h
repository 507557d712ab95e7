#pragma once

#include <functional>

// Scoped busy marker; listeners hear every change of the effective value.
class BusyState {
public:
    explicit BusyState(bool busy);
    ~BusyState();
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    static void addListener(std::function<void(bool)> listener);
    static bool isBusy();
};
