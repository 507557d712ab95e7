/*
 * Reads tweak-protocol messages off a POSIX socket, turns each one into calls on the Session, and
 * carries the replies back. readMessage drops blanks between messages without waiting, sets a
 * deadline for the whole message, then hands the first letter to a MessageReader, which pulls
 * characters through readChar and parses the fields of that one line. Inside a message readChar
 * waits with poll up to the read time-out or the deadline, and reports each carriage return or
 * line feed as readLineEnd, which the reader's steps turn into stepCut. Bytes passed to write
 * while a message is handled gather in m_output and leave in one send when readMessage ends, or
 * earlier at maxHeldOutput.
 */
#include "riv/sessionprivate.h"

#include "riv/printable.h"
#include "riv/session.h"

#include <Core/Debug.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace RIV {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The index of the next element; an index at the int limit stays there.
int nextIndex(int index)
{
    // -1 stays -1, so single-form entries keep reporting -1; 0 becomes 1 for the next list
    // element; INT_MAX stays put instead of overflowing.
    return index >= 0 && index < INT_MAX ? index + 1 : index;
}

// The decimal value of the token's leading part ("-"? digits), saturated to int.
int convertSaturated(const char* token, int length)
{
    // Only a leading "-" and the digits after it count, and the first other character ends the
    // value, so "12-3" gives 12 and "-" alone gives 0. The loop stops once the value passes
    // INT_MAX + 1, which keeps the 64-bit sum far from overflow; the clamp then folds it in, so
    // "-2147483648" gives INT_MIN and "99999999999" gives INT_MAX.
    int position = 0;
    const bool negative = length > 0 && token[0] == '-';
    if (negative)
        ++position;
    std::int64_t value = 0;
    for (; position < length && isDigit(token[position]); ++position) {
        value = value * 10 + (token[position] - '0');
        if (value > std::int64_t(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

int kindOfLetter(char letter)
{
    // 0 for any letter that names no kind; readTypeCode abandons the message on it.
    switch (letter) {
    case 'D': return typeDirectory;
    case 'I': return typeInt;
    case 'F': return typeFloat;
    case 'B': return typeBool;
    case 'S': return typeString;
    case 'E': return typeEnum;
    default: return 0;
    }
}

// A long listing leaves in pieces of about this size.
constexpr std::size_t maxHeldOutput = 64 * 1024;

} // namespace

// Parses the fields of one message after its letter and calls the session.
class MessageReader {
public:
    // readMessage makes a new reader for each message, so m_lineEnded and m_last start cleared and
    // m_path empty every time.
    explicit MessageReader(SessionPrivateBase& side) : m_side(side), m_session(side.session()) {}

    int read(char letter);

private:
    // stepOk goes on; stepCut means the line ended where more was needed; stepClosed means the
    // connection is gone; stepAbandon means the message is malformed and the rest of its line is
    // dropped.
    enum Step { stepOk, stepCut, stepClosed, stepAbandon };

    int finish(Step step, int result);
    Step next(char& c);
    Step skipLine();
    Step readQuoted(char* out, int size);
    Step readNumber(int& value, bool allowPoint);
    Step readField(int& value, bool allowPoint);
    Step readTypeCode(EntryType& type);
    Step readPath();
    Step readIndex(EntryType type, int& index);
    Step afterText(bool& more);

    int readPrefix();
    int readPathMessage(char letter);
    int readLength();
    int readEntry(bool withRange);
    Step readNumbers(EntryType type, bool withRange);
    Step readBools(EntryType type, bool withRange);
    Step readStrings(EntryType type, bool withRange);
    Step readEnums(EntryType type, bool withRange);

    SessionPrivateBase& m_side;
    Session& m_session;
    // The prefix joined to the last quoted name; every Session callback gets this, and readPath
    // keeps it within maxPathLength characters.
    char m_path[maxPathLength + 1] = {};
    // The character that ended the last number or quoted value; a "," here tells the value loops
    // that another value follows.
    char m_last = 0;
    // Set once a line end is read; after that finish reads nothing more, so the start of the next
    // message is not eaten.
    bool m_lineEnded = false;
};

int MessageReader::read(char letter)
{
    // An unknown letter drops the rest of its line and still answers readOk, so the connection
    // goes on.
    switch (letter) {
    case 'P': return readPrefix();
    case 'L':
    case 'T':
    case 'D': return readPathMessage(letter);
    case 'N': return readLength();
    case 'E': return readEntry(true);
    case 'S': return readEntry(false);
    default:
        Core::debugPrintf("Unknown message type: %s - skipping this message\n",
                          printable(std::string_view(&letter, 1)).c_str());
        return finish(stepAbandon, readOk);
    }
}

// Turns the last step into the message's result; the rest of an abandoned or
// finished line is read away so the next message starts on a fresh line.
int MessageReader::finish(Step step, int result)
{
    // The line end was already consumed where more fields were needed, so nothing is skipped and
    // the caller sees readLineEnd.
    if (step == stepCut)
        return readLineEnd;
    if (step == stepClosed)
        return readClosed;
    // Whatever is left on the line is dropped, such as a trailing ";"; a close seen while skipping
    // wins over the result.
    if (!m_lineEnded && skipLine() == stepClosed)
        return readClosed;
    // An abandoned message answers readOk, so one malformed line does not end the connection.
    return step == stepAbandon ? readOk : result;
}

MessageReader::Step MessageReader::next(char& c)
{
    // Every character inside a message comes through here; a line end is recorded in m_lineEnded
    // and m_last and comes back as stepCut rather than as data.
    switch (m_side.readChar(c, true)) {
    case readOk: return stepOk;
    case readLineEnd:
        m_lineEnded = true;
        m_last = c;
        return stepCut;
    default: return stepClosed;
    }
}

MessageReader::Step MessageReader::skipLine()
{
    // Reads up to and including the line end; reaching it counts as success.
    char c;
    for (;;) {
        const Step step = next(c);
        if (step == stepCut)
            return stepOk;
        if (step != stepOk)
            return step;
    }
}

MessageReader::Step MessageReader::readQuoted(char* out, int size)
{
    // Characters before the opening quote are skipped, so blanks may come before a value; a line
    // end anywhere in here cuts the message.
    char c;
    do {
        if (const Step step = next(c); step != stepOk)
            return step;
    } while (c != '\'');

    int length = 0;
    for (;;) {
        if (const Step step = next(c); step != stepOk)
            return step;
        if (c == '\'')
            break;
        // A backslash makes the next character literal, so 'it\'s' reads as it's.
        if (c == '\\') {
            if (const Step step = next(c); step != stepOk)
                return step;
        }
        // Up to size - 1 characters fit; one more abandons the message, so with size 256 a
        // 255-character text is kept and a 256th character is refused.
        if (length == size - 1) {
            out[length] = 0;
            Core::debugPrintf("!Truncated [%s]\n", printable(out).c_str());
            return stepAbandon;
        }
        out[length++] = c;
    }
    out[length] = 0;
    return stepOk;
}

// A number token; the character that ended it is kept in m_last.
MessageReader::Step MessageReader::readNumber(int& value, bool allowPoint)
{
    char c;
    // Leading spaces and tabs are skipped; any other character that is not a digit or "-" abandons
    // the message.
    do {
        if (const Step step = next(c); step != stepOk)
            return step;
    } while (c == ' ' || c == '\t');
    if (!isDigit(c) && c != '-') {
        Core::debugPrintf("Malformed number - skipping this message\n");
        return stepAbandon;
    }

    char token[maxNumberLength];
    int length = 0;
    token[length++] = c;
    // The token runs until a character outside the digits, "-" and, when allowed, "."; a line end
    // also ends it and is not consumed twice.
    for (;;) {
        const Step step = next(c);
        if (step == stepClosed)
            return step;
        if (step == stepCut)
            break;
        if (!isDigit(c) && c != '-' && !(allowPoint && c == '.'))
            break;
        // A token longer than maxNumberLength abandons the message instead of running past the end
        // of token.
        if (length == maxNumberLength) {
            Core::debugPrintf("Number too long - skipping this message\n");
            return stepAbandon;
        }
        token[length++] = c;
    }
    // A "," kept here tells the value loops that another value follows on the line.
    m_last = c;
    value = convertSaturated(token, length);
    return stepOk;
}

// A number that more fields must follow on the same line.
MessageReader::Step MessageReader::readField(int& value, bool allowPoint)
{
    // A number ended by the line end is whole, but the caller still needs more fields, so that
    // becomes stepCut; an "E" message whose line stops right after its min therefore yields
    // readLineEnd.
    const Step step = readNumber(value, allowPoint);
    if (step == stepOk && m_lineEnded)
        return stepCut;
    return step;
}

MessageReader::Step MessageReader::readTypeCode(EntryType& type)
{
    // A form letter then a kind letter: "LI" gives typeInt | formList, "EF" gives typeFloat |
    // formElement, and any first letter other than E or L gives the single form.
    char code[3] = {};
    for (int i = 0; i < 2; ++i) {
        if (const Step step = next(code[i]); step != stepOk)
            return step;
    }
    const int kind = kindOfLetter(code[1]);
    if (kind == 0) {
        Core::debugPrintf("Unrecognised type %s\n", printable(std::string_view(code, 2)).c_str());
        return stepAbandon;
    }
    const int form = code[0] == 'E' ? formElement : code[0] == 'L' ? formList : formSingle;
    type = kind | form;
    return stepOk;
}

// The quoted name, joined to the connection's prefix.
MessageReader::Step MessageReader::readPath()
{
    // With a prefix "game/" and a name "speed", m_path becomes "game/speed"; a join longer than
    // maxPathLength abandons the message, so m_path never overflows.
    char name[maxNameLength];
    if (const Step step = readQuoted(name, maxNameLength); step != stepOk)
        return step;
    const std::size_t prefixLength = std::strlen(m_side.prefix());
    const std::size_t nameLength = std::strlen(name);
    if (prefixLength + nameLength > std::size_t(maxPathLength)) {
        Core::debugPrintf("Path too long - skipping this message: %s%s\n", printable(m_side.prefix()).c_str(),
                          printable(name).c_str());
        return stepAbandon;
    }
    std::memcpy(m_path, m_side.prefix(), prefixLength);
    std::memcpy(m_path + prefixLength, name, nameLength + 1);
    return stepOk;
}

MessageReader::Step MessageReader::readIndex(EntryType type, int& index)
{
    // The single form reports -1 and the list form starts at 0 and counts up; only the element
    // form reads its index from the line, where values must still follow.
    const int form = type & formMask;
    index = form == formList ? 0 : -1;
    if (form != formElement)
        return stepOk;
    return readField(index, false);
}

// After a quoted value: true in more when a "," announces another.
MessageReader::Step MessageReader::afterText(bool& more)
{
    char c;
    // A line end right after the closing quote is a clean finish, with m_lineEnded set so finish
    // skips nothing; any character other than "," ends the list, and finish then drops the rest of
    // the line.
    const Step step = next(c);
    more = step == stepOk && c == ',';
    m_last = c;
    return step == stepCut ? stepOk : step;
}

int MessageReader::readPrefix()
{
    char prefix[maxNameLength];
    // The prefix is stored as sent, with no "/" added, since readPath joins it to names directly;
    // a prefix that fails to read leaves the old one in place.
    const Step step = readQuoted(prefix, maxNameLength);
    if (step == stepOk)
        std::memcpy(m_side.m_prefix, prefix, std::strlen(prefix) + 1);
    return finish(step, readOk);
}

int MessageReader::readPathMessage(char letter)
{
    const Step step = readPath();
    if (step != stepOk)
        return finish(step, readOk);
    // L, T and D differ only in which Session callback gets the path.
    if (letter == 'L')
        m_session.list(m_path);
    else if (letter == 'T')
        m_session.startList(m_path);
    else
        m_session.endList(m_path);
    return finish(stepOk, readOk);
}

int MessageReader::readLength()
{
    Step step = readPath();
    int count = 0;
    // len is called only when both the path and the count were read; a cut line or a bad number
    // skips it.
    if (step == stepOk)
        step = readNumber(count, false);
    if (step == stepOk)
        m_session.len(m_path, count);
    return finish(step, readOk);
}

int MessageReader::readEntry(bool withRange)
{
    // E carries range fields before its values and S does not; a directory entry takes no values
    // at all.
    EntryType type = 0;
    Step step = readPath();
    if (step == stepOk)
        step = readTypeCode(type);
    if (step != stepOk)
        return finish(step, readOk);

    switch (type & kindMask) {
    case typeDirectory:
        m_session.entryDirectory(m_path);
        return finish(stepOk, readOk);
    case typeInt:
    case typeFloat: return finish(readNumbers(type, withRange), readOk);
    case typeBool: return finish(readBools(type, withRange), readLineEnd);
    case typeString: return finish(readStrings(type, withRange), readLineEnd);
    default: return finish(readEnums(type, withRange), readLineEnd);
    }
}

MessageReader::Step MessageReader::readNumbers(EntryType type, bool withRange)
{
    const bool isFloat = (type & kindMask) == typeFloat;
    // With a range, min and max come first and each must be followed by more on the line; the
    // range callback runs before any value does.
    if (withRange) {
        int min = 0;
        int max = 0;
        if (Step step = readField(min, isFloat); step != stepOk)
            return step;
        if (Step step = readField(max, isFloat); step != stepOk)
            return step;
        if (isFloat)
            m_session.entryFloatRange(m_path, type, std::bit_cast<float>(min), std::bit_cast<float>(max));
        else
            m_session.entryIntRange(m_path, type, min, max);
    }
    int index = -1;
    if (Step step = readIndex(type, index); step != stepOk)
        return step;
    // Each value reaches the Session as soon as it is read, and the loop goes on while a "," ended
    // the last one on the same line.
    for (int count = 0;; ++count) {
        int value = 0;
        if (Step step = readNumber(value, isFloat); step != stepOk)
            return step;
        // The check follows the read, so the 257th value is read and then the message is
        // abandoned; the 256 values before it have already reached the Session.
        if (count == maxListValues) {
            Core::debugPrintf("Too many values for %s - skipping the rest\n", printable(m_path).c_str());
            return stepAbandon;
        }
        if (isFloat)
            m_session.entryFloat(m_path, type, std::bit_cast<float>(value), index);
        else
            m_session.entryInt(m_path, type, value, index);
        index = nextIndex(index);
        if (m_lineEnded || m_last != ',')
            return stepOk;
    }
}

MessageReader::Step MessageReader::readBools(EntryType type, bool withRange)
{
    // A boolean entry with a range still carries two numbers; they are read and dropped.
    if (withRange) {
        int ignored = 0;
        if (Step step = readField(ignored, false); step != stepOk)
            return step;
        if (Step step = readField(ignored, false); step != stepOk)
            return step;
    }
    int index = -1;
    if (Step step = readIndex(type, index); step != stepOk)
        return step;
    for (int count = 0;; ++count) {
        int value = 0;
        if (Step step = readNumber(value, false); step != stepOk)
            return step;
        if (count == maxListValues) {
            Core::debugPrintf("Too many values for %s - skipping the rest\n", printable(m_path).c_str());
            return stepAbandon;
        }
        // Any non-zero number counts as true.
        m_session.entryBool(m_path, type, value != 0, index);
        index = nextIndex(index);
        if (m_lineEnded || m_last != ',')
            return stepOk;
    }
}

MessageReader::Step MessageReader::readStrings(EntryType type, bool withRange)
{
    // A string entry with a range carries one number field, which is read and dropped.
    if (withRange) {
        int ignored = 0;
        if (Step step = readField(ignored, false); step != stepOk)
            return step;
    }
    int index = -1;
    if (Step step = readIndex(type, index); step != stepOk)
        return step;
    char text[maxValueLength];
    for (int count = 0;; ++count) {
        if (Step step = readQuoted(text, maxValueLength); step != stepOk)
            return step;
        if (count == maxListValues) {
            Core::debugPrintf("Too many values for %s - skipping the rest\n", printable(m_path).c_str());
            return stepAbandon;
        }
        m_session.entryString(m_path, type, text, index);
        index = nextIndex(index);
        bool more = false;
        if (Step step = afterText(more); step != stepOk || !more)
            return step;
    }
}

MessageReader::Step MessageReader::readEnums(EntryType type, bool withRange)
{
    char text[maxValueLength];
    // With a range the choices come first: entryStartEnum, then one entryEnumString per quoted
    // choice numbered from 0, until a choice is not followed by ",".
    if (withRange) {
        m_session.entryStartEnum(m_path, type);
        for (int number = 0;; ++number) {
            if (Step step = readQuoted(text, maxValueLength); step != stepOk)
                return step;
            if (number == maxListValues) {
                Core::debugPrintf("Too many choices for %s - skipping the rest\n", printable(m_path).c_str());
                return stepAbandon;
            }
            m_session.entryEnumString(m_path, type, text, number);
            bool more = false;
            if (Step step = afterText(more); step != stepOk)
                return step;
            // Choices that end the line leave no room for the values still to come, so that is a
            // cut.
            if (m_lineEnded)
                return stepCut;
            if (!more)
                break;
        }
    }
    int index = -1;
    if (Step step = readIndex(type, index); step != stepOk)
        return step;
    for (int count = 0;; ++count) {
        if (Step step = readQuoted(text, maxValueLength); step != stepOk)
            return step;
        if (count == maxListValues) {
            Core::debugPrintf("Too many values for %s - skipping the rest\n", printable(m_path).c_str());
            return stepAbandon;
        }
        m_session.entryEnum(m_path, type, text, index);
        index = nextIndex(index);
        bool more = false;
        if (Step step = afterText(more); step != stepOk || !more)
            return step;
    }
}

SessionPrivateBase::SessionPrivateBase(Session& session) : m_session(session) {}

SessionPrivateBase::~SessionPrivateBase() = default;

int SessionPrivateBase::readMessage()
{
    char c = 0;
    // Out of a message readChar does not wait, so an idle connection returns readWouldBlock at
    // once; blanks and stray line ends between messages are dropped here.
    do {
        if (const int result = readChar(c, false); result != readOk)
            return result;
    } while (isBlank(c));

    // The deadline covers the whole message, so a peer that sends one character every few seconds
    // is still cut off after messageMs.
    m_messageDeadline = Clock::now() + std::chrono::milliseconds(m_timeouts.messageMs);
    m_insideMessage = true;
    MessageReader reader(*this);
    const int result = reader.read(c);
    m_insideMessage = false;
    // Replies gathered while the message was handled leave here in one send, after m_insideMessage
    // is cleared.
    flushOutput();
    return result;
}

void SessionPrivateBase::resetState()
{
    // A new connection starts with no prefix and outside any message.
    m_prefix[0] = 0;
    m_insideMessage = false;
}

int SessionPrivateBase::messageTimeLeftMs() const
{
    // Outside a message no deadline applies, and the full read time-out is returned.
    if (!m_insideMessage)
        return m_timeouts.readMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_messageDeadline - Clock::now());
    // A deadline already passed gives 0, which readChar treats as timed out.
    return int(std::max<std::int64_t>(0, left.count()));
}

SessionPrivate::SessionPrivate(Session& session) : SessionPrivateBase(session) {}

SessionPrivate::~SessionPrivate()
{
    // The socket is closed without calling onDisconnect, unlike close.
    if (m_socket >= 0)
        ::close(m_socket);
}

void SessionPrivate::attach(int socket)
{
    // A socket already held is closed without onDisconnect; the old connection's buffered input
    // and held output are dropped with it.
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = socket;
    m_bufferStart = 0;
    m_bufferEnd = 0;
    m_output.clear();
    // Replies are whole messages; holding them back for a delayed ACK only stalls the client.
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    resetState();
}

void SessionPrivate::close()
{
    // Closing twice does nothing the second time; onDisconnect runs only after m_socket is -1 and
    // the buffers are cleared.
    if (m_socket < 0)
        return;
    Core::debugPrintf("Closing socket...\n");
    ::close(m_socket);
    m_socket = -1;
    m_bufferStart = 0;
    m_bufferEnd = 0;
    m_output.clear();
    session().onDisconnect();
}

int SessionPrivate::readChar(char& character, bool insideMessage)
{
    if (m_socket < 0)
        return readClosed;
    // Bytes come from m_buffer first, and the socket is read only once it is empty.
    while (m_bufferStart == m_bufferEnd) {
        if (!insideMessage) {
            if (const int result = receiveInto(false); result != readOk)
                return result;
            continue;
        }
        // Each wait is the shorter of the read time-out and the message's time left, so with
        // readMs 5000 and 1200 ms left the wait is 1200 ms.
        const int waitMs = std::min(timeouts().readMs, messageTimeLeftMs());
        if (waitMs <= 0 || !waitFor(POLLIN, waitMs)) {
            Core::debugPrintf("Error reading: timed out\n");
            return readClosed;
        }
        // A readWouldBlock after poll woke loops back to wait again; only a close ends the loop
        // here.
        const int result = receiveInto(true);
        if (result == readClosed)
            return result;
    }
    character = m_buffer[m_bufferStart++];
    // Out of a message a line end is a plain character, which readMessage skips as a blank.
    if (insideMessage && isLineEnd(character))
        return readLineEnd;
    return readOk;
}

// Fills the empty buffer without waiting; readOk when bytes arrived.
int SessionPrivate::receiveInto(bool insideMessage)
{
    for (;;) {
        // MSG_DONTWAIT keeps recv from blocking: EINTR retries, EAGAIN reports readWouldBlock, 0
        // bytes means the peer closed, and any other error is logged and treated as closed.
        const ssize_t received = ::recv(m_socket, m_buffer, sizeof m_buffer, MSG_DONTWAIT);
        if (received > 0) {
            m_bufferStart = 0;
            m_bufferEnd = int(received);
            return readOk;
        }
        if (received == 0)
            return readClosed;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return readWouldBlock;
        if (!insideMessage)
            Core::debugPrintf("Error reading (out of message) %d\n", error);
        else if (error == ENOTSOCK || error == EBADF)
            Core::debugPrintf("Error reading: not a socket (maybe it is closed?)\n");
        else
            Core::debugPrintf("Error reading: %d %x\n", error, error);
        return readClosed;
    }
}

// False on a time-out, an error or an interrupt (the server is stopping).
bool SessionPrivate::waitFor(short events, int timeoutMs) const
{
    // The interrupt descriptor is polled with the socket; once it is readable the wait fails even
    // if the socket is ready too, so a stopping server ends waits promptly. With no interrupt
    // descriptor only the socket is polled.
    pollfd entries[2] = {{m_socket, events, 0}, {interruptFd(), POLLIN, 0}};
    const nfds_t count = interruptFd() >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(entries, count, timeoutMs);
        if (ready > 0)
            return count == 1 || entries[1].revents == 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void SessionPrivate::write(const char* bytes, int length)
{
    const std::size_t size = length < 0 ? std::strlen(bytes) : std::size_t(length);
    if (m_socket < 0)
        return;
    // Outside a message bytes go out at once; inside they gather so the reply leaves in one send,
    // with a flush each time maxHeldOutput is reached so a long listing does not grow without
    // bound.
    if (!insideMessage()) {
        sendAll(bytes, size);
        return;
    }
    m_output.append(bytes, size);
    if (m_output.size() >= maxHeldOutput)
        flushOutput();
}

void SessionPrivate::flushOutput()
{
    if (m_output.empty())
        return;
    // The text is moved out first because sendAll may call close, which clears m_output; the clear
    // after the move leaves m_output empty for certain.
    const std::string output = std::move(m_output);
    m_output.clear();
    sendAll(output.data(), output.size());
}

void SessionPrivate::sendAll(const char* bytes, std::size_t length)
{
    // Partial sends advance and retry. A full socket buffer waits up to writeMs for room; no room,
    // a zero-byte send or any other error closes the connection, and the loop ends because
    // m_socket becomes -1.
    while (length > 0 && m_socket >= 0) {
        const ssize_t sent = ::send(m_socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            length -= std::size_t(sent);
            continue;
        }
        const int error = sent < 0 ? errno : EPIPE;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            if (waitFor(POLLOUT, timeouts().writeMs))
                continue;
            Core::debugPrintf("Error writing: the client takes no data - closing\n");
            close();
            return;
        }
        Core::debugPrintf("***** SOCKET ERROR %d %x\n", error, error);
        close();
    }
}

} // namespace RIV
