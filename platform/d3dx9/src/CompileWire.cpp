/*
 * Turns compile requests and results into flat byte strings of 32-bit words and length-counted
 * texts, and reads them back with every read bounded by the bytes left. Writer appends, and Reader
 * consumes a view and keeps a flag that turns false on the first short read. Each decode checks
 * its leading word, reads the fields in exactly the order the matching encode wrote them, refuses
 * enumerated values out of range, and succeeds only when every read worked and no byte is left
 * over. lengthPrefix and readLengthPrefix frame each message on the channel.
 */
#include "CompileWire.h"

#include <cstring>

namespace d3dx9 {

namespace {

class Writer {
public:
    // Words are written in host byte order, so both ends must share it.
    void word(uint32_t value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(std::string_view value)
    {
        // A text is its byte count as one word, then its bytes without a terminator, so "abc"
        // takes 7 bytes.
        word(static_cast<uint32_t>(value.size()));
        bytes_.append(value);
    }
    // Moves the bytes out, leaving the Writer empty.
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Every read is bounded by what is left; the first short read fails the rest.
class Reader {
public:
    // Views the bytes without copying them, so they must outlive the Reader.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    uint32_t word()
    {
        uint32_t value = 0;
        if (bytes_.size() < sizeof value) {
            // ok_ never turns true again, so a failure anywhere makes finished() false.
            ok_ = false;
            return 0;
        }
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }
    std::string text()
    {
        const uint32_t size = word();
        if (size > bytes_.size()) {
            ok_ = false;
            return {};
        }
        std::string value(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return value;
    }
    // A count of items of at least minimumSize bytes each that can still follow.
    uint32_t count(size_t minimumSize)
    {
        const uint32_t n = word();
        // Dividing instead of multiplying cannot overflow: with 10 bytes left and minimumSize 4,
        // at most 2 items may follow, which keeps a bad count from sizing a vector.
        if (n > bytes_.size() / minimumSize) {
            ok_ = false;
            return 0;
        }
        return n;
    }
    // Also false when bytes are left over.
    bool finished() const { return ok_ && bytes_.empty(); }
    bool ok() const { return ok_; }

private:
    std::string_view bytes_;
    bool ok_ = true;
};

constexpr uint32_t kRequestMagic = 0x31434856; // "VHC1"
constexpr uint32_t kResultMagic = 0x31524856;  // "VHR1"
constexpr uint32_t kLastKind = static_cast<uint32_t>(ConstantKind::SamplerCube);

} // namespace

std::string encodeRequest(const CompileRequest& request)
{
    Writer out;
    out.word(kRequestMagic);
    out.text(request.profile);
    out.text(request.entryPoint);
    out.word(static_cast<uint32_t>(request.samplerTypes.size()));
    for (const auto& [name, kind] : request.samplerTypes) {
        out.text(name);
        out.word(static_cast<uint32_t>(kind));
    }
    out.text(request.source);
    return out.take();
}

bool decodeRequest(std::string_view bytes, CompileRequest& request)
{
    Reader in(bytes);
    if (in.word() != kRequestMagic) {
        return false;
    }
    request.profile = in.text();
    request.entryPoint = in.text();
    // Each sampler entry takes at least a 4-byte name length plus a 4-byte kind.
    const uint32_t samplers = in.count(8);
    for (uint32_t i = 0; i < samplers && in.ok(); ++i) {
        std::string name = in.text();
        const uint32_t kind = in.word();
        // Kinds beyond the last ConstantKind are refused instead of being cast.
        if (kind > kLastKind) {
            return false;
        }
        request.samplerTypes[std::move(name)] = static_cast<ConstantKind>(kind);
    }
    request.source = in.text();
    return in.finished();
}

std::string encodeResult(const CompiledShader& result)
{
    Writer out;
    out.word(kResultMagic);
    out.word(result.ok ? 1 : 0);
    out.word(result.version);
    out.text(result.messages);
    out.word(static_cast<uint32_t>(result.byteCode.size()));
    for (const DWORD word : result.byteCode) {
        out.word(word);
    }
    out.word(static_cast<uint32_t>(result.constants.size()));
    for (const ConstantSlot& slot : result.constants) {
        out.text(slot.name);
        for (const uint32_t value : {static_cast<uint32_t>(slot.set), static_cast<uint32_t>(slot.kind),
                                     static_cast<uint32_t>(slot.type), slot.registerIndex, slot.registerCount,
                                     slot.rows, slot.columns, slot.elements}) {
            out.word(value);
        }
    }
    return out.take();
}

bool decodeResult(std::string_view bytes, CompiledShader& result)
{
    Reader in(bytes);
    if (in.word() != kResultMagic) {
        return false;
    }
    // Only the exact value 1 counts as success.
    result.ok = in.word() == 1;
    result.version = in.word();
    result.messages = in.text();
    const uint32_t words = in.count(4);
    // Words read after a failure are 0, and finished() then rejects the result.
    result.byteCode.resize(words);
    for (DWORD& word : result.byteCode) {
        word = in.word();
    }
    // 36 bytes: the name's length word plus the eight words read below.
    const uint32_t constants = in.count(36);
    for (uint32_t i = 0; i < constants && in.ok(); ++i) {
        ConstantSlot slot;
        slot.name = in.text();
        const uint32_t set = in.word();
        const uint32_t kind = in.word();
        const uint32_t type = in.word();
        // Enumerated fields are range-checked before they are cast.
        if (set > static_cast<uint32_t>(RegisterSet::Sampler) || kind > kLastKind ||
            type > static_cast<uint32_t>(ScalarType::Float)) {
            return false;
        }
        slot.set = static_cast<RegisterSet>(set);
        slot.kind = static_cast<ConstantKind>(kind);
        slot.type = static_cast<ScalarType>(type);
        slot.registerIndex = in.word();
        slot.registerCount = in.word();
        slot.rows = in.word();
        slot.columns = in.word();
        slot.elements = in.word();
        result.constants.push_back(std::move(slot));
    }
    return in.finished();
}

std::string lengthPrefix(size_t length)
{
    const uint32_t value = static_cast<uint32_t>(length);
    // Four bytes in host byte order, the framing readLengthPrefix reads.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

uint32_t readLengthPrefix(const char* bytes)
{
    uint32_t value = 0;
    // bytes must hold at least four bytes.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace d3dx9
