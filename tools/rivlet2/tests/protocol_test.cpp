// The tweak protocol spoken by plain TCP clients to a server on a free port;
// the test thread itself polls the server.
#include "TweakClient.h"
#include "TweakTestSupport.h"
#include "riv/server.h"
#include "riv/session.h"
#include "riv/sessionprivate.h"
#include "rserver/server.h"
#include "tweakvar/tweakregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <bit>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using TweakTest::TweakClient;

namespace {

// Each fixture test starts its server with these limits; the tests that wait for the server to
// drop a client poll for only a few seconds.
constexpr RIV::Timeouts shortTimeouts{200, 200, 2000};

class Rivlet2ProtocolTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server chooses its port; listeningPort reports it, and a positive value shows the
        // listener is up.
        ASSERT_EQ(RServer::start(5, false, 0, shortTimeouts), 0);
        port = RServer::listeningPort();
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        RServer::stop();
        // Emptying the registry keeps each test's listing down to the variables that test
        // registers.
        TweakVar::destroyRegistry();
    }

    // Sends the bytes and polls until the line last arrives (or ~3 s pass).
    std::vector<std::string> exchange(TweakClient& client, std::string_view bytes, std::string_view last = "D''")
    {
        client.send(bytes);
        std::vector<std::string> lines;
        std::string line;
        // 300 rounds of 10 ms reads give roughly the 3 s limit; the server is polled without
        // waiting before each batch of reads.
        for (int round = 0; round < 300; ++round) {
            RServer::poll(0, false);
            while (client.readLine(line, 10)) {
                lines.push_back(line);
                if (line == last)
                    return lines;
            }
        }
        // On time-out the partial reply is returned, so a failing comparison shows what did
        // arrive.
        return lines;
    }

    // Sends the bytes, then a listing, so everything before it has been read.
    void send(TweakClient& client, std::string_view bytes)
    {
        exchange(client, std::string(bytes) + "L''\n");
    }

    void serve(int rounds)
    {
        for (int round = 0; round < rounds; ++round) {
            RServer::poll(0, false);
            // The 2 ms pause gives the kernel time to deliver a close or data between polls.
            usleep(2000);
        }
    }

    int port = 0;
};

TEST_F(Rivlet2ProtocolTest, ListingTheRootAnswersTheDemoVariablesExactly)
{
    TweakVar::TweakFloat fade(175.0f, "fade_amount", 0.0f, 256.0f);
    TweakVar::TweakFloat lerp(30.0f, "lerp_amount", 0.0f, 100.0f);
    TweakVar::TweakFloat gauss(0.15f, "gauss_amount", 0.0f, 0.25f);
    TweakVar::TweakFloat curve(0.00002f, "gauss_curve", 0.0f, 0.001f);
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);

    TweakClient client(port);
    ASSERT_TRUE(client.isConnected());
    // Floats travel as the decimal form of their bit patterns, and each entry gives min, max and
    // then the value; gauss_passes shows this order as 0 100 16.
    const std::vector<std::string> expected = {
        "T''",
        "E'fade_amount'NF0 1132462080 1127153664",
        "E'lerp_amount'NF0 1120403456 1106247680",
        "E'gauss_amount'NF0 1048576000 1041865114",
        "E'gauss_curve'NF0 981668463 933741996",
        "E'gauss_passes'NI0 100 16",
        "D''",
    };
    EXPECT_EQ(exchange(client, "L''\n"), expected);
    // Leading blanks and a carriage return before the line feed are skipped, so the second reply
    // matches the first exactly.
    EXPECT_EQ(exchange(client, "  \r\nL''\r\n"), expected) << "no P before the second listing either";
}

TEST_F(Rivlet2ProtocolTest, SetAndEntryMessagesStoreClampedValuesAndRanges)
{
    TweakVar::TweakFloat fade(175.0f, "fade_amount", 0.0f, 256.0f);
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);
    TweakClient client(port);

    // Each send waits for a listing reply, so the checks below see the message already applied.
    send(client, "S'gauss_passes'NI 32\n");
    EXPECT_EQ(int(passes), 32);
    send(client, "S'gauss_passes'NI 500\n");
    // 500 is clamped to the max of 100 and -4 to the min of 0; the upper-case name still finds the
    // variable, so names match without regard to case.
    EXPECT_EQ(int(passes), 100);
    send(client, "S'GAUSS_PASSES'NI -4\n");
    EXPECT_EQ(int(passes), 0);

    // An E message replaces both the range and the value, and the listing then echoes exactly the
    // numbers sent.
    const std::vector<std::string> listing =
        exchange(client, "E'fade_amount'NF0 1120403456 1092616192\nL''\n");
    EXPECT_EQ(float(fade), 10.0f);
    EXPECT_THAT(listing, testing::Contains("E'fade_amount'NF0 1120403456 1092616192"));

    send(client, "S'fade_amount'NF 1.5\n");
    // S values for a float are bit patterns, and the token stops at the dot, so the stored bits
    // are exactly 1.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(float(fade)), 1u) << "a decimal float is read as its integer part";
}

