// The tweak server on its own thread, with real TCP clients on threads of
// their own. Kept apart so that ThreadSanitizer can run it alone.
#include "TweakClient.h"
#include "TweakTestSupport.h"
#include "rserver/server.h"
#include "rserver/tweaksystem.h"
#include "tweakvar/tweakregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using TweakTest::TweakClient;
using Clock = std::chrono::steady_clock;

namespace {

// Accepts text only when it is exactly count groups of digits separated by single spaces, each
// group optionally led by one minus sign. For example, "0 100 16" passes with count 3, while "0
// 100" or "0  100 16" fails.
bool isNumbers(std::string_view text, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!text.empty() && text.front() == '-')
            text.remove_prefix(1);
        const std::size_t digits = text.find_first_not_of("0123456789");
        // A minus sign or a space with no digit right after it fails here. Otherwise the digits
        // are consumed up to the first other character, which the following checks then judge.
        if (digits == 0)
            return false;
        // npos means the digits run to the end of the text, so everything left is consumed.
        text.remove_prefix(digits == std::string_view::npos ? text.size() : digits);
        // Exactly one space must separate two numbers. After the last number nothing is consumed,
        // so any trailing text makes the final check fail.
        if (i + 1 < count) {
            if (text.empty() || text.front() != ' ')
                return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

// The replies the load test can receive: T'', D'', P'dir/', E'n'ND,
// E'n'NI or E'n'NF with min, max and value, S'n'NB with 0 or 1.
bool isWellFormed(std::string_view line)
{
    // The bare T and D lines with an empty name are the only replies accepted without further
    // parsing.
    if (line == "T''" || line == "D''")
        return true;
    // Every other reply needs a letter followed by a quote. The name runs up to the next quote,
    // which may sit at index 2 when the name is empty.
    if (line.size() < 3 || line[1] != '\'')
        return false;
    const std::size_t close = line.find('\'', 2);
    if (close == std::string_view::npos)
        return false;
    // rest is everything after the closing quote of the name, that is, the type and value part.
    const std::string_view rest = line.substr(close + 1);
    switch (line[0]) {
    case 'P': return rest.empty();
    case 'E':
        if (rest == "ND")
            return true;
        // The three numbers must follow NI or NF with no space. "NI0 100 16" passes, but "NI 0 100
        // 16" fails because isNumbers rejects a leading space.
        return (rest.starts_with("NI") || rest.starts_with("NF")) && isNumbers(rest.substr(2), 3);
    case 'S': return rest == "NB0" || rest == "NB1";
    default: return false;
    }
}

// Starts the server as the program does, on a free port.
class Rivlet2ServerThreadTest : public testing::Test {
protected:
    // The port reaches startTweakServer through RIVLET_PORT, and its return code is kept in
    // result. The variable is removed at once so that later tests do not inherit it. A failed
    // assertion here leaves only this helper, so each test checks result itself.
    void startServer(const char* port = "0")
    {
        setenv("RIVLET_PORT", port, 1);
        result = startTweakServer();
        unsetenv("RIVLET_PORT");
        ASSERT_NE(RServer::thread(), nullptr);
    }

    // The server is stopped only if its thread is still alive, because several tests stop it
    // themselves. The registry is destroyed after every test, so no variable leaks into the next
    // one.
    void TearDown() override
    {
        if (RServer::thread())
            stopTweakServer();
        TweakVar::destroyRegistry();
    }

    // Polls the condition every 2 ms until it holds. Returns false once the deadline has passed
    // without the condition holding.
    template <class Condition>
    static bool waitFor(Condition condition, int timeoutMs = 3000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Stays -1 until startServer has run.
    int result = -1;
};

TEST_F(Rivlet2ServerThreadTest, FiveSessionsAreServedASixthIsClosedAndStopIsPrompt)
{
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);
    startServer();
    ASSERT_EQ(result, 0);
    const int port = RServer::listeningPort();
    ASSERT_GT(port, 0);

    // Each client finishes a full listing before the next one connects, so all five hold live
    // sessions before the sixth connection is tried.
    std::vector<std::unique_ptr<TweakClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<TweakClient>(port));
        ASSERT_TRUE(clients.back()->send("L''\n"));
        EXPECT_EQ(clients.back()->readUntil("D''").size(), 3u) << "client " << i;
    }
    // This sixth connection goes beyond the five sessions that are served, so the server is
    // expected to close it.
    TweakClient sixth(port);
    EXPECT_TRUE(sixth.waitForClose(3000));

