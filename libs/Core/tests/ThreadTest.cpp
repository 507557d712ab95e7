/*
 * Tests the thread wrapper cThread. After start, the step method runs again and again on a new
 * thread until stop. The workers here override step and end it by calling the base step or
 * exitThread. By these tests, stop returns true and leaves exit code 1 after a normal end, and the
 * handle becomes invalid. Other tests cover suspend and wake, stop called from inside the step,
 * and destruction: a derived destructor must stop the thread before its members go, or the base
 * class aborts the process. The mutex and critical section must be recursive, and debug lines
 * printed from two threads must each arrive whole.
 */
#include "Core/Debug.h"
#include "Core/Thread/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CountingThread : public Thread::cThread {
public:
    // The second argument is the priority the thread runs at; the test reads 2 from inside the
    // step.
    CountingThread() : Thread::cThread(8192, 2) {}
    void step() override
    {
        ++steps;
        priorityInside = Thread::currentPriority();
        Thread::cThread::step();
    }
    std::atomic<int> steps{0};
    std::atomic<int> priorityInside{-1};
};

TEST(CoreThread, StartsStepsStopsAndReportsItsExitCode)
{
    CountingThread thread;
    EXPECT_EQ(thread.handle(), Thread::invalidHandle);
    EXPECT_EQ(thread.exitCode(), Thread::stillActive);
    EXPECT_TRUE(thread.start());
    // A second start while the thread is running is refused.
    EXPECT_FALSE(thread.start());
    EXPECT_NE(thread.handle(), Thread::invalidHandle);
    while (thread.steps < 100)
        Thread::yield();
    EXPECT_EQ(thread.exitCode(), Thread::stillActive);
    EXPECT_TRUE(thread.stop());
    // After a normal stop the exit code is 1 and the handle is reset. The caller's own priority
    // stays 0, so only the worker was raised.
    EXPECT_EQ(thread.exitCode(), 1);
    EXPECT_EQ(thread.handle(), Thread::invalidHandle);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.priorityInside, 2);
    EXPECT_EQ(thread.priority(), 2);
    EXPECT_EQ(Thread::currentPriority(), 0);
    // It can run again.
    EXPECT_TRUE(thread.start());
    EXPECT_TRUE(thread.stop());
}

TEST(CoreThread, StoppingAnIdleThreadDoesNothing)
{
    CountingThread thread;
    // Stopping a thread that never started still returns true. resume has nothing to resume and
    // reports resumeFailed.
    EXPECT_TRUE(thread.stop());
    EXPECT_EQ(thread.handle(), Thread::invalidHandle);
    EXPECT_EQ(thread.resume(), Thread::resumeFailed);
    EXPECT_EQ(thread.minusOne(), -1);
}

class SleepyThread : public Thread::cThread {
public:
    SleepyThread() : Thread::cThread(0, 0) {}
    void step() override
    {
        ++passes;
        // Each pass suspends the worker. stop must wake it, after which stopRequested lets it
        // leave with code 7 through exitThread instead of the base step.
        Thread::suspendSelf();
        if (stopRequested())
            exitThread(7);
    }
    std::atomic<int> passes{0};
};

TEST(CoreThread, ASuspendedWorkerIsResumedAndStopped)
{
    SleepyThread thread;
    ASSERT_TRUE(thread.start());
    while (thread.passes < 1)
        Thread::yield();
    // Wake it a few times; each wake lets one more step run.
    for (int i = 0; i < 3; ++i) {
        const int before = thread.passes;
        // Wakes are retried while wake reports 0 and no new pass has begun. The inner loop then
        // waits for that pass.
        while (thread.wake() == 0 && thread.passes == before)
            Thread::yield();
        while (thread.passes == before)
            Thread::yield();
    }
    EXPECT_TRUE(thread.stop());
    EXPECT_EQ(thread.exitCode(), 7);
}