// NaN and infinite ends are refused, so the range and the value stay numbers.
TEST_F(Rivlet2ProtocolTest, NonFiniteRangesNeverReachTheVariable)
{
    TweakVar::TweakFloat lerp(30.0f, "lerp_amount", 0.0f, 100.0f);
    TweakClient client(port);
    // Each bit pattern is sent as the decimal of its signed 32-bit value, the form the protocol's
    // integer tokens take.
    const std::string nan = std::to_string(std::int32_t(0x7FC00000));
    const std::string infinity = std::to_string(std::int32_t(0x7F800000));
    const std::string one = std::to_string(std::int32_t(0x3F800000));
    // Three refused E messages: a NaN min and max, an infinite max, and a NaN min and value. After
    // each, a NaN set must store 0, and 200 lands on 100 only while the original 0 to 100 range is
    // kept.
    for (const std::string& message : {"E'lerp_amount'NF" + nan + " " + nan + " " + one,
                                       "E'lerp_amount'NF0 " + infinity + " " + one,
                                       "E'lerp_amount'NF" + nan + " " + one + " " + nan}) {
        send(client, message + "\nS'lerp_amount'NF " + nan + "\n");
        EXPECT_EQ(float(lerp), 0.0f) << message;
        send(client, "S'lerp_amount'NF " + std::to_string(std::int32_t(0x43480000)) + "\n"); // 200
        EXPECT_EQ(float(lerp), 100.0f) << message;
    }
}

TEST_F(Rivlet2ProtocolTest, IntegerTokensConvertWithSaturation)
{
    int value = 0;
    // The full int range rules out clamping, so each result below comes from token conversion
    // alone.
    TweakVar::addInt("v", &value, INT_MIN, INT_MAX);
    TweakClient client(port);
    const struct {
        const char* token;
        int value;
    } cases[] = {
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"12-3", 12},              {"--3", 0},
        {"7.9", 7},
    };
    for (const auto& test : cases) {
        // Starting from 42 each round shows that every case stores a value, the 0 for --3
        // included.
        value = 42;
        send(client, std::string("S'v'NI ") + test.token + "\n");
        EXPECT_EQ(value, test.value) << test.token;
    }
}

TEST_F(Rivlet2ProtocolTest, ListsElementsAndOtherKindsReachTheirVariables)
{
    float values[4] = {};
    TweakVar::FloatList list{4, 1, values};
    std::uint8_t flag = 0;
    Core::cGenString text;
    const char* const choices[] = {"one", "two", nullptr};
    int choice = 0;
    TweakVar::addFloatList("l", &list, 0, 1);
    TweakVar::addBool("b", &flag);
    TweakVar::addString("s", &text);
    TweakVar::addEnum("e", &choice, choices, 3);
    TweakClient client(port);

    // N sets the length to 3 before the LF message fills those three elements, so the fourth slot
    // stays 0.
    send(client, "N'l' 3\nS'l'LF 1065353216,1073741824,1077936128\n");
    EXPECT_EQ(list.count, 3);
    EXPECT_THAT(values, ElementsAre(1.0f, 2.0f, 3.0f, 0.0f));
    send(client, "S'l'EF 2 1082130432\n");
    EXPECT_EQ(values[2], 4.0f);
    // A bool stores 7 as 1, the string turns backslash-escaped quotes into plain quotes, and the E
    // message picks two, index 1, from the choices.
    send(client, "S'b'NB 7\nS's'NS 'a \\'quoted\\' text'\nE'e'NE'one','two' 'two'\n");
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(text.text(), "a 'quoted' text");
    EXPECT_EQ(choice, 1);

    // The listing reports the list's length before its entry and gives each element again as a bit
    // pattern.
    EXPECT_THAT(exchange(client, "L''\n"),
                ElementsAre("T''", "N'l' 3", "E'l'LF0 1065353216 1065353216,1073741824,1082130432", "S'b'NB1",
                            "S's'NS'a \\'quoted\\' text'", "E'e'NE'one','two' 'two'", "D''"));
}

