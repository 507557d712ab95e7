/*
 * Formats and sends the tweak protocol's text messages, and supplies default handlers that log
 * what they receive. Each write method builds one line with MessageText (a letter, a quoted name,
 * fields and a line feed) and sends it through the socket side, and list writers first send an N
 * length message. init creates the socket side that Server polls and attaches; without it, send
 * drops the message and the session never counts as connected.
 */
#include "riv/session.h"

#include "riv/printable.h"
#include "riv/sessionprivate.h"

#include <Core/Debug.h>

#include <bit>
#include <charconv>
#include <string>

namespace RIV {

namespace {

// Builds one message: its letter, fields and the closing line feed.
class MessageText {
public:
    explicit MessageText(char letter) { m_text.push_back(letter); }

    // Wraps the text in single quotes and puts a backslash before each quote and backslash: it's
    // becomes 'it\'s', and null writes ''.
    MessageText& quoted(const char* text)
    {
        m_text.push_back('\'');
        for (const char* c = text ? text : ""; *c; ++c) {
            if (*c == '\'' || *c == '\\')
                m_text.push_back('\\');
            m_text.push_back(*c);
        }
        m_text.push_back('\'');
        return *this;
    }

    MessageText& quotedList(std::span<const char* const> texts)
    {
        // Elements are separated by commas with no blank, and an empty span writes nothing.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i)
                put(',');
            quoted(texts[i]);
        }
        return *this;
    }

    MessageText& put(char c)
    {
        m_text.push_back(c);
        return *this;
    }

    MessageText& number(int value)
    {
        char digits[16];
        // Sixteen characters hold any int: the longest, -2147483648, takes eleven.
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_text.append(digits, end);
        return *this;
    }

    // Sends the float's bit pattern as a decimal int so that the value crosses exactly: 1.0f goes
    // as 1065353216.
    MessageText& bits(float value) { return number(std::bit_cast<int>(value)); }

    // The form letter, the kind letter and, for an element, its index and a blank.
    MessageText& type(char kind, int index)
    {
        // A negative index marks a whole value, letter N, otherwise an element, letter E; the
        // index itself is written by index().
        put(index < 0 ? 'N' : 'E').put(kind);
        return *this;
    }

    MessageText& index(int index)
    {
        if (index >= 0)
            number(index).put(' ');
        return *this;
    }

    const std::string& finish()
    {
        // The reference stays valid while this builder lives, which covers the full expression
        // that hands it to send.
        m_text.push_back('\n');
        return m_text;
    }

private:
    std::string m_text;
};

} // namespace

Session::Session() = default;

Session::~Session() = default;

int Session::init()
{
    // Replaces any socket side set before; the base always reports success.
    m_private = std::make_unique<SessionPrivate>(*this);
    return 0;
}

void Session::setSocketSide(std::unique_ptr<SessionPrivateBase> side)
{
    m_private = std::move(side);
}

void Session::onConnect() {}

void Session::onDisconnect() {}

void Session::list(const char* path)
{
    // Received paths pass through printable so that a peer's bytes reach the log escaped.
    Core::debugPrintf("list: %s\n", printable(path).c_str());
}

void Session::startList(const char* path)
{
    Core::debugPrintf("startlist: %s\n", printable(path).c_str());
}

void Session::endList(const char* path)
{
    Core::debugPrintf("endlist: %s\n", printable(path).c_str());
}

void Session::len(const char* path, int count)
{
    Core::debugPrintf("len: %s (%d entries)\n", printable(path).c_str(), count);
}

void Session::entryDirectory(const char* path)
{
    Core::debugPrintf("entry: directory: %s\n", printable(path).c_str());
}

void Session::entryInt(const char* path, EntryType, int value, int index)
{
    Core::debugPrintf("entry: integer: %s[%d] = %d\n", printable(path).c_str(), index, value);
}

void Session::entryIntRange(const char* path, EntryType, int min, int max)
{
    Core::debugPrintf("entry: integer: %s  range %d - %d\n", printable(path).c_str(), min, max);
}