// Waits up to five seconds for the condition.
template <class Condition>
bool eventually(Condition condition)
{
    // Polls every millisecond and gives up after five seconds, so a lost wake fails the test
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Suspends only once the controller has already woken it.
class LateSleeper final : public Thread::cThread {
public:
    LateSleeper() : Thread::cThread(0, 0) {}
    ~LateSleeper() override { stop(); }
    void step() override
    {
        // The worker suspends only after the test has already called wake. If that earlier wake
        // were forgotten, suspendSelf would block, passes would stay 0 and eventually would time
        // out.
        if (woken && passes == 0) {
            Thread::suspendSelf();
            ++passes;
        }
        Thread::cThread::step();
    }
    std::atomic<bool> woken{false};
    std::atomic<int> passes{0};
};

TEST(CoreThread, AWakeBeforeTheWorkerSuspendsIsNotLost)
{
    LateSleeper thread;
    ASSERT_TRUE(thread.start());
    // wake returns 0 here, while the worker is not yet suspended.
    EXPECT_EQ(thread.wake(), 0u);
    thread.woken = true;
    EXPECT_TRUE(eventually([&] { return thread.passes == 1; }));
    EXPECT_TRUE(thread.stop());
}

// This measures the CPU time of the calling thread only, so the worker's sleeping is not counted.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A step that sleeps, as the tweak server's step waits on its sockets.
class SlowStepThread final : public Thread::cThread {
public:
    SlowStepThread() : Thread::cThread(0, 0) {}
    ~SlowStepThread() override { stop(); }
    void step() override
    {
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Thread::cThread::step();
    }
    std::atomic<int> steps{0};
};

TEST(CoreThread, StopWaitsWithoutSpinning)
{
    SlowStepThread thread;
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.steps > 0; }));
    const double before = threadCpuSeconds();
    EXPECT_TRUE(thread.stop());
    // stop must block, not busy-loop, while the 300 ms step finishes. It may use at most 0.05 s of
    // CPU.
    EXPECT_LT(threadCpuSeconds() - before, 0.05) << "the stopping thread burnt the step's time";
    EXPECT_EQ(thread.exitCode(), 1);
}

class SelfStoppingThread final : public Thread::cThread {
public:
    SelfStoppingThread() : Thread::cThread(0, 0) {}
    ~SelfStoppingThread() override { stop(); }
    void step() override
    {
        // A stop called from inside the thread's own step returns true. The thread still finishes
        // this step and runs no further one, so steps stays at 3.
        if (++steps == 3)
            stoppedInside = stop();
        Thread::cThread::step();
    }
    std::atomic<int> steps{0};
    std::atomic<bool> stoppedInside{false};
};

TEST(CoreThread, AStopFromTheThreadsOwnStepEndsItAfterTheStep)
{
    SelfStoppingThread thread;
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(eventually([&] { return thread.exitCode() == 1; }));
    EXPECT_TRUE(thread.stoppedInside);
    EXPECT_EQ(thread.steps, 3);
    // A second stop after the thread ended itself still succeeds and leaves no running thread or
    // handle.
    EXPECT_TRUE(thread.stop());
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.handle(), Thread::invalidHandle);
}

// The step works on members of the derived class, which the derived
// destructor must outlive the thread.
class MemberWorker final : public Thread::cThread {
public:
    MemberWorker() : Thread::cThread(0, 0), values(64, 1) {}
    ~MemberWorker() override { stop(); }
    void step() override
    {
        for (int& value : values)
            value += 1;
        ++steps;
        Thread::cThread::step();
    }
    std::vector<int> values;
    std::atomic<int> steps{0};
};

class CarelessWorker : public Thread::cThread {
public:
    CarelessWorker() : Thread::cThread(0, 0), values(64, 1) {}
    void step() override
    {
        for (int& value : values)
            value += 1;
        Thread::cThread::step();
    }
    std::vector<int> values;
};