// Element indexes stop at INT_MAX and names with wide lead bytes compare
// without overflow; nothing outside the lists is touched.
TEST_F(Rivlet2ProtocolTest, ElementIndexesAtTheIntLimitAndWideLeadBytesAreHarmless)
{
    float values[4] = {};
    TweakVar::FloatList list{4, 2, values};
    const char* const choices[] = {"one", "two", nullptr};
    int choice = 0;
    int wide = 1;
    TweakVar::addFloatList("l", &list, 0, 10);
    TweakVar::addEnum("e", &choice, choices, 3);
    TweakVar::addInt("w", &wide, 0, 10);
    TweakClient client(port);

    // An INT_MAX element index points far past any list, so every element message that uses it
    // must leave the lists alone.
    const std::string atLimit = " 2147483647 ";
    send(client, "S'l'EF" + atLimit + "1065353216,1065353216,1065353216\n");
    send(client, "S'l'EI" + atLimit + "1,2,3\nS'l'EB" + atLimit + "1,0,1\n");
    send(client, "S'l'ES" + atLimit + "'a','b','c'\nS'e'EE" + atLimit + "'two','two'\n");
    send(client, "E'e'EE'one','two'" + atLimit + "'two','one'\n");
    // 99999999999 saturates to INT_MAX, so this index is refused the same way.
    send(client, "S'l'EF 99999999999 1065353216,1065353216\n");
    // No element changed, and the count is still 2 even though one message carried three values.
    EXPECT_THAT(values, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(list.count, 2);

    const std::string lowest = "\xFF\x80\x82\x80\x80\x80\x80\x80";
    // A name starting with high bytes, or w followed by a high byte, must match nothing, so wide
    // keeps 1 until the plain name sets it.
    send(client, "S'" + lowest + "'NI 7\nS'w\xFF'NI 7\nL'" + lowest + "'\n");
    EXPECT_EQ(wide, 1);
    send(client, "S'w'NI 7\n");
    EXPECT_EQ(wide, 7);
}

// Replies are whole messages; the accepted socket does not wait for ACKs.
TEST(Rivlet2SocketTest, AcceptedSocketsSendWithoutDelay)
{
    RIV::Server server(1);
    RServer::Session session;
    ASSERT_TRUE(server.addSession(&session));
    ASSERT_EQ(server.start(0), 0);
    TweakClient client(server.port());
    ASSERT_TRUE(client.isConnected());
    // The accepting side is polled until the session reports a connection, for at most 100 rounds.
    for (int round = 0; round < 100 && !session.isConnected(); ++round)
        server.poll(0, true);
    ASSERT_TRUE(session.isConnected());
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    // Reads the option from the session's accepted socket; a nonzero value means Nagle's delay is
    // off.
    ASSERT_EQ(::getsockopt(session.socketSide()->socket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(Rivlet2ProtocolTest, NamesWithQuotesRoundTrip)
{
    int value = 3;
    TweakVar::addInt("it's", &value, 0, 10);
    TweakClient client(port);

    // A quote inside a name is escaped with a backslash in the listing, and the same escaped form
    // sets the value.
    EXPECT_THAT(exchange(client, "L''\n"), ElementsAre("T''", "E'it\\'s'NI0 10 3", "D''"));
    send(client, "S'it\\'s'NI 5\n");
    EXPECT_EQ(value, 5);
}

TEST_F(Rivlet2ProtocolTest, DirectoriesArePrefixedAndANewConnectionStartsFresh)
{
    int b = 1;
    TweakVar::addInt("a/b", &b, 0, 10);
    {
        TweakClient first(port);
        // The variable a/b shows at the root as a directory entry named a.
        EXPECT_THAT(exchange(first, "L''\n"), ElementsAre("T''", "E'a'ND", "D''"));
        // The first listing of a announces the directory with P; the repeated listing leaves it
        // out because the directory is unchanged.
        EXPECT_THAT(exchange(first, "L'a'\n"), ElementsAre("P'a/'", "T''", "E'b'NI0 10 1", "D''"));
        EXPECT_THAT(exchange(first, "L'a'\n"), ElementsAre("T''", "E'b'NI0 10 1", "D''"));
        EXPECT_THAT(exchange(first, "P'a/'\nS'b'NI 4\nL''\n"), ElementsAre("P'a//'", "T''", "E'b'NI0 10 4", "D''"))
            << "the prefix applies to the listing's name too: L'' lists a/";
        EXPECT_EQ(b, 4);
    }
    // Five short rounds let the server see the first client's close before the second one
    // connects.
    serve(5); // the server notices the close and frees the session

    TweakClient second(port);
    // Without the prefix, S'b' finds nothing, so b keeps 4, and the root listing again starts with
    // no P line.
    EXPECT_THAT(exchange(second, "S'b'NI 6\nL''\n"), ElementsAre("T''", "E'a'ND", "D''"))
        << "neither the prefix nor the last reported directory is inherited";
    EXPECT_EQ(b, 4);
}

TEST_F(Rivlet2ProtocolTest, BadInputIsReportedOrSkippedAndTheSessionGoesOn)
{
    int value = 0;
    TweakVar::addInt("v", &value, 0, 100);
    const std::string longName(300, 'n');
    // Each case pairs a bad input with a substring its diagnostic must contain. The length 11 on
    // the control-byte case keeps its embedded zero byte, which the C-string constructor would cut
    // off.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {"X junk\n", "Unknown message type: X - skipping this message"},
        {"S'v'NI\n", ""},
        {"S'v'QQ 5\n", "Unrecognised type QQ"},
        {"S'v\n", ""},
        {"S'" + longName + "'NI 5\n", "!Truncated ["},
        {"S'v'NI abc\n", "Malformed number"},
        {"S'v'NI " + std::string(300, '7') + "\n", "Number too long"},
        {"P'" + std::string(200, 'p') + "'\nS'" + std::string(100, 'q') + "'NI 1\nP''\n", "Path too long"},
        {"S'v'LI " + [] {
             // Builds 1 followed by 300 more, 301 values in all.
             std::string values = "1";
             for (int i = 0; i < 300; ++i)
                 values += ",1";
             return values;
         }() + "\n",
         "Too many values"},
        {std::string("\x01\xff\x7f\x00 ''' \x80\n", 11), "Unknown message type"},
        {"E'v'NI 0\n", ""},
        {"E'v'NE'a','b'\n", ""},
    };
    TweakClient client(port);
    for (const auto& test : cases) {
        // A fresh capture for each case limits each check to the diagnostics of that one input.
        TweakTest::DebugCapture capture;
        value = 0;
        // The valid set and the listing after each bad input show the session resumed; a case with
        // an empty message checks only this, since every text contains it.
        exchange(client, test.input + "S'v'NI 5\nL''\n");
        EXPECT_EQ(value, 5) << test.input.substr(0, 40);
        EXPECT_THAT(capture.text(), HasSubstr(test.message)) << test.input.substr(0, 40);
    }
}

// Bytes a diagnostic did not understand are quoted, never passed on raw:
// every byte outside printable ASCII shows as \xNN.
TEST_F(Rivlet2ProtocolTest, DiagnosticsQuoteForeignBytesAsHexEscapes)
{
    int value = 0;
    TweakVar::addInt("v", &value, 0, 100);
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"\x80junk\n", "Unknown message type: \\x80 - skipping this message"},
        {"\x01junk\n", "Unknown message type: \\x01 - skipping this message"},
        {"S'v'Q\xE9 5\n", "Unrecognised type Q\\xE9\n"},
        {"S'v'\x7F\x1B 5\n", "Unrecognised type \\x7F\\x1B\n"},
        {"S'" + std::string(300, '\x8A') + "'NI 5\n", "!Truncated [" + [] {
             // The diagnostic keeps 255 of the 300 bytes, each shown as a hex escape.
             std::string escaped;
             for (int i = 0; i < 255; ++i)
                 escaped += "\\x8A";
             return escaped;
         }() + "]\n"},
        {"P'\xE2 -" + std::string(200, 'p') + "'\nS'" + std::string(100, 'q') + "'NI 1\nP''\n",
         "Path too long - skipping this message: \\xE2 -pp"},
    };
    TweakClient client(port);
    for (const auto& test : cases) {
        TweakTest::DebugCapture capture;
        value = 0;
        exchange(client, test.input + "S'v'NI 5\nL''\n");
        EXPECT_EQ(value, 5) << test.message;
        EXPECT_THAT(capture.text(), HasSubstr(test.message));
    }
}

// Whatever a client sends, the server's diagnostics hold printable ASCII and
// line ends only, and the next client gets the exact listing.
TEST_F(Rivlet2ProtocolTest, RandomBytesLeaveOnlyPrintableDiagnostics)
{
    int value = 3;
    TweakVar::addInt("v", &value, 0, 100);
    // A fixed seed makes a failing byte sequence reproducible.
    std::mt19937 random(20240611);
    // 64 KiB of noise is sent at once and then the socket is closed, so the server must parse all
    // of it and then notice the close.
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());

    TweakTest::DebugCapture capture;
    {
        TweakClient client(port);
        ASSERT_TRUE(client.send(noise));
        client.close();
    }
    // Up to 5000 one-millisecond rounds, ending once the close is logged, so the checks below see
    // every diagnostic.
    for (int round = 0; round < 5000 && !capture.contains("Closing socket..."); ++round) {
        RServer::poll(0, false);
        usleep(1000);
    }
    const std::string text = capture.text();
    EXPECT_THAT(text, HasSubstr("Closing socket..."));
    EXPECT_FALSE(text.empty());
    // Only line feeds and bytes 0x20 to 0x7E may appear; ASSERT stops at the first other byte and
    // prints its value.
    for (const char c : text)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(static_cast<unsigned char>(c));

    // A new client still gets the exact listing, so the noise changed no variable and left no
    // prefix behind.
    TweakClient next(port);
    EXPECT_THAT(exchange(next, "L''\n"), ElementsAre("T''", "E'v'NI0 100 3", "D''"));
}

