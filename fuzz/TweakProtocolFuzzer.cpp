// The tweak protocol read from a buffer instead of a socket: every message
// reaches the registered variables; replies go nowhere.
#include "FuzzFile.h"
#include "TweakVariables.h"

#include "riv/sessionprivate.h"
#include "rserver/server.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Stands in for the socket side of a session: it hands out the fuzz bytes one at a time and
// discards writes. It keeps a pointer into data, so it must not outlive the fuzz call.
class BufferSide final : public RIV::SessionPrivateBase {
public:
    BufferSide(RIV::Session& session, const std::uint8_t* data, std::size_t size)
        : SessionPrivateBase(session), m_data(data), m_size(size)
    {
    }

    bool isConnected() const override { return m_connected; }
    void attach(int) override { resetState(); }
    int socket() const override { return -1; }
    void close() override { m_connected = false; }
    int readChar(char& character, bool insideMessage) override
    {
        // Running out mid-message reports the connection closed, so a truncated message ends the
        // session; between messages it reports would-block.
        if (m_position == m_size)
            return insideMessage ? RIV::readClosed : RIV::readWouldBlock;
        character = char(m_data[m_position++]);
        // Inside a message, CR and LF each report a line end.
        if (insideMessage && (character == '\r' || character == '\n'))
            return RIV::readLineEnd;
        return RIV::readOk;
    }
    void write(const char*, int) override {}
    bool hasBufferedInput() const override { return m_position < m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_connected = true;
};

class BufferSession final : public RServer::Session {
public:
    BufferSession(const std::uint8_t* data, std::size_t size)
    {
        // The session takes ownership of the side through the unique_ptr.
        setSocketSide(std::make_unique<BufferSide>(*this, data, size));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = fuzz::quietDebugOutput();
    (void)ready;
    fuzz::registerTweakVariables();
    BufferSession session(data, size);
    RIV::SessionPrivateBase* side = session.socketSide();
    // Every message consumes at least one byte, so this ends.
    while (side->isConnected() && side->hasBufferedInput()) {
        // A close mid-message stops the loop; running out between messages stops it through
        // hasBufferedInput.
        if (side->readMessage() == RIV::readClosed)
            side->close();
    }
    return 0;
}