void Session::entryFloat(const char* path, EntryType, float value, int index)
{
    Core::debugPrintf("entry: float: %s[%d] = %f\n", printable(path).c_str(), index, double(value));
}

void Session::entryFloatRange(const char* path, EntryType, float min, float max)
{
    Core::debugPrintf("entry: float: %s  range %f - %f\n", printable(path).c_str(), double(min), double(max));
}

void Session::entryBool(const char* path, EntryType, int value, int index)
{
    Core::debugPrintf("entry: bool: %s[%d] = %d\n", printable(path).c_str(), index, value);
}

void Session::entryStartEnum(const char* path, EntryType)
{
    Core::debugPrintf("entry: start enum strings %s\n", printable(path).c_str());
}

void Session::entryEnumString(const char* path, EntryType, const char* text, int number)
{
    Core::debugPrintf("entry: enum %s  %d = %s\n", printable(path).c_str(), number, printable(text).c_str());
}

void Session::entryEnum(const char* path, EntryType, const char* text, int index)
{
    Core::debugPrintf("entry: enum %s[%d] = %s\n", printable(path).c_str(), index, printable(text).c_str());
}

void Session::entryString(const char* path, EntryType, const char* text, int index)
{
    Core::debugPrintf("entry: string %s[%d] = %s\n", printable(path).c_str(), index, printable(text).c_str());
}

bool Session::isConnected() const
{
    // False without a socket side; poll skips such a session, and if it is the first unconnected
    // one, accept closes the new connection.
    return m_private && m_private->isConnected();
}

void Session::send(const std::string& message)
{
    if (m_private)
        m_private->write(message.data(), int(message.size()));
}

void Session::writePrefix(const char* directory)
{
    // A null or empty directory sends '', while "fx" sends P'fx/' and a line feed.
    std::string text = directory ? directory : "";
    if (!text.empty())
        text.push_back('/');
    send(MessageText('P').quoted(text.c_str()).finish());
}

void Session::writeList(const char* name)
{
    send(MessageText('L').quoted(name).finish());
}

void Session::writeStartList(const char* name)
{
    send(MessageText('T').quoted(name).finish());
}

void Session::writeEndList(const char* name)
{
    send(MessageText('D').quoted(name).finish());
}

void Session::writeLength(const char* name, int count)
{
    send(MessageText('N').quoted(name).put(' ').number(count).finish());
}

void Session::writeListing(const char* name, std::size_t start, const ListingEntryWriter& next)
{
    writeStartList(name);
    // The loop has no step of its own: it ends only when next returns false, or at once when next
    // is empty.
    for (std::size_t position = start; next && next(position);) {
    }
    writeEndList(name);
}

void Session::writeDirectory(const char* name)
{
    send(MessageText('E').quoted(name).put('N').put('D').finish());
}

void Session::writeIntValue(const char* name, int value, int index)
{
    // For gain = 5, index -1 sends S'gain'NI5, and index 2 sends S'gain'EI2 5.
    send(MessageText('S').quoted(name).type('I', index).index(index).number(value).finish());
}

void Session::writeBoolValue(const char* name, int value, int index)
{
    send(MessageText('S').quoted(name).type('B', index).index(index).number(value ? 1 : 0).finish());
}

void Session::writeFloatValue(const char* name, float value, int index)
{
    send(MessageText('S').quoted(name).type('F', index).index(index).bits(value).finish());
}

void Session::writeIntEntry(const char* name, int min, int max, int value, int index)
{
    // The range comes before the index: gain in 0 to 10 with value 5 and index -1 sends E'gain'NI0
    // 10 5.
    send(MessageText('E').quoted(name).type('I', index).number(min).put(' ').number(max).put(' ')
                 .index(index).number(value).finish());
}

void Session::writeBoolEntry(const char* name, int value, int index)
{
    // Bools always advertise the range 0 to 1, and any nonzero value goes as 1.
    send(MessageText('E').quoted(name).type('B', index).number(0).put(' ').number(1).put(' ')
                 .index(index).number(value ? 1 : 0).finish());
}

void Session::writeFloatEntry(const char* name, float min, float max, float value, int index)
{
    send(MessageText('E').quoted(name).type('F', index).bits(min).put(' ').bits(max).put(' ')
                 .index(index).bits(value).finish());
}

