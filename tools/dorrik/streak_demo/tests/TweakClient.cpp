/*
 * Blocking loopback TCP client for the tweak server: it connects, sends the whole request, then
 * collects the reply until a marker appears, the server goes quiet or a deadline passes.
 */
#include "TweakClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

std::string tweakExchange(int port, const std::string& text, const std::string& until)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // A failed connect or a short send skips reading and yields an empty reply.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        // At most 5 seconds of waiting, whichever stop condition applies.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((until.empty() || reply.find(until) == std::string::npos) &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd readable{s, POLLIN, 0};
            // With no marker, 300 ms of silence ends the read; with a marker, a 100 ms timeout
            // only loops again until the deadline.
            if (::poll(&readable, 1, until.empty() ? 300 : 100) <= 0) {
                if (until.empty())
                    break;
                continue;
            }
            char buffer[512];
            const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
            // The server closing or a read error ends the loop with whatever has arrived.
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(s);
    return reply;
}
