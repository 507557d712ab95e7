// The whole program on a virtual X display, its description box closed and
// its view drawing, takes 64 KiB of random bytes on the tweak port: it must
// keep running, serve the next client the exact listing and keep drawing.
// The test starts itself again on a virtual X server.

#include "TweakClient.h"
#include "XvfbChild.h"

#include "app/CustomDorrik.h"
#include "view/LumView.h"

#include "vesklib/output/OutputWindow.h"

#include "rserver/server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr const char* childFlag = "STREAK_DEMO_NOISE_CHILD";

// Sends every byte to the tweak port, then reads and drops the replies while
// the application runs, until the server has read to the end and closed the
// connection; false when the connection fails or the server never closes.
bool sendUntilClosed(int port, const std::string& bytes)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return false;
    }
    size_t done = 0;
    bool closed = false;
    QElapsedTimer waited;
    waited.start();
    while (!closed && waited.elapsed() < 30000) {
        if (done < bytes.size()) {
            const ssize_t sent = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            done += sent > 0 ? static_cast<size_t>(sent) : 0;
            if (done == bytes.size())
                ::shutdown(s, SHUT_WR);
        }
        char reply[4096];
        ssize_t got = 0;
        do
            got = ::recv(s, reply, sizeof reply, MSG_DONTWAIT);
        while (got > 0);
        closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        spin(50);
    }
    ::close(s);
    return done == bytes.size() && closed;
}

int litPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 24 ? 1 : 0;
    return count;
}

TEST(StreakDemoNetworkNoise, RandomBytesOnTheTweakPortLeaveTheProgramServingAndDrawing)
{
    if (!std::getenv(childFlag)) {
        if (!xvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        EXPECT_EQ(runUnderXvfb(childFlag, "StreakDemoNetworkNoise.*", "streak_demo_noise_home"), 0);
        return;
    }

    GridSceneCommandLine commandLine;
    CustomDorrik application(commandLine.count, commandLine.arguments);

    QStringList closedBoxes;
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, [&] {
        if (QWidget* const modal = QApplication::activeModalWidget()) {
            closedBoxes << modal->windowTitle();
            modal->close();
        }
    });
    closing.start(200);

    bool noBoxOpen = false;
    bool sent = false;
    std::string listing;
    QImage before;
    QImage after;
    QString pane;
    application.setStartedHook([&] {
        QTimer::singleShot(0, [&] {
            spin(1500);
            noBoxOpen = QApplication::activeModalWidget() == nullptr;
            LumView* const view = findInWindows<LumView>();
            if (!view) {
                QApplication::quit();
                return;
            }
            view->flight().speed = 0.03f;
            spin(500);
            before = view->frame();

            std::mt19937 random(6); // the same noise every run
            std::string noise(64 * 1024, '\0');
            for (char& byte : noise)
                byte = static_cast<char>(random());
            // The server thread reads the bytes while the view draws and the
            // Output pane takes the diagnostics at each frame's end.
            sent = sendUntilClosed(RServer::listeningPort(), noise);
            spin(1000);

            listing = tweakExchange(RServer::listeningPort(), "L''\n", "D''\n");
            spin(500);
            after = view->frame();
            if (const OutputWindow* const output = findInWindows<OutputWindow>())
                pane = output->toPlainText();
            QApplication::quit();
        });
    });
    EXPECT_EQ(application.run(), 0);

    // The description box was closed before the noise came.
    ASSERT_FALSE(closedBoxes.isEmpty());
    EXPECT_EQ(closedBoxes.front(), QStringLiteral("Streak Fade (demo)"));
    EXPECT_TRUE(noBoxOpen);
    EXPECT_TRUE(sent);
    EXPECT_EQ(listing, defaultTweakListing);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_GT(litPixels(after), litPixels(before) / 2);
    EXPECT_NE(after, before) << "the view stopped drawing";
    // The diagnostics reached the pane, with the bytes they quote escaped.
    EXPECT_TRUE(pane.contains(QStringLiteral("Unknown message type: \\x"))) << pane.right(2000).toStdString();
}

} // namespace
