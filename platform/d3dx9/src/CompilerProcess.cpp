#include "CompilerProcess.h"

#include "CompileWire.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace d3dx9 {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCompilerName = "vesk_hlsl_compiler";
// Results kept, oldest dropped first; a frame never compiles one text twice.
constexpr size_t kCacheBytes = 64u << 20;

std::string failure(const std::string& what)
{
    return "error: the shader compiler " + what + "\n";
}

CompiledShader failedCompile(const std::string& messages)
{
    CompiledShader result;
    result.messages = messages;
    return result;
}

// Waits for the socket until the deadline; false when it passed.
bool waitFor(int socket, short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up, so a wait that runs out ends past the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The signals a process raises on itself when its code goes wrong.
bool raisedByFault(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS: return true;
    default: return false;
    }
}

// How an exchange with the compiler ended: answered; the compiler crashed on
// the text; or no answer for reasons that are not the text's.
enum class Exchange { Answered, Crashed, Unavailable };

// How a transfer on the channel ended. Refused: the compiler closed its end
// with our bytes unread, so it never took the request.
enum class Transfer { Done, Failed, Refused };

// The exit codes of a loader or shell that could not run the program.
bool exitedBeforeRunning(int status)
{
    return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
}

class CompilerProcess {
public:
    ~CompilerProcess() { stop(); }

    // One request and its answer; on failure the text says what happened to
    // the compiler, which is then stopped and started again.
    Exchange exchange(const std::string& request, std::string& answer, std::string& problem)
    {
        reapIfGone();
        if (pid_ < 0 && !start(problem)) {
            return Exchange::Unavailable;
        }
        const Clock::time_point deadline = Clock::now() + timeout;
        const std::string message = lengthPrefix(request.size()) + request;
        char prefix[4];
        Transfer transfer = sendAll(message, deadline);
        if (transfer == Transfer::Done) {
            transfer = receiveExactly(prefix, sizeof prefix, deadline);
        }
        if (transfer != Transfer::Done) {
            return ended(deadline, transfer != Transfer::Refused, problem);
        }
        const uint32_t length = readLengthPrefix(prefix);
        if (length > kMaxCompileMessage) {
            problem = failure("gave no valid answer");
            restart();
            return Exchange::Unavailable;
        }
        answer.resize(length);
        if (receiveExactly(answer.data(), length, deadline) != Transfer::Done) {
            return ended(deadline, true, problem);
        }
        return Exchange::Answered;
    }

    // Another program from the next compile on.
    void setProgram(const std::string& path)
    {
        program_ = path;
        stop();
    }

    // A compiler whose answer made no sense is not asked again.
    void restart()
    {
        std::string ignored;
        start(ignored);
    }

    std::chrono::milliseconds timeout{20000};
    unsigned starts = 0;

private:
    bool start(std::string& problem)
    {
        stop();
        const std::string path = program_.empty() ? compilerProgram() : program_;
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            problem = failure("cannot be started: " + std::string(std::strerror(errno)));
            return false;
        }
        if (ends[1] == 3) { // a dup2 onto itself would keep close-on-exec
            const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 4);
            ::close(ends[1]);
            ends[1] = moved;
        }
        // The child finds its end on descriptor 3, its input and output empty.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (error != 0) {
            ::close(ends[0]);
            problem = failure("'" + path + "' cannot be started: " + std::strerror(error));
            return false;
        }
        pid_ = pid;
        socket_ = ends[0];
        ++starts;
        return true;
    }

    void stop()
    {
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }

    // The ended child's status (0 when it cannot be had).
    int reap()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    // A child that ended since the last compile is not this text's fault.
    void reapIfGone()
    {
        if (pid_ <= 0) {
            return;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != 0) {
            pid_ = -1;
            ::close(socket_);
            socket_ = -1;
        }
    }

    // A send that finds the compiler gone was refused: it cannot have taken
    // what it never got.
    Transfer sendAll(const std::string& bytes, Clock::time_point deadline)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(socket_, POLLOUT, deadline)) {
                return Transfer::Failed;
            }
            const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                return Transfer::Refused;
            }
            if (n <= 0) {
                return Transfer::Failed;
            }
            sent += static_cast<size_t>(n);
        }
        return Transfer::Done;
    }

    // A compiler that closes its end with the request unread resets the
    // channel; one that read it and then ended closes it plainly.
    Transfer receiveExactly(char* out, size_t size, Clock::time_point deadline)
    {
        size_t got = 0;
        while (got < size) {
            if (!waitFor(socket_, POLLIN, deadline)) {
                return Transfer::Failed;
            }
            const ssize_t n = ::recv(socket_, out + got, size - got, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n < 0 && errno == ECONNRESET) {
                return Transfer::Refused;
            }
            if (n <= 0) {
                return Transfer::Failed;
            }
            got += static_cast<size_t>(n);
        }
        return Transfer::Done;
    }

    // Stops a compiler that gave no answer and says why, restarted for the
    // next compile. Only a crash on a text it took is the text's fault: a
    // compiler that never ran or never took the text, ran out of time on a
    // loaded machine, or was stopped by someone else may well succeed on it.
    Exchange ended(Clock::time_point deadline, bool taken, std::string& problem)
    {
        const bool timedOut = Clock::now() >= deadline;
        ::kill(pid_, SIGKILL);
        ::close(socket_);
        socket_ = -1;
        const int status = reap();
        restart();
        if (timedOut) {
            problem = failure("gave no answer within " + std::to_string(timeout.count()) + " ms and was stopped");
            return Exchange::Unavailable;
        }
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const std::string which = " (signal " + std::to_string(signal) + ", " + strsignal(signal) + ")";
            if (!raisedByFault(signal)) {
                problem = failure("was stopped from outside" + which);
                return Exchange::Unavailable;
            }
            if (!taken) {
                problem = failure("ended before it took the program" + which);
                return Exchange::Unavailable;
            }
            problem = failure("stopped on this program" + which);
            return Exchange::Crashed;
        }
        if (exitedBeforeRunning(status)) {
            problem = failure("cannot be started (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
            return Exchange::Unavailable;
        }
        if (WIFEXITED(status) && !taken) {
            problem = failure("ended before it took the program (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
            return Exchange::Unavailable;
        }
        // A sanitizer that caught a fault ends the process with an exit code.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            problem = failure("stopped on this program (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
            return Exchange::Crashed;
        }
        problem = failure("gave no valid answer");
        return Exchange::Unavailable;
    }

    std::string program_;
    pid_t pid_ = -1;
    int socket_ = -1;
};