TEST(CoreThread, ARunningThreadIsStoppedBeforeItsDerivedPartIsDestroyed)
{
    for (int round = 0; round < 20; ++round) {
        auto worker = std::make_unique<MemberWorker>();
        ASSERT_TRUE(worker->start());
        ASSERT_TRUE(eventually([&] { return worker->steps > 0; }));
        // reset runs ~MemberWorker, which stops the thread before the vector it writes is
        // destroyed. Twenty rounds repeat this at different moments in the step.
        worker.reset();
    }
    // The threadsafe death-test style re-runs the test in a fresh process, which is needed because
    // this process already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // CarelessWorker has no destructor that stops the thread. The base destructor therefore finds
    // it running and dies with this message.
    EXPECT_DEATH(
        {
            auto worker = std::make_unique<CarelessWorker>();
            worker->start();
            worker.reset();
        },
        "destroyed while its thread runs");
}

TEST(CoreThread, SuspendSelfOutsideACoreThreadReturns)
{
    // On a thread not started by cThread, suspendSelf returns at once instead of blocking forever.
    Thread::suspendSelf();
    EXPECT_NE(Thread::currentThread(), Thread::invalidHandle);
}

TEST(CoreThread, MutexAndCriticalSectionAreRecursive)
{
    Thread::cMutex mutex;
    // Locking before create returns waitTimeout.
    EXPECT_EQ(mutex.lock(), Thread::waitTimeout);
    ASSERT_TRUE(mutex.create());
    EXPECT_EQ(mutex.lock(), Thread::waitObject0);
    // The owner may lock again. Another thread calling lock(false) does not wait and gets
    // waitTimeout.
    EXPECT_EQ(mutex.lock(false), Thread::waitObject0);
    std::uint32_t fromOther = 0;
    std::thread other([&] { fromOther = mutex.lock(false); });
    other.join();
    EXPECT_EQ(fromOther, Thread::waitTimeout);
    // Two unlocks match the two locks. Only after both can another thread take the mutex.
    mutex.unlock();
    mutex.unlock();
    std::thread again([&] {
        fromOther = mutex.lock(false);
        mutex.unlock();
    });
    again.join();
    EXPECT_EQ(fromOther, Thread::waitObject0);
    mutex.close();
    EXPECT_EQ(mutex.handle(), Thread::invalidHandle);

    Thread::cCriticalSection section;
    section.init();
    int counter = 0;
    std::vector<std::thread> workers;
    // Four threads each enter twice and leave twice per increment. A total of exactly 4000 shows
    // both mutual exclusion and recursion.
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                section.enter();
                section.enter();
                ++counter;
                section.leave();
                section.leave();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(counter, 4000);
    section.destroy();
}

std::mutex g_linesLock;
std::vector<std::string> g_lines;

bool collectLine(const char*, const char* text)
{
    // The debug output comes from two threads, so the vector is guarded by its own lock.
    const std::lock_guard<std::mutex> guard(g_linesLock);
    g_lines.emplace_back(text);
    return false;
}

class PrintingThread : public Thread::cThread {
public:
    explicit PrintingThread(char letter) : Thread::cThread(8192, 0), m_letter(letter) {}
    void step() override
    {
        if (m_printed < 200) {
            const std::string body(60, m_letter);
            Core::debugPrintf("%s %d\n", body.c_str(), m_printed++);
        }
        Thread::cThread::step();
    }

private:
    char m_letter;
    int m_printed = 0;
};

TEST(CoreThread, DebugLinesFromTwoThreadsNeverMix)
{
    g_lines.clear();
    // The previous hook is kept and restored after both threads are stopped.
    const Core::DebugOutputHook previous = Core::setDebugOutputHook(collectLine);
    PrintingThread a('a');
    PrintingThread b('b');
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    for (;;) {
        {
            const std::lock_guard<std::mutex> guard(g_linesLock);
            if (g_lines.size() >= 400)
                break;
        }
        Thread::yield();
    }
    a.stop();
    b.stop();
    Core::setDebugOutputHook(previous);
    ASSERT_EQ(g_lines.size(), 400u);
    // Every line must be 60 copies of one letter, a space, a number and a newline. A line mixed
    // from both threads would fail one of these checks.
    for (const std::string& line : g_lines) {
        const char letter = line[0];
        EXPECT_EQ(line.substr(0, 60), std::string(60, letter));
        EXPECT_EQ(line[60], ' ');
        EXPECT_EQ(line.back(), '\n');
    }
}

} // namespace