    // The value 500 lies above the range 0..100, so passes should settle at 100. A change count
    // that rises by exactly one shows that the second system handled the same single request.
    const int changes = RServer::tweakChangeCount();
    clients[2]->send("S'gauss_passes'NI 500\n");
    EXPECT_TRUE(waitFor([&] { return int(passes) == 100 && RServer::tweakChangeCount() == changes + 1; }))
        << "both systems see the set request";

    // Stopping must finish within 2.5 s, clear the thread and the registry, and close the sessions
    // that are still open.
    const auto before = Clock::now();
    stopTweakServer();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    EXPECT_LT(took.count(), 2500);
    EXPECT_EQ(RServer::thread(), nullptr);
    EXPECT_FALSE(TweakVar::TweakRegistry::exists());
    EXPECT_TRUE(clients[0]->waitForClose(1000));
}

TEST_F(Rivlet2ServerThreadTest, AFailedNetworkStartIsReportedAndTheThreadStillStops)
{
    // Binding port 0 makes the kernel choose a port, and getsockname reads it back. The server is
    // then pointed at a port that is already in use.
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(busy, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length);

    {
        TweakTest::DebugCapture capture;
        startServer(std::to_string(ntohs(address.sin_port)).c_str());
        // As the captured messages show, code 4 is the bind failure. listeningPort stays 0, and
        // stop must still end the thread.
        EXPECT_EQ(result, 4);
        EXPECT_EQ(RServer::listeningPort(), 0);
        stopTweakServer();
        EXPECT_TRUE(capture.contains("network start failed with code 4"));
        EXPECT_TRUE(capture.contains("cannot bind TCP port"));
    }
    ::close(busy);
}

// One character goes out about every 50 ms, so no gap ever reaches 300 ms. The session must
// therefore be closed by the whole-message deadline, well before the dribble of up to 60
// characters ends.
TEST_F(Rivlet2ServerThreadTest, AMessageThatNeverEndsLosesItsSessionAtTheDeadline)
{
    ASSERT_EQ(RServer::start(5, true, 0, RIV::Timeouts{300, 300, 600}), 0);
    TweakClient dribbler(RServer::listeningPort());
    ASSERT_TRUE(dribbler.send("S'"));
    const auto start = Clock::now();
    bool closed = false;
    for (int i = 0; i < 60 && !closed; ++i) {
        // A failed send also counts as a close, because a closed peer can make the write fail
        // before waitForClose notices anything.
        closed = !dribbler.send("n") || dribbler.waitForClose(50);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_TRUE(closed || dribbler.waitForClose(1000));
    EXPECT_LT(took.count(), 2000) << "closed at the message deadline, not after the whole dribble";

    // A fresh client getting a full listing shows that the server thread survived dropping the
    // dribbler.
    TweakClient next(RServer::listeningPort());
    ASSERT_TRUE(next.send("L''\n"));
    EXPECT_EQ(next.readUntil("D''").back(), "D''");
    RServer::stop();
}

// A client that is already knocking while the server starts lists at once:
// the redraw system is registered before the thread reads the system list.
TEST_F(Rivlet2ServerThreadTest, AClientConnectingDuringStartUpIsServed)
{
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);
    // The probe binds a loopback port only to learn a free number. It is closed at once so that
    // the server can bind that port while the client thread is already retrying.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(probe);

    std::atomic<bool> listed{false};
    std::thread client([&] {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            TweakClient early(port);
            // While the server is not yet listening, the connect fails, the client is destroyed
            // and the loop tries again until the 5 s limit.
            if (early.isConnected() && early.send("L''\nS'gauss_passes'NI 20\nL''\n")) {
                early.readUntil("D''");
                // The first listing is read and discarded. The second listing, which comes after
                // the set, must still be complete.
                listed = early.readUntil("D''").size() == 3;
                return;
            }
        }
    });
    startServer(std::to_string(port).c_str());
    EXPECT_EQ(result, 0);
    client.join();
    EXPECT_TRUE(listed.load());
    EXPECT_EQ(int(passes), 20);
    EXPECT_GE(RServer::tweakChangeCount(), 1);
}

