#pragma once
// The listening side of the tweak protocol: accepts connections into a fixed
// table of sessions and reads the messages of each readable one.
#include "riv/sessionprivate.h"

#include <vector>

namespace RIV {

class Session;

// Start codes.
enum StartResult : int {
    startOk = 0,
    startAlreadyStarted = 2,
    startNoSocket = 3,
    startBindFailed = 4,
    startListenFailed = 5,
};

class Server {
public:
    explicit Server(int capacity);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // False when the table is full. The session stays owned by the caller.
    bool addSession(Session* session);
    // Inits every session, then listens on the port (0: any free port).
    int start(int port);
    // Waits up to the given seconds (0: without bound) when wait is set,
    // accepts a pending connection and reads the readable sessions.
    void poll(int seconds, bool wait);

    // Wakes a poll and any session waiting inside a message, now and from
    // now on: the owner is stopping. Safe from any thread.
    void interrupt();

    // The port actually listened on; 0 when not listening.
    int port() const;
    // Applies to sessions connected from now on.
    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    int sessionCount() const { return int(m_sessions.size()); }
    Session* session(int index) const { return m_sessions[std::size_t(index)]; }

private:
    int openListener(int port);
    void accept();
    void readMessages(Session& session);

    int m_capacity;
    std::vector<Session*> m_sessions;
    int m_listenSocket = -1;
    int m_interruptFd = -1; // readable once interrupted
    bool m_started = false;
    Timeouts m_timeouts;
};

} // namespace RIV