void Session::writeIntList(const char* name, std::span<const int> values)
{
    // The length message goes first: values 1, 2, 3 send N'name' 3 and then S'name'LI1,2,3; an
    // empty list sends LI with nothing after it.
    writeLength(name, int(values.size()));
    MessageText message('S');
    message.quoted(name).put('L').put('I');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            message.put(',');
        message.number(values[i]);
    }
    // All the values go in one message, however long the list.
    send(message.finish());
}

void Session::writeBoolList(const char* name, std::span<const std::uint8_t> values)
{
    writeLength(name, int(values.size()));
    MessageText message('S');
    message.quoted(name).put('L').put('B');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            message.put(',');
        message.number(values[i] ? 1 : 0);
    }
    send(message.finish());
}

void Session::writeFloatList(const char* name, int count, FloatElementReader reader, const void* list)
{
    // reader is called once per element with list and an index from 0 to count - 1; a count of 0
    // or less sends no element.
    writeLength(name, count);
    MessageText message('S');
    message.quoted(name).put('L').put('F');
    for (int i = 0; i < count; ++i) {
        if (i)
            message.put(',');
        message.bits(reader(list, i));
    }
    send(message.finish());
}

void Session::writeIntListEntry(const char* name, int min, int max, std::span<const int> values)
{
    writeLength(name, int(values.size()));
    MessageText message('E');
    message.quoted(name).put('L').put('I').number(min).put(' ').number(max).put(' ');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            message.put(',');
        message.number(values[i]);
    }
    send(message.finish());
}

void Session::writeBoolListEntry(const char* name, std::span<const std::uint8_t> values)
{
    writeLength(name, int(values.size()));
    MessageText message('E');
    // Like the single bool entry, the list fixes the range at 0 to 1.
    message.quoted(name).put('L').put('B').number(0).put(' ').number(1).put(' ');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            message.put(',');
        message.number(values[i] ? 1 : 0);
    }
    send(message.finish());
}

void Session::writeFloatListEntry(const char* name, float min, float max, int count,
                                  FloatElementReader reader, const void* list)
{
    writeLength(name, count);
    MessageText message('E');
    message.quoted(name).put('L').put('F').bits(min).put(' ').bits(max).put(' ');
    for (int i = 0; i < count; ++i) {
        if (i)
            message.put(',');
        message.bits(reader(list, i));
    }
    send(message.finish());
}

void Session::writeEnumValue(const char* name, const char* value, int index)
{
    send(MessageText('S').quoted(name).type('E', index).index(index).quoted(value).finish());
}

void Session::writeEnumEntry(const char* name, std::span<const char* const> choices, const char* value,
                             int index)
{
    // Choices come first, then a blank, the index when there is one, and the current value:
    // E'mode'NE'a','b' 'a'.
    send(MessageText('E').quoted(name).type('E', index).quotedList(choices).put(' ').index(index)
                 .quoted(value).finish());
}

void Session::writeEnumList(const char* name, std::span<const char* const> values)
{
    writeLength(name, int(values.size()));
    // The value list carries no choices, only the values, as in S'mode'LE'a','b'.
    send(MessageText('S').quoted(name).put('L').put('E').quotedList(values).finish());
}

void Session::writeEnumListEntry(const char* name, std::span<const char* const> choices,
                                 std::span<const char* const> values)
{
    writeLength(name, int(values.size()));
    // Choices and values are both quoted lists, separated by one blank.
    send(MessageText('E').quoted(name).put('L').put('E').quotedList(choices).put(' ')
                 .quotedList(values).finish());
}

void Session::writeStringValue(const char* name, const char* text, int index)
{
    // The text is quoted with the same escaping as the name.
    send(MessageText('S').quoted(name).type('S', index).index(index).quoted(text).finish());
}

void Session::writeStringList(const char* name, std::span<const char* const> texts)
{
    writeLength(name, int(texts.size()));
    // Built like the enum list, with kind letter S.
    send(MessageText('S').quoted(name).put('L').put('S').quotedList(texts).finish());
}

} // namespace RIV