TEST_F(Rivlet2ProtocolTest, AClientThatStopsInsideAMessageLosesItsSession)
{
    int value = 0;
    TweakVar::addInt("v", &value, 0, 100);
    TweakClient client(port);
    // No line feed follows, so the message never completes.
    client.send("S'v'NI");
    serve(10);
    // The server must drop the client within 2 s, and the unfinished set must not store anything.
    EXPECT_TRUE(client.waitForClose(2000));
    EXPECT_EQ(value, 0);

    TweakClient next(port);
    // The session that was dropped can be used again: a new client's set goes through.
    send(next, "S'v'NI 9\n");
    EXPECT_EQ(value, 9);
}

TEST_F(Rivlet2ProtocolTest, AClientThatNeverReadsIsClosedAfterTheWriteTimeout)
{
    std::vector<std::unique_ptr<int>> variables;
    // Forty names of over 200 bytes each make one listing several KiB, so the replies soon fill
    // the client's small buffer.
    for (int i = 0; i < 40; ++i) {
        variables.push_back(std::make_unique<int>(i));
        TweakVar::addInt((std::string(200, 'x') + std::to_string(i)).c_str(), variables.back().get(), 0, 100);
    }
    TweakTest::DebugCapture capture;
    // 4096 shrinks the receive buffer, and the client never reads, so the server's writes back up.
    TweakClient silent(port, 4096);
    std::string requests;
    for (int i = 0; i < 64; ++i)
        requests += "L''\n";
    bool closed = false;
    // Sends 64 listing requests per round, for at most 100 rounds, until the server logs that it
    // gave up on the client.
    for (int round = 0; round < 100 && !closed; ++round) {
        silent.send(requests);
        serve(1);
        closed = capture.contains("the client takes no data");
    }
    EXPECT_TRUE(closed);

    TweakClient next(port);
    // 42 lines: T'', one entry for each of the 40 variables, and D''.
    EXPECT_EQ(exchange(next, "L''\n").size(), 42u);
}

