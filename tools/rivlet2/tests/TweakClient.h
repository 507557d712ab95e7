#pragma once
// A plain TCP client of the tweak protocol for tests: connects to 127.0.0.1,
// sends raw bytes and reads whole lines with a time limit.
#include <string>
#include <string_view>
#include <vector>

namespace TweakTest {

class TweakClient {
public:
    // Connects at once; isConnected() tells whether it worked. A receive
    // buffer size above 0 is set before connecting.
    explicit TweakClient(int port, int receiveBuffer = 0);
    ~TweakClient();
    TweakClient(const TweakClient&) = delete;
    TweakClient& operator=(const TweakClient&) = delete;

    bool isConnected() const { return m_socket >= 0; }
    bool send(std::string_view bytes);
    // One line without its line feed; false on time-out or end of stream.
    bool readLine(std::string& line, int timeoutMs = 5000);
    // Lines up to and including the first equal to the last line given.
    std::vector<std::string> readUntil(std::string_view lastLine, int timeoutMs = 5000);
    // True when the server closed the connection within the time.
    bool waitForClose(int timeoutMs);
    void close();

private:
    bool fill(int timeoutMs);

    int m_socket = -1;
    std::string m_pending;
    bool m_ended = false;
};

// Lines joined, each followed by a line feed.
std::string joinLines(const std::vector<std::string>& lines);

} // namespace TweakTest
