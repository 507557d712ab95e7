/*
 * Test helpers built on POSIX calls: a temporary directory that deletes its files, a Python runner
 * that collects standard output through a pipe, whole-file reads and writes, and a capture of the
 * core debug output. The capture works through a single global buffer and a debug output hook.
 */
#include "test_support.h"

#include "Core/Debug.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace pixelgroveTest {

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so the pattern must be a writable array. On failure the
    // path stays empty and the destructor does nothing.
    char pattern[] = "/tmp/pixelgrove-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "";
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    // Only the entries directly inside are unlinked before rmdir, and rmdir fails on a directory
    // that is not empty.
    if (DIR* dir = opendir(m_path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink(file(name).c_str());
        }
        closedir(dir);
    }
    rmdir(m_path.c_str());
}

std::string runPython(const std::string& script, const std::vector<std::string>& arguments, bool& ok)
{
    // ok stays false on every early return and when spawning fails.
    ok = false;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    // The script travels as one argument after -c with no shell in between. The extra arguments
    // follow and reach the script as sys.argv[1] onward.
    std::vector<std::string> words = {VESK_PYTHON, "-c", script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which must not change size until posix_spawn has returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as standard output and drops its copy of the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, VESK_PYTHON, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 once the child exits; otherwise the
    // loop would never end.
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
            output.append(buffer, size_t(got));
        int status = 0;
        // The child is reaped only after its output is drained, so a child blocked on a full pipe
        // cannot stall the wait.
        waitpid(child, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(pipeEnds[0]);
    return output;
}

bool writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose runs even after a short write, and both must succeed for a true result.
    return std::fclose(file) == 0 && written;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return data;
    unsigned char buffer[4096];
    size_t got;
    // Reading stops at end of file or on the first error, returning whatever was read.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    std::fclose(file);
    return data;
}

namespace {

// All captures share one buffer, so a nested DebugCapture clears it and takes over the hook.
std::string captured;
Core::DebugOutputHook previousHook = nullptr;

bool captureHook(const char*, const char* text)
{
    captured += text;
    return false;
}

} // namespace

DebugCapture::DebugCapture()
{
    captured.clear();
    // The replaced hook is kept and restored by the destructor, so captures must end in the
    // reverse order of their creation.
    previousHook = Core::setDebugOutputHook(captureHook);
}

DebugCapture::~DebugCapture() { Core::setDebugOutputHook(previousHook); }

const std::string& DebugCapture::text() const { return captured; }

void DebugCapture::clear() { captured.clear(); }

} // namespace pixelgroveTest