struct CompileService {
    std::mutex mutex;
    CompilerProcess process;
    std::map<std::string, CompiledShader> cache;
    std::deque<std::string> order;
    size_t cachedBytes = 0;

    void remember(const std::string& request, const CompiledShader& result)
    {
        const size_t bytes = request.size() + result.messages.size() + result.byteCode.size() * sizeof(DWORD);
        while (!order.empty() && cachedBytes + bytes > kCacheBytes) {
            const auto oldest = cache.find(order.front());
            cachedBytes -= oldest->first.size() + oldest->second.messages.size() +
                           oldest->second.byteCode.size() * sizeof(DWORD);
            cache.erase(oldest);
            order.pop_front();
        }
        cache.emplace(request, result);
        order.push_back(request);
        cachedBytes += bytes;
    }
};

CompileService& service()
{
    static CompileService instance;
    return instance;
}

} // namespace

std::string compilerProgram()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, static_cast<size_t>(length));
        beside = beside.substr(0, beside.rfind('/') + 1) + kCompilerName;
        if (::access(beside.c_str(), X_OK) == 0) {
            return beside;
        }
    }
    return VESK_HLSL_COMPILER;
}

CompiledShader compileInCompilerProcess(std::string_view source, std::string_view entryPoint,
                                        std::string_view profile, const SamplerTypes& samplerTypes)
{
    const std::string request =
        encodeRequest({std::string(profile), std::string(entryPoint), samplerTypes, std::string(source)});
    if (request.size() > kMaxCompileMessage) {
        return failedCompile("error: the program is too long to compile\n");
    }
    CompileService& s = service();
    const std::lock_guard lock(s.mutex);
    if (const auto cached = s.cache.find(request); cached != s.cache.end()) {
        return cached->second;
    }
    CompiledShader result;
    std::string answer;
    std::string problem;
    switch (s.process.exchange(request, answer, problem)) {
    case Exchange::Answered:
        if (!decodeResult(answer, result)) {
            s.process.restart();
            return failedCompile(failure("gave no valid answer"));
        }
        break;
    case Exchange::Crashed: // tried again, it would only crash the compiler again
        result.messages = problem;
        break;
    case Exchange::Unavailable: return failedCompile(problem);
    }
    s.remember(request, result);
    return result;
}

void setCompilerProgram(const std::string& path)
{
    const std::lock_guard lock(service().mutex);
    service().process.setProgram(path);
}

void setCompilerTimeout(std::chrono::milliseconds timeout)
{
    const std::lock_guard lock(service().mutex);
    service().process.timeout = timeout;
}

void clearCompileCache()
{
    CompileService& s = service();
    const std::lock_guard lock(s.mutex);
    s.cache.clear();
    s.order.clear();
    s.cachedBytes = 0;
}

unsigned compilerStarts()
{
    const std::lock_guard lock(service().mutex);
    return service().process.starts;
}

} // namespace d3dx9
