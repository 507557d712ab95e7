// vesk_hlsl_compiler: compiles the HLSL requests that arrive on descriptor 3
// and answers each with its result, until the program that started it
// closes its end. A crash here costs the program one compile, not itself.
#include "CompileWire.h"
#include "HlslCompiler.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kChannel = 3;

bool readExactly(char* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(kChannel, out + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(kChannel, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

d3dx9::CompiledShader answer(const std::string& message)
{
    d3dx9::CompileRequest request;
    if (!d3dx9::decodeRequest(message, request)) {
        d3dx9::CompiledShader refused;
        refused.messages = "error: the shader compiler received a malformed request\n";
        return refused;
    }
    return d3dx9::compileHlsl(request.source, request.entryPoint, request.profile, request.samplerTypes);
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (;;) {
        char prefix[4];
        if (!readExactly(prefix, sizeof prefix)) {
            break;
        }
        const uint32_t length = d3dx9::readLengthPrefix(prefix);
        if (length > d3dx9::kMaxCompileMessage) {
            break;
        }
        std::string message(length, '\0');
        if (!readExactly(message.data(), length)) {
            break;
        }
        const std::string result = d3dx9::encodeResult(answer(message));
        if (!writeAll(d3dx9::lengthPrefix(result.size()) + result)) {
            break;
        }
    }
    // Leak checks and other exit work are of no use to anyone here.
    _exit(0);
}
