#pragma once
// The socket side of a session: reading characters and whole messages of the
// tweak protocol, and writing bytes back.
#include <chrono>
#include <cstddef>
#include <string>

namespace RIV {

class Session;

// How long the socket side waits on a slow peer before it gives up.
struct Timeouts {
    int readMs = 5000;     // for each character inside a message
    int writeMs = 5000;    // for the socket to take more bytes
    int messageMs = 10000; // for one whole message
};

// Result of readChar and readMessage.
enum ReadResult : int {
    readOk = 0,         // a character; the next message may be read
    readLineEnd = 1,    // inside a message: a line end; the pass ends
    readWouldBlock = 2, // nothing waiting at a message start
    readClosed = 3,     // the connection is gone; close the session
};

constexpr int maxPathLength = 255;    // prefix plus name
constexpr int maxNameLength = 256;    // quoted names and paths, terminator included
constexpr int maxValueLength = 512;   // quoted string and enum values, terminator included
constexpr int maxNumberLength = 256;  // characters of one number token
constexpr int maxListValues = 256;    // values of one message

class SessionPrivateBase {
public:
    explicit SessionPrivateBase(Session& session);
    virtual ~SessionPrivateBase();
    SessionPrivateBase(const SessionPrivateBase&) = delete;
    SessionPrivateBase& operator=(const SessionPrivateBase&) = delete;

    virtual bool isConnected() const = 0;
    // Takes over a connected socket and starts from a fresh state.
    virtual void attach(int socket) = 0;
    virtual int socket() const = 0;
    virtual void close() = 0;
    // Out of a message: readOk, readWouldBlock or readClosed, without waiting.
    // Inside a message: readOk, readLineEnd (carriage return or line feed) or
    // readClosed after the read time-out or the message deadline.
    virtual int readChar(char& character, bool insideMessage) = 0;
    // Length -1 writes a terminated text.
    virtual void write(const char* bytes, int length) = 0;
    // True when received bytes wait to be read.
    virtual bool hasBufferedInput() const = 0;

    // Reads and carries out one message; a ReadResult.
    int readMessage();

    const char* prefix() const { return m_prefix; }
    Session& session() const { return m_session; }
    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    const Timeouts& timeouts() const { return m_timeouts; }
    // A descriptor that turns readable when the server stops; waits inside
    // a message end then. -1: none.
    void setInterrupt(int fd) { m_interruptFd = fd; }
    int interruptFd() const { return m_interruptFd; }

protected:
    // Forgets what an earlier connection left behind.
    void resetState();
    // True while a message is being read and answered.
    bool insideMessage() const { return m_insideMessage; }
    // Sends what was written while the message was answered.
    virtual void flushOutput() {}
    // The time left for the message being read; 0 when none is being read.
    int messageTimeLeftMs() const;

private:
    friend class MessageReader;
    using Clock = std::chrono::steady_clock;

    Session& m_session;
    char m_prefix[maxPathLength + 1] = {};
    Timeouts m_timeouts;
    int m_interruptFd = -1;
    Clock::time_point m_messageDeadline{};
    bool m_insideMessage = false;
};

// The socket side over a POSIX stream socket, non-blocking once attached.
class SessionPrivate final : public SessionPrivateBase {
public:
    explicit SessionPrivate(Session& session);
    ~SessionPrivate() override;

    bool isConnected() const override { return m_socket >= 0; }
    void attach(int socket) override;
    int socket() const override { return m_socket; }
    void close() override;
    int readChar(char& character, bool insideMessage) override;
    void write(const char* bytes, int length) override;
    bool hasBufferedInput() const override { return m_bufferStart < m_bufferEnd; }

protected:
    void flushOutput() override;

private:
    int receiveInto(bool insideMessage);
    bool waitFor(short events, int timeoutMs) const;
    void sendAll(const char* bytes, std::size_t length);

    int m_socket = -1;
    // A reply is gathered here and leaves in one send.
    std::string m_output;
    char m_buffer[512];
    int m_bufferStart = 0;
    int m_bufferEnd = 0;
};

} // namespace RIV
