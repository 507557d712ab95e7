/*
 * Keeps the tweak server's network layer, its sessions and the polling thread in one shared state
 * object, and turns each session request into the same call on every registered tweak system.
 * start builds the network and sessions before the optional thread, and stop takes them down in
 * the reverse order, thread first, so no poll is running while the sessions and network go away.
 * RServerThread polls once per step and is woken through the network's interrupt when stopped.
 * startTweakServer registers the redraw system before starting; stopTweakServer removes it only
 * after the server is down, then destroys the tweak registry.
 */
#include "rserver/server.h"

#include "riv/server.h"
#include "rserver/tweaksystem.h"
#include "tweakvar/tweakregistry.h"

#include <Core/Debug.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace RServer {

namespace {

// A non-null network marks the server as started, and start refuses to start again while it is
// set; the sessions are handed to the network as raw pointers but stay owned here.
struct ServerState {
    std::unique_ptr<RIV::Server> network;
    std::unique_ptr<Session[]> sessions;
    std::unique_ptr<RServerThread> thread;
};

// Function-local static, built on first use and shared by start, stop, poll, listeningPort and the
// thread.
ServerState& serverState()
{
    static ServerState state;
    return state;
}

// Owns the redraw system once the tweak system list has accepted it; null while none is
// registered.
RedrawTweakSystem* redrawSystem = nullptr;

// RIVLET_PORT when it holds a port number, else the default.
int configuredPort()
{
    const char* text = std::getenv("RIVLET_PORT");
    if (!text || !*text)
        return defaultPort;
    int port = -1;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, port);
    // An unset or empty variable falls back silently, but any other text must be a whole decimal
    // number from 0 to 65535: "8080x" fails because stop is not end, and "70000" fails the range
    // test, each with a message.
    if (error != std::errc() || stop != end || port < 0 || port > 65535) {
        Core::debugPrintf("Tweak server: RIVLET_PORT=%s is not a port number - using port %d\n", text,
                          defaultPort);
        return defaultPort;
    }
    return port;
}

} // namespace

Session::Session() = default;

void Session::onConnect()
{
    // Forgetting the last directory on each connection keeps a new client from being treated as
    // already knowing the previous client's directory.
    m_lastDirectory[0] = 0;
}

void Session::reportDirectory(const char* directory)
{
    // Only maxDirectoryLength bytes are compared, the most that is stored, so a longer path whose
    // first 1024 bytes match the last one counts as already reported.
    if (std::strncmp(directory, m_lastDirectory, maxDirectoryLength) == 0)
        return;
    std::strncpy(m_lastDirectory, directory, maxDirectoryLength);
    m_lastDirectory[maxDirectoryLength] = 0;
    writePrefix(directory);
}

void Session::list(const char* path)
{
    // The tweak systems write their replies through this wrapper around the session.
    SessionTweakInterface interface(*this);
    reportDirectory(path);
    // One tweak system's entries per step; the listing ends back in its
    // directory when the systems moved away from it.
    const TweakSystemList& systems = TweakSystemList::instance();
    writeListing("", 0, [&](std::size_t& position) {
        if (position < std::size_t(systems.count())) {
            systems.at(int(position++))->list(interface, path);
            return true;
        }
        reportDirectory(path);
        return false;
    });
}

void Session::len(const char* path, int count)
{
    SessionTweakInterface interface(*this);
    // Each registered system gets the request in turn and nothing it does is checked, so a path
    // that no system knows has no effect here.
    forEachTweakSystem([&](TweakSystem& system) { system.setLength(interface, path, count); });
}

void Session::entryDirectory(const char* path)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.directory(interface, path); });
}

// index is passed through untouched; the tweak-file Loader uses -1 for single values and 0 to
// count-1 for list items.
void Session::entryInt(const char* path, RIV::EntryType type, int value, int index)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setInt(interface, path, type, value, index); });
}

void Session::entryIntRange(const char* path, RIV::EntryType type, int min, int max)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setIntRange(interface, path, type, min, max); });
}

void Session::entryFloat(const char* path, RIV::EntryType type, float value, int index)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setFloat(interface, path, type, value, index); });
}