TEST(Rivlet2NetworkStartTest, ABusyPortFailsToBindWithAClearMessage)
{
    TweakTest::DebugCapture capture;
    RIV::Server first(1);
    ASSERT_EQ(first.start(0), RIV::startOk);
    // A second start on a running server is refused as already started.
    EXPECT_EQ(first.start(0), RIV::startAlreadyStarted);

    RIV::Server second(1);
    // The second server asks for the first server's port, so bind fails, port() stays 0, and the
    // message carries the system's error text.
    EXPECT_EQ(second.start(first.port()), RIV::startBindFailed);
    EXPECT_EQ(second.port(), 0);
    EXPECT_THAT(capture.text(), HasSubstr("cannot bind TCP port " + std::to_string(first.port()) +
                                          ": Address already in use"));
}

// Keeps what a session writes; reads nothing.
class RecordingSide final : public RIV::SessionPrivateBase {
public:
    RecordingSide(RIV::Session& session, std::string& written) : SessionPrivateBase(session), m_written(written) {}

    bool isConnected() const override { return true; }
    void attach(int) override {}
    int socket() const override { return -1; }
    void close() override {}
    // Every read reports readClosed; this side only records output.
    int readChar(char&, bool) override { return RIV::readClosed; }
    void write(const char* bytes, int length) override
    {
        // A negative length means a zero-terminated text, measured with strlen; otherwise exactly
        // length bytes are kept.
        m_written.append(bytes, length < 0 ? std::strlen(bytes) : std::size_t(length));
    }
    bool hasBufferedInput() const override { return false; }

private:
    std::string& m_written;
};

