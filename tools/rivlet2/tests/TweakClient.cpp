/*
 * Implements the test client over a blocking POSIX TCP socket. The constructor connects to the
 * loopback address, and send pushes every byte out. Reading goes through fill, which waits with
 * poll and appends one recv's worth to m_pending. readLine and readUntil cut complete lines from
 * that buffer against a steady-clock deadline. waitForClose drains the buffer until the peer's end
 * of stream sets m_ended, after which fill never reads again.
 */
#include "TweakClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TweakTest {

TweakClient::TweakClient(int port, int receiveBuffer)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    // Set before connect so the size applies from the handshake on; the write time-out test passes
    // 4096.
    if (receiveBuffer > 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the socket is closed and m_socket becomes -1, which isConnected reports.
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        close();
}

TweakClient::~TweakClient()
{
    close();
}

void TweakClient::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool TweakClient::send(std::string_view bytes)
{
    while (!bytes.empty() && m_socket >= 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process; a short send leaves the rest of the bytes for the next round.
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(std::size_t(sent));
    }
    // True only when every byte went out; an unconnected client returns false unless bytes was
    // empty.
    return bytes.empty();
}

bool TweakClient::fill(int timeoutMs)
{
    if (m_socket < 0 || m_ended)
        return false;
    pollfd entry{m_socket, POLLIN, 0};
    // A time-out or poll error returns false without ending the stream, so a later call may still
    // read.
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
    // Zero bytes means the peer closed in order; that and a read error both mark the stream ended
    // for good.
    if (received <= 0) {
        m_ended = true;
        return false;
    }
    m_pending.append(buffer, std::size_t(received));
    return true;
}

bool TweakClient::readLine(std::string& line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered are returned before any waiting, so a 0 ms limit still yields
        // them; a carriage return before the line feed stays in the line.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time shrinks each round, so several partial reads share one deadline
        // instead of each getting the full limit.
        if (left.count() <= 0 || !fill(int(left.count())))
            return false;
    }
}

std::vector<std::string> TweakClient::readUntil(std::string_view lastLine, int timeoutMs)
{
    std::vector<std::string> lines;
    std::string line;
    // Each line gets the whole time limit again, so the total wait may exceed timeoutMs; on
    // time-out the lines read so far come back without lastLine.
    while (readLine(line, timeoutMs)) {
        lines.push_back(line);
        if (line == lastLine)
            break;
    }
    return lines;
}

bool TweakClient::waitForClose(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Unread replies are discarded because only the end of stream matters here. If the client
        // closed its own socket, fill fails at once, and this loops until the deadline and returns
        // false.
        m_pending.clear();
        fill(int(left.count()));
    }
    return true;
}

// For example, {"a", "b"} gives "a\nb\n", and no lines give an empty string.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace TweakTest