void Session::entryFloatRange(const char* path, RIV::EntryType type, float min, float max)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setFloatRange(interface, path, type, min, max); });
}

void Session::entryBool(const char* path, RIV::EntryType type, int value, int index)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setBool(interface, path, type, value, index); });
}

void Session::entryStartEnum(const char* path, RIV::EntryType type)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.startEnum(interface, path, type); });
}

void Session::entryEnumString(const char* path, RIV::EntryType type, const char* text, int number)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.enumString(interface, path, type, text, number); });
}

void Session::entryEnum(const char* path, RIV::EntryType type, const char* text, int index)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setEnum(interface, path, type, text, index); });
}

void Session::entryString(const char* path, RIV::EntryType type, const char* text, int index)
{
    SessionTweakInterface interface(*this);
    forEachTweakSystem([&](TweakSystem& system) { system.setString(interface, path, type, text, index); });
}

// When a network already exists this returns before changing anything. Otherwise the state stays
// built even if the network start fails, so stop must be called before a retry can get past that
// check.
int start(int sessionCount, bool withThread, int port, const RIV::Timeouts& timeouts)
{
    ServerState& state = serverState();
    if (state.network)
        return RIV::startAlreadyStarted;

    state.network = std::make_unique<RIV::Server>(sessionCount);
    // max(0, ...) keeps a negative count from becoming a huge size_t; the loop below then adds no
    // sessions.
    state.sessions = std::make_unique<Session[]>(std::size_t(std::max(0, sessionCount)));
    for (int i = 0; i < sessionCount; ++i)
        state.network->addSession(&state.sessions[std::size_t(i)]);
    state.network->setTimeouts(timeouts);

    const int result = state.network->start(port);
    if (result != RIV::startOk)
        Core::debugPrintf("Tweak server: network start failed with code %d\n", result);

    // The thread is started whatever the network result was; if it cannot start, it is dropped and
    // the caller has to drive poll itself.
    if (withThread) {
        state.thread = std::make_unique<RServerThread>();
        if (!state.thread->start()) {
            Core::debugPrintf("Tweak server: cannot start the server thread\n");
            state.thread.reset();
        }
    }
    return result;
}

void stop()
{
    ServerState& state = serverState();
    if (state.thread) {
        state.thread->stop();
        state.thread.reset();
    }
    state.sessions.reset();
    state.network.reset();
}

void poll(int seconds, bool wait)
{
    // Does nothing before start or after stop.
    if (RIV::Server* network = serverState().network.get())
        network->poll(seconds, wait);
}

Thread::cThread* thread()
{
    return serverState().thread.get();
}

int listeningPort()
{
    const RIV::Server* network = serverState().network.get();
    return network ? network->port() : 0;
}

} // namespace RServer

void RServerThread::step()
{
    // Waits at most a second, so a stop request is seen within about one poll.
    RServer::poll(1, true);
    if (stopRequested()) {
        exitThread(1);
        return;
    }
    Thread::yield();
}

bool RServerThread::stop()
{
    // interrupt is only needed while the thread runs, to wake a poll that is blocked waiting so
    // the step reaches its stopRequested check.
    if (isRunning()) {
        if (RIV::Server* network = RServer::serverState().network.get())
            network->interrupt();
    }
    return Thread::cThread::stop();
}

int startTweakServer()
{
    // Registered before the thread starts, which reads the list from then on.
    if (!RServer::redrawSystem) {
        auto system = std::make_unique<RedrawTweakSystem>();
        // If the list refuses the system, the unique_ptr deletes it and redrawSystem stays null,
        // so the next call tries again.
        if (RServer::TweakSystemList::instance().append(system.get()))
            RServer::redrawSystem = system.release();
    }
    return RServer::start(RServer::defaultSessionCount, true, RServer::configuredPort());
}

void stopTweakServer()
{
    // The server goes down first, so its thread is no longer polling when the redraw system is
    // removed and deleted; the registry goes last.
    RServer::stop();
    if (RServer::redrawSystem) {
        RServer::TweakSystemList::instance().remove(RServer::redrawSystem);
        delete RServer::redrawSystem;
        RServer::redrawSystem = nullptr;
    }
    TweakVar::destroyRegistry();
}
