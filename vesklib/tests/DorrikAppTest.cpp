// The scene tools' application: the tweak server runs around the event
// loop as an app service, a failed run gives 1, and every interpreter gets
// the framework's script commands.
#include "vesklib/app/DorrikApp.h"
#include "vesklib/panes/PaneManager.h"

#include "malvor/Malvor.h"
#include "rserver/server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Whether a plain TCP client reaches the port on the loopback address.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect succeeds only while something listens on the loopback port; the socket is closed
    // at once either way, so a probe leaves no open connection behind.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Filled in during eventLoop, because the test can read them only after run returns, when the
// server must already be stopped.
int portInLoop = 0;
bool reachedInLoop = false;

class App : public DorrikApp {
public:
    using DorrikApp::DorrikApp;
    MainWindow* createMainWindow() override { return new PaneManager; }
    // No real event loop runs: this probes the tweak server while it should be up, then returns
    // whatever result the test set.
    int eventLoop() override
    {
        portInLoop = RServer::listeningPort();
        reachedInLoop = portInLoop > 0 && accepts(portInLoop);
        return loopResult;
    }
    int loopResult = 0;
};

App* application = nullptr;

TEST(DorrikAppTest, TweakServerListensOnlyWhileTheLoopRuns)
{
    addAppService({[] { startTweakServer(); }, stopTweakServer});
    application->loopResult = 5;
    // A loop result of 5 must come back from run as 1.
    EXPECT_EQ(application->run(), 1) << "a non-zero result becomes 1";
    EXPECT_TRUE(reachedInLoop) << "port " << portInLoop;
    EXPECT_EQ(RServer::listeningPort(), 0);
    // The port seen inside the loop now refuses connections.
    EXPECT_FALSE(accepts(portInLoop));
}

TEST(DorrikAppTest, InterpretersCarryTheSceneAndImageCommands)
{
    // Two interpreters are checked so the commands are shown to reach each one made, not only the
    // first.
    std::unique_ptr<Malvor> first = application->createInterpreter();
    std::unique_ptr<Malvor> second = application->createInterpreter();
    for (const char* keyword : {"LoadLUM", "SaveLUM", "LoadImage", "SaveTextures", "DumpLUM", "ReadCharset", "if"}) {
        EXPECT_TRUE(first->findWitness(keyword)) << keyword;
        EXPECT_TRUE(second->findWitness(keyword)) << keyword;
    }
    EXPECT_TRUE(second->runInterfaceBlocks);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    // The config home points at a temporary folder that is removed when main returns.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    setenv("RIVLET_PORT", "0", 1);
    // Static, because Qt needs the argument count and array to stay valid while the application
    // lives; only the program name is passed on.
    static char* arguments[] = {argv[0], nullptr};
    static int count = 1;
    App app(count, arguments);
    application = &app;
    return RUN_ALL_TESTS();
}
