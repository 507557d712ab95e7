#pragma once
// The tweak server: sessions that turn requests into calls on every tweak
// system, the network layer under them and the thread that polls it.
#include "riv/session.h"
#include "riv/sessionprivate.h"

#include <Core/Thread/Thread.h>

namespace RServer {

class TweakInterface;

// A session that answers from the registered tweak systems.
class Session : public RIV::Session {
public:
    static constexpr int maxDirectoryLength = 1024;

    Session();

    void onConnect() override;
    void list(const char* path) override;
    void len(const char* path, int count) override;
    void entryDirectory(const char* path) override;
    void entryInt(const char* path, RIV::EntryType type, int value, int index) override;
    void entryIntRange(const char* path, RIV::EntryType type, int min, int max) override;
    void entryFloat(const char* path, RIV::EntryType type, float value, int index) override;
    void entryFloatRange(const char* path, RIV::EntryType type, float min, float max) override;
    void entryBool(const char* path, RIV::EntryType type, int value, int index) override;
    void entryStartEnum(const char* path, RIV::EntryType type) override;
    void entryEnumString(const char* path, RIV::EntryType type, const char* text, int number) override;
    void entryEnum(const char* path, RIV::EntryType type, const char* text, int index) override;
    void entryString(const char* path, RIV::EntryType type, const char* text, int index) override;

    // Writes a P message unless the directory is the last one reported.
    void reportDirectory(const char* directory);

private:
    char m_lastDirectory[maxDirectoryLength + 1] = {};
};

constexpr int defaultPort = 100;
constexpr int defaultSessionCount = 5;

// Network and sessions up, then (when asked) the polling thread, whatever the
// start code. Returns the network start code (0, or 2 to 5).
int start(int sessionCount, bool withThread, int port, const RIV::Timeouts& timeouts = {});
// Thread first, then sessions and network.
void stop();
// One poll, for owners that run no thread.
void poll(int seconds, bool wait);
Thread::cThread* thread();
// The port listened on; 0 when the server is not listening.
int listeningPort();

} // namespace RServer

// Polls the network once per step, waiting at most a second.
class RServerThread final : public Thread::cThread {
public:
    static constexpr int stackSize = 8192;

    RServerThread() : Thread::cThread(stackSize, 0) {}
    ~RServerThread() override { stop(); }
    void step() override;
    // Interrupts the network's waits first, so the step ends promptly even
    // while a client is in the middle of a message.
    bool stop() override;
};

// Five sessions on TCP port 100 (the environment variable RIVLET_PORT
// overrides the port) with a thread, then the redraw system registered.
int startTweakServer();
// Server stopped, then the redraw system and the tweak registry removed.
void stopTweakServer();