// The server thread waits inside the half-sent message (five seconds per
// character); stopping wakes that wait instead of outlasting it.
TEST_F(Rivlet2ServerThreadTest, StopWakesAReadWaitingInsideAMessage)
{
    // With 5000 ms limits, a read waiting inside the partial message would outlast the 2 s bound
    // unless stop wakes it.
    ASSERT_EQ(RServer::start(5, true, 0, RIV::Timeouts{5000, 5000, 10000}), 0);
    TweakClient halfway(RServer::listeningPort());
    ASSERT_TRUE(halfway.send("L''\n"));
    ASSERT_EQ(halfway.readUntil("D''").back(), "D''");
    ASSERT_TRUE(halfway.send("S'n"));
    // The pause lets the server thread reach its wait inside the half-sent message before stop is
    // called.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto before = Clock::now();
    RServer::stop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    EXPECT_LT(took.count(), 2000);
    EXPECT_EQ(RServer::thread(), nullptr);
    EXPECT_TRUE(halfway.waitForClose(1000));
}

// Five clients set and list for a bounded time while a reader thread reads
// the variables as the program does.
TEST_F(Rivlet2ServerThreadTest, LoadOfFiveClientsAndAReader)
{
    TweakVar::TweakFloat amount(1.0f, "load/amount", 0.0f, 100.0f);
    TweakVar::TweakInt count(1, "load/count", 0, 100);
    std::uint8_t flag = 0;
    TweakVar::addBool("load/flag", &flag);
    startServer();
    ASSERT_EQ(result, 0);
    const int port = RServer::listeningPort();

    std::atomic<bool> done{false};
    std::atomic<int> outOfRange{0};
    std::atomic<long> reads{0};
    // Reads the variables without locks, as the program's own thread does, and counts every value
    // outside its range. The flag goes through loadShared.
    std::thread reader([&] {
        while (!done.load()) {
            const float a = amount;
            const int c = count;
            const int f = TweakVar::loadShared(flag);
            if (a < 0.0f || a > 100.0f || c < 0 || c > 100 || f > 1)
                ++outOfRange;
            ++reads;
        }
    });

    std::atomic<int> badLines{0};
    std::atomic<int> listings{0};
    std::vector<std::thread> clients;
    const auto end = Clock::now() + std::chrono::milliseconds(800);
    for (int id = 0; id < 5; ++id) {
        clients.emplace_back([&, id] {
            TweakClient client(port);
            // Each client is bounded both by the shared 800 ms end time and by 2000 rounds.
            for (int round = 0; Clock::now() < end && round < 2000; ++round) {
                // Values span 0..149, so some sets exceed the maximum of 100 and exercise clamping
                // under load. For example, id 4 in round 10 gives (148 + 110) % 150 = 108.
                const int value = (id * 37 + round * 11) % 150;
                const float number = float(value);
                // P'load/' selects the directory, so the short names resolve under load/. The
                // float is sent as its bit pattern printed as an int, and the flag alternates
                // between 0 and 1 with the round.
                const std::string request = "P'load/'\nS'count'NI " + std::to_string(value) + "\nS'amount'NF " +
                                            std::to_string(std::bit_cast<int>(number)) + "\nS'flag'NB " +
                                            std::to_string(round & 1) + "\nL''\n";
                if (!client.send(request)) {
                    ++badLines;
                    return;
                }
                // A reply that does not end in D'' counts as bad, and so does every line
                // isWellFormed rejects.
                const std::vector<std::string> lines = client.readUntil("D''", 5000);
                if (lines.empty() || lines.back() != "D''")
                    ++badLines;
                for (const std::string& line : lines) {
                    if (!isWellFormed(line))
                        ++badLines;
                }
                ++listings;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    // done is set only after every client has joined, so the reader runs through the whole load.
    done = true;
    reader.join();

    EXPECT_EQ(badLines.load(), 0);
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_GT(listings.load(), 5);
    EXPECT_GT(reads.load(), 0);
    EXPECT_LE(float(amount), 100.0f);
}

} // namespace
