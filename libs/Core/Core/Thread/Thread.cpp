/*
 * Runs a cThread's step() over and over on a pthread worker until exitThread is called from that
 * worker. It also provides suspend/resume, a recursive mutex wrapper and small thread helpers.
 * start creates a ThreadControl that the cThread and the worker share through shared pointers, and
 * the worker finds it through the thread-local t_current. stop raises the stop flags, wakes a
 * suspended worker and joins it, unless stop was called by the worker itself. suspendSelf and
 * resume count suspensions under the control lock, and a resume that arrives first is banked, so
 * the next suspend returns at once.
 */
#include "Core/Thread/Thread.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace Thread {

// Shared between a cThread and its worker. The fields under the lock are the
// suspend/resume and stop handshakes; the worker-only ones are touched by
// the worker alone.
struct ThreadControl {
    std::mutex lock;
    std::condition_variable changed;
    // Raised by suspendSelf and lowered by resume; the suspended worker waits for it to reach 0.
    std::uint32_t suspendCount = 0;
    // Set by a resume that found no suspension and consumed by the next suspendSelf.
    bool wakePending = false;
    bool stopRequested = false;
    // Atomic because the owner reads it without taking the lock.
    std::atomic<int> exitCode{stillActive};
    int priority = 0;
    bool exitRequested = false; // worker only
    int requestedExitCode = 0;  // worker only
    pthread_t thread{};
};

namespace {

thread_local ThreadControl* t_current = nullptr;

// The original platform reserves at least the executable's default stack
// whatever the request; keep a floor that also holds sanitizer frames.
std::size_t stackSizeFor(int requested)
{
    // 0 leaves the pthread default stack size.
    if (requested <= 0)
        return 0;
    const std::size_t floor = std::max<std::size_t>(PTHREAD_STACK_MIN, 256 * 1024);
    return std::max<std::size_t>(static_cast<std::size_t>(requested), floor);
}

std::uint32_t resumeControl(ThreadControl& control)
{
    const std::lock_guard<std::mutex> guard(control.lock);
    const std::uint32_t previous = control.suspendCount;
    // The previous count is returned; 0 means the wake was banked rather than delivered.
    if (previous == 0)
        control.wakePending = true;
    else if (--control.suspendCount == 0)
        control.changed.notify_all();
    return previous;
}

} // namespace

cThread::cThread(int stackSize, int priority) : cThreadBase(stackSize, priority) {}

cThread::~cThread()
{
    if (!m_running)
        return;
    // If the worker has already stored its exit code it has left its loop, so the join cannot wait
    // forever.
    if (m_control && t_current != m_control.get() && m_control->exitCode != stillActive) {
        // The thread ended itself (a stop from its own step): only collect it.
        pthread_join(m_control->thread, nullptr);
        return;
    }
    std::fputs("Thread: destroyed while its thread runs; stop it in the most-derived destructor\n", stderr);
    std::abort();
}

void* cThread::entry(void* argument)
{
    auto* self = static_cast<cThread*>(argument);
    // The worker holds its own reference, so the control block lives on even if the cThread resets
    // m_control.
    const std::shared_ptr<ThreadControl> control = self->m_control;
    t_current = control.get();
    while (!control->exitRequested)
        self->step();
    t_current = nullptr;
    const std::lock_guard<std::mutex> guard(control->lock);
    // Stored under the lock, after the loop ends, so a waiter on changed sees the final code.
    control->exitCode = control->requestedExitCode;
    control->changed.notify_all();
    return nullptr;
}

void cThread::step()
{
    // Exits with code 1 once a stop is requested and otherwise yields the processor.
    if (m_stopRequested)
        exitThread(1);
    else
        yield();
}

void cThread::exitThread(int code)
{
    ThreadControl* const control = t_current;
    // Only the worker of this thread can end it; the exit takes effect when the current step
    // returns to the loop in entry.
    if (!control || control != m_control.get())
        return;
    control->requestedExitCode = code;
    control->exitRequested = true;
}

bool cThread::start()
{
    if (m_running)
        return false;
    auto control = std::make_shared<ThreadControl>();
    control->priority = m_priority;
    m_control = control;
    m_stopRequested = false;

    // Running before the worker's first step, so a stop from that step is not lost.
    m_running = true;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const std::size_t stack = stackSizeFor(m_stackSize);
    if (stack)
        pthread_attr_setstacksize(&attributes, stack);
    const int failed = pthread_create(&control->thread, &attributes, &cThread::entry, this);
    pthread_attr_destroy(&attributes);
    if (failed) {
        m_running = false;
        m_control.reset();
        m_handle = invalidHandle;
        return false;
    }
    m_handle = static_cast<Handle>(control->thread);
    return true;
}

bool cThread::stop()
{
    if (!m_running)
        return true;
    ThreadControl& control = *m_control;
    m_stopRequested = true;
    {
        // Wakes a worker suspended in suspendSelf and keeps it from
        // suspending again.
        const std::lock_guard<std::mutex> guard(control.lock);
        control.stopRequested = true;
        control.changed.notify_all();
    }
    // The worker cannot join itself; m_running stays set, and the destructor later joins a thread
    // whose exit code is stored.
    if (t_current == &control)
        return true;
    pthread_join(control.thread, nullptr);
    m_handle = invalidHandle;
    m_running = false;
    m_stopRequested = false;
    return true;
}

std::uint32_t cThread::resume()
{
    // Fails until start has succeeded, since both the control block and the handle are needed.
    if (!m_control || m_handle == invalidHandle)
        return resumeFailed;
    return resumeControl(*m_control);
}

std::uint32_t cThread::wake()
{
    return resume();
}

int cThread::exitCode() const
{
    return m_control ? m_control->exitCode.load() : stillActive;
}

bool cMutex::create()
{
    // Recursive, so the owning thread may lock again without blocking, and must unlock once for
    // each lock.
    m_mutex = std::make_unique<std::recursive_mutex>();
    return true;
}

void cMutex::close()
{
    m_mutex.reset();
}

std::uint32_t cMutex::lock(bool wait)
{
    if (!m_mutex)
        return waitTimeout;
    if (wait) {
        m_mutex->lock();
        return waitObject0;
    }
    // Without waiting, a lock held by another thread reports a timeout.
    return m_mutex->try_lock() ? waitObject0 : waitTimeout;
}

bool cMutex::unlock()
{
    if (!m_mutex)
        return false;
    m_mutex->unlock();
    return true;
}

Handle cMutex::handle() const
{
    // The mutex's address serves as its handle.
    return m_mutex ? reinterpret_cast<Handle>(m_mutex.get()) : invalidHandle;
}

void yield()
{
    sched_yield();
}

Handle currentThread()
{
    return static_cast<Handle>(pthread_self());
}

int currentPriority()
{
    // The priority copied in by start; 0 outside a worker.
    return t_current ? t_current->priority : 0;
}

void suspendSelf()
{
    ThreadControl* const control = t_current;
    if (!control)
        return;
    std::unique_lock<std::mutex> guard(control->lock);
    // A resume that came before this suspend is consumed here, and the worker keeps running.
    if (control->wakePending) {
        control->wakePending = false;
        return;
    }
    // Once a stop is requested, the worker never suspends again.
    if (control->stopRequested)
        return;
    ++control->suspendCount;
    control->changed.wait(guard, [control] { return control->suspendCount == 0 || control->stopRequested; });
    // Whether woken by resume or by stop, the worker leaves with no suspension counted and no wake
    // banked.
    control->suspendCount = 0;
    control->wakePending = false;
}

} // namespace Thread
