/*
 * Serves tweak sessions over TCP from one poll loop. poll gathers the interrupt event descriptor,
 * the listening socket and each connected session's socket; it then either returns on interrupt,
 * or accepts into the first unconnected session and reads a bounded number of messages from each
 * ready one. Sessions are borrowed pointers added before start, which inits them and then opens a
 * nonblocking listener.
 */
#include "riv/server.h"

#include "riv/session.h"

#include <Core/Debug.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace RIV {

namespace {

// The listening socket shares these places with the session sockets; the interrupt descriptor
// takes the one extra entry.
constexpr int maxPolledSockets = 64;
// A client that keeps sending cannot keep the others waiting beyond this.
constexpr int maxMessagesPerPass = 64;

} // namespace

Server::Server(int capacity) : m_capacity(std::max(0, capacity))
{
    m_sessions.reserve(std::size_t(m_capacity));
    // Nonblocking and close-on-exec; if creation fails it stays -1, and interrupt and poll then do
    // without it.
    m_interruptFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Server::~Server()
{
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
    if (m_interruptFd >= 0)
        ::close(m_interruptFd);
}

void Server::interrupt()
{
    if (m_interruptFd < 0)
        return;
    const std::uint64_t one = 1;
    // The counter is not read back here, so once written it keeps the descriptor readable for
    // every later poll; a write cut short by a signal is retried.
    while (::write(m_interruptFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool Server::addSession(Session* session)
{
    if (!session || int(m_sessions.size()) >= m_capacity)
        return false;
    m_sessions.push_back(session);
    return true;
}

int Server::start(int port)
{
    if (m_started)
        return startAlreadyStarted;
    // Set before the session inits, so a start that fails in an init still counts and cannot be
    // run again.
    m_started = true;
    for (Session* session : m_sessions) {
        // The first nonzero init result is returned as is, and no socket is opened.
        if (const int result = session->init(); result != 0)
            return result;
    }
    Core::debugPrintf("init - server listening on port %d\n", port);
    return openListener(port);
}

int Server::openListener(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        const int error = errno;
        Core::debugPrintf("Tweak server: cannot create a socket: %s\n", std::strerror(error));
        return startNoSocket;
    }
    // SO_REUSEADDR lets a restarted server bind the port while old connections linger; a failure
    // to set it is ignored.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        Core::debugPrintf("Tweak server: cannot bind TCP port %d: %s\n", port, std::strerror(error));
        if (error == EACCES && port < 1024)
            Core::debugPrintf("Tweak server: ports below 1024 need root or CAP_NET_BIND_SERVICE; "
                              "set RIVLET_PORT to use another port\n");
        ::close(listener);
        return startBindFailed;
    }
    if (::listen(listener, 1) != 0) {
        const int error = errno;
        Core::debugPrintf("Tweak server: cannot listen on TCP port %d: %s\n", port, std::strerror(error));
        ::close(listener);
        return startListenFailed;
    }
    m_listenSocket = listener;
    return startOk;
}

int Server::port() const
{
    if (m_listenSocket < 0)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and getsockname reports the one it chose.
    if (::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void Server::poll(int seconds, bool wait)
{
    pollfd entries[maxPolledSockets + 1];
    Session* owners[maxPolledSockets + 1];
    int count = 0;
    if (m_interruptFd >= 0) {
        entries[count] = {m_interruptFd, POLLIN, 0};
        owners[count++] = nullptr;
    }
    const int firstSocket = count;
    if (m_listenSocket >= 0) {
        entries[count] = {m_listenSocket, POLLIN, 0};
        owners[count++] = nullptr;
    }
    for (Session* session : m_sessions) {
        // Once the cap is reached, the remaining sessions are not polled this pass.
        if (count == firstSocket + maxPolledSockets || !session->isConnected())
            continue;
        const int socket = session->socketSide()->socket();
        const bool duplicate = std::any_of(entries, entries + count, [socket](const pollfd& entry) {
            return entry.fd == socket;
        });
        // A socket shared by two sessions is polled and read only once, for the first of them.
        if (duplicate)
            continue;
        entries[count] = {socket, POLLIN, 0};
        owners[count++] = session;
    }

    // Bytes already received count as readable, so they need no wait.
    const bool buffered = std::any_of(owners, owners + count, [](const Session* session) {
        return session && session->socketSide()->hasBufferedInput();
    });
    // With wait set, seconds of 0 or less give -1 (no bound) and 3 gives 3000 ms; no wait, or
    // buffered input, gives 0.
    const int timeoutMs = !wait || buffered ? 0 : seconds <= 0 ? -1 : seconds * 1000;
    // A failed poll, for example one cut short by a signal, still serves buffered input; otherwise
    // the pass ends.
    if (::poll(entries, nfds_t(count), timeoutMs) < 0 && !buffered)
        return;
    // Once interrupted, poll serves nothing more, in this pass or in any later one.
    if (firstSocket > 0 && entries[0].revents != 0)
        return;

    for (int i = firstSocket; i < count; ++i) {
        // Any revents, error or hangup included, counts as ready; a null owner past firstSocket
        // can only be the listening socket.
        const bool ready = entries[i].revents != 0 || (owners[i] && owners[i]->socketSide()->hasBufferedInput());
        if (!ready)
            continue;
        if (owners[i])
            readMessages(*owners[i]);
        else
            accept();
    }
}

void Server::accept()
{
    const int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0)
        return;
    const auto free = std::find_if(m_sessions.begin(), m_sessions.end(),
                                   [](const Session* session) { return !session->isConnected(); });
    // With no free session, or with a free one that has no socket side, the new connection is
    // closed at once.
    if (free == m_sessions.end() || !(*free)->socketSide()) {
        ::close(socket);
        return;
    }
    SessionPrivateBase* side = (*free)->socketSide();
    // Timeouts and the interrupt descriptor are set on the side before the socket is attached and
    // onConnect runs.
    side->setTimeouts(m_timeouts);
    side->setInterrupt(m_interruptFd);
    side->attach(socket);
    (*free)->onConnect();
}

void Server::readMessages(Session& session)
{
    SessionPrivateBase* side = session.socketSide();
    for (int message = 0; message < maxMessagesPerPass; ++message) {
        const int result = side->readMessage();
        if (result == readOk)
            continue;
        // Only readClosed closes the side; any other result ends this pass and leaves the
        // connection for the next poll.
        if (result == readClosed)
            side->close();
        return;
    }
}

} // namespace RIV