class RecordingSession final : public RIV::Session {
public:
    // written is constructed before the constructor body runs, so the side can hold a reference to
    // it; the session owns the side through the unique_ptr.
    RecordingSession() { setSocketSide(std::make_unique<RecordingSide>(*this, written)); }
    std::string written;
};

// A whole listing: the entries come from the start position on, one per
// call, until the producer answers that none follow.
TEST(Rivlet2ListingTest, AWholeListingWrapsTheEntriesItIsGiven)
{
    RecordingSession session;
    std::vector<std::size_t> asked;
    // Starting at 3, the producer writes v3 and v4 and refuses at 5, so it is asked three times,
    // and its writes land between T'dir' and D'dir'.
    session.writeListing("dir", 3, [&](std::size_t& position) {
        asked.push_back(position);
        if (position >= 5)
            return false;
        // Index -1 writes a plain S message without an element index, as in S'v3'NI30.
        session.writeIntValue(("v" + std::to_string(position)).c_str(), int(position) * 10, -1);
        ++position;
        return true;
    });
    EXPECT_EQ(session.written, "T'dir'\nS'v3'NI30\nS'v4'NI40\nD'dir'\n");
    EXPECT_THAT(asked, ElementsAre(3u, 4u, 5u));

    session.written.clear();
    // A producer that refuses at once still yields the opening and closing lines.
    session.writeListing("", 0, [](std::size_t&) { return false; });
    EXPECT_EQ(session.written, "T''\nD''\n");
}

// The base session prints a trace line for each request it receives.
TEST(Rivlet2SessionTraceTest, TheBaseSessionTracesEveryRequest)
{
    TweakTest::DebugCapture capture;
    RIV::Session session;
    RIV::Server server(1);
    server.addSession(&session);
    ASSERT_EQ(server.start(0), RIV::startOk);
    TweakClient client(server.port());
    // One request of each kind; the trace lines checked below show how each one was read.
    client.send("L'x'\nT'y'\nD'z'\nN'n' 2\nE'd'ND\nE'i'NI1 2 3\nE'f'EF0 1065353216 4 1065353216\n"
                "E'b'NB0 1 1\nE'e'NE'p','q' 'q'\nS's'LS'u','w'\n");
    // Polling stops once the last request's trace appears, after at most 20 rounds.
    for (int round = 0; round < 20 && !capture.contains("entry: string s[1] = w"); ++round)
        server.poll(0, false);

    const std::string text = capture.text();
    for (const char* line : {"list: x\n", "startlist: y\n", "endlist: z\n", "len: n (2 entries)\n",
                             "entry: directory: d\n", "entry: integer: i  range 1 - 2\n",
                             "entry: integer: i[-1] = 3\n", "entry: float: f  range 0",
                             "entry: float: f[4] = 1", "entry: bool: b[-1] = 1\n",
                             "entry: start enum strings e\n", "entry: enum e  1 = q\n", "entry: enum e[-1] = q\n",
                             "entry: string s[0] = u\n", "entry: string s[1] = w\n"})
        EXPECT_THAT(text, HasSubstr(line));

    // High and control bytes in a name or a string must appear in the trace as hex escapes.
    client.send("L'\x8A\xC3'\nS's'NS'\x80\x1B'\n");
    for (int round = 0; round < 20 && !capture.contains("entry: string s[-1] = \\x80"); ++round)
        server.poll(0, false);
    EXPECT_THAT(capture.text(), HasSubstr("list: \\x8A\\xC3\n"));
    EXPECT_THAT(capture.text(), HasSubstr("entry: string s[-1] = \\x80\\x1B\n"));
}

} // namespace
