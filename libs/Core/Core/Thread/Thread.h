#pragma once
// Threads that call their step over and over until told to stop, recursive
// mutexes and critical sections, and functions for the calling thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace Thread {

using Handle = std::intptr_t;
constexpr Handle invalidHandle = -1;
constexpr int stillActive = 259;
constexpr std::uint32_t waitObject0 = 0;
constexpr std::uint32_t waitTimeout = 258;
constexpr std::uint32_t resumeFailed = 0xFFFFFFFFu;

class cThreadBase {
public:
    cThreadBase(int stackSize, int priority) : m_stackSize(stackSize), m_priority(priority) {}
    virtual ~cThreadBase() = default;
    cThreadBase(const cThreadBase&) = delete;
    cThreadBase& operator=(const cThreadBase&) = delete;

    virtual void step() = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual std::uint32_t resume() = 0;
    virtual std::uint32_t wake() = 0;
    virtual void emptySlot() {}
    virtual int minusOne() { return -1; }

    int stackSize() const { return m_stackSize; }
    int priority() const { return m_priority; }
    Handle handle() const { return m_handle.load(); }

protected:
    int m_stackSize;
    int m_priority; // stored, not applied
    std::atomic<Handle> m_handle{invalidHandle};
};

struct ThreadControl;

class cThread : public cThreadBase {
public:
    cThread(int stackSize, int priority);
    // A running thread must be stopped before the derived part of its object
    // is destroyed: a class whose step uses its own members stops the thread
    // in its own destructor (and is final, so no class derives further). By
    // the time this destructor runs the step could only reach destroyed
    // members, so a thread found running here ends the process with a
    // message instead.
    ~cThread() override;

    // The default step: ends the thread (exit code 1) when a stop was
    // requested, else yields. Derived steps end the same way.
    void step() override;
    bool start() override;
    // Asks the step to end the thread and waits for it to end. Called from
    // the thread's own step it only asks, and returns: the thread ends after
    // that step, and a later stop (or the owner's) collects it.
    bool stop() override;
    // The previous suspend count, or resumeFailed without a thread. A resume
    // that finds the worker not suspended is kept, so the worker's next
    // suspendSelf returns at once: a wake is never lost.
    std::uint32_t resume() override;
    std::uint32_t wake() override;

    bool isRunning() const { return m_running.load(); }
    bool stopRequested() const { return m_stopRequested.load(); }
    // stillActive while the thread runs or before it ever ran; the exit code
    // of the last thread once it has ended (kept after stop).
    int exitCode() const;

protected:
    // Ends the calling worker thread with the code once the current step
    // returns. Only a step of this object may call it.
    void exitThread(int code);

private:
    static void* entry(void* argument);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::shared_ptr<ThreadControl> m_control;
};

// Recursive, like the original platform's mutex.
class cMutex {
public:
    cMutex() = default;
    ~cMutex() { close(); }
    cMutex(const cMutex&) = delete;
    cMutex& operator=(const cMutex&) = delete;

    bool create();
    void close();
    // waitObject0 when locked; waitTimeout when wait is false and it is held
    // elsewhere (or no mutex was created).
    std::uint32_t lock(bool wait = true);
    bool unlock();
    Handle handle() const;

private:
    std::unique_ptr<std::recursive_mutex> m_mutex;
};

// Recursive, like the original platform's critical section.
class cCriticalSection {
public:
    void init() { m_section.emplace(); }
    void destroy() { m_section.reset(); }
    void enter() { m_section->lock(); }
    void leave() { m_section->unlock(); }

private:
    std::optional<std::recursive_mutex> m_section;
};

void yield();
Handle currentThread();
// The stored priority of the calling cThread, 0 (normal) elsewhere.
int currentPriority();
// Suspends the calling cThread until it is resumed or asked to stop; returns
// at once when a resume arrived since the last suspend, when a stop was
// asked, and on a thread that no cThread started.
void suspendSelf();

} // namespace Thread
