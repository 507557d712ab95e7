/*
 * Keeps one process-wide map from window handles to a present callback and a client-size callback,
 * guarded by a single mutex. registerPresenter and unregisterPresenter edit the map under the
 * lock. The lookups copy the entry under the lock and call it after the lock is released, so a
 * callback can register or unregister windows without deadlocking. The d3d9 entry points at the
 * end reach a device's DeviceLoss side or format a recorded call.
 */
#include "Presenters.h"

#include "DeviceLoss.h"

#include <atomic>
#include <map>
#include <mutex>
#include <sstream>

namespace d3d9gl {

namespace {

struct Presenter {
    d3d9::PresentFunction present;
    d3d9::ClientSizeFunction clientSize;
};

std::mutex& presenterMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<HWND, Presenter>& presenters()
{
    static std::map<HWND, Presenter> map;
    return map;
}

// Returns a copy, or an empty Presenter whose callbacks test false when the window was never
// registered or has been removed.
Presenter find(HWND window)
{
    const std::lock_guard lock(presenterMutex());
    const auto it = presenters().find(window);
    return it == presenters().end() ? Presenter{} : it->second;
}

} // namespace

bool hasPresenter(HWND window)
{
    return static_cast<bool>(find(window).present);
}

void presentTo(HWND window, const d3d9::PresentedImage& image)
{
    const Presenter presenter = find(window);
    if (presenter.present) {
        presenter.present(image);
    }
}

void presenterClientSize(HWND window, int& width, int& height)
{
    const Presenter presenter = find(window);
    if (presenter.clientSize) {
        presenter.clientSize(width, height);
    }
}

} // namespace d3d9gl

namespace d3d9 {

HWND makeWindowHandle()
{
    // Each call adds 16, so handles are distinct nonzero values: 0x1000, then 0x1010, and so on.
    // The atomic keeps them distinct across threads.
    static std::atomic<uintptr_t> next{0x1000};
    return reinterpret_cast<HWND>(next.fetch_add(0x10));
}

void registerPresenter(HWND window, PresentFunction present, ClientSizeFunction clientSize)
{
    const std::lock_guard lock(d3d9gl::presenterMutex());
    d3d9gl::presenters()[window] = {std::move(present), std::move(clientSize)};
}

void unregisterPresenter(HWND window)
{
    const std::lock_guard lock(d3d9gl::presenterMutex());
    d3d9gl::presenters().erase(window);
}

bool simulateDeviceLoss(IDirect3DDevice9* device, UINT lostChecks)
{
    auto* loss = dynamic_cast<d3d9gl::DeviceLoss*>(device);
    if (!loss) {
        return false;
    }
    loss->simulateLoss(lostChecks);
    return true;
}

// Returns -1 for any device that does not implement DeviceLoss.
int defaultPoolResourceCount(IDirect3DDevice9* device)
{
    const auto* loss = dynamic_cast<d3d9gl::DeviceLoss*>(device);
    return loss ? loss->defaultPoolCount() : -1;
}

std::string RecordedCall::text() const
{
    std::ostringstream out;
    out << name << "(";
    for (size_t i = 0; i < args.size(); ++i) {
        out << (i ? ", " : "") << args[i];
    }
    out << ")";
    return out.str();
}

} // namespace d3d9
