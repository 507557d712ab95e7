// The whole program on a virtual X display, fed what once took it down: a
// shader edited into texts that crashed the compiler, a window wider than
// the device can draw, and NaN tweaks. It must keep drawing. The test starts
// itself again on a virtual X server, beside its own copy of the shaders.

#include "TweakClient.h"
#include "XvfbChild.h"

#include "app/CustomDorrik.h"
#include "render/DetailRender.h"
#include "view/LumView.h"

#include "veskrender/shader/LoadShader.h"

#include "rserver/server.h"

#include "scene/base/StringToken.h"
#include "scene/model/AttrChunk.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// runUnderXvfb sets this in the child's environment; without it the run is the outer one, which
// only prepares and launches.
constexpr const char* childFlag = "STREAK_DEMO_RESILIENCE_CHILD";

std::string shaderFolder()
{
    // The folder sits beside the test executable: a self path of "/a/b/tests" gives
    // "/a/b/shaders/".
    const std::string self = selfPath();
    return self.substr(0, self.rfind('/') + 1) + "shaders/";
}

int countPixels(const QImage& image, bool (*test)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool lit(QRgb pixel)
{
    // Anything at gray 24 or darker counts as unlit, so a mostly black frame fails the lit checks.
    return qGray(pixel) > 24;
}

// The "error" shader's colour.
bool magenta(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string floatBits(float value)
{
    // Tweak entries carry floats as the decimal of their 32-bit pattern; 1.0f becomes 1065353216.
    return std::to_string(std::bit_cast<int32_t>(value));
}

// What one step left on the screen.
struct Shot {
    std::string step;
    QImage frame;
};

TEST(StreakDemoResilience, KeepsDrawingThroughCrashingShadersHugeWindowsAndNaNTweaks)
{
    // Outer run: skip without Xvfb, refresh the shader copy, then rerun only this test under Xvfb,
    // passing if the child exits with 0.
    if (!std::getenv(childFlag)) {
        if (!xvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        // A fresh copy of the demo's shaders, which the test edits.
        std::filesystem::remove_all(shaderFolder());
        std::filesystem::copy(VESK_SOURCE_DIR "/tools/dorrik/streak_demo/shaders", shaderFolder(),
                              std::filesystem::copy_options::recursive);
        EXPECT_EQ(runUnderXvfb(childFlag, "StreakDemoResilience.*", "streak_demo_resilience_home"), 0);
        return;
    }

    GridSceneCommandLine commandLine;
    CustomDorrik application(commandLine.count, commandLine.arguments);

    QTimer closing;
    // Every 200 ms any modal dialog is closed, so a dialog raised by an error cannot block the
    // steps below.
    QObject::connect(&closing, &QTimer::timeout, [] {
        if (QWidget* const modal = QApplication::activeModalWidget())
            modal->close();
    });
    closing.start(200);

    std::vector<Shot> shots;
    bool sawView = false;
    int wideView = 0;
    application.setStartedHook([&] {
        // singleShot with 0 defers the steps until the event loop runs, after the started hook has
        // returned.
        QTimer::singleShot(0, [&] {
            // Gives the program 1.5 s to show its windows; the first LumView found in any
            // top-level window is used.
            spin(1500);
            LumView* view = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!view && !top->findChildren<LumView*>().isEmpty())
                    view = top->findChildren<LumView*>().front();
            sawView = view != nullptr;
            // Without a view the run quits at once, and sawView then fails the test.
            if (!view) {
                QApplication::quit();
                return;
            }
            const auto shoot = [&](const std::string& step) {
                // Each shot moves the camera slowly and waits 700 ms, so the frame grabbed is one
                // drawn after the change.
                view->flight().speed = 0.03f;
                spin(700);
                shots.push_back({step, view->frame()});
            };
            shoot("start");

            // Each text once killed the program at the next draw.
            const std::string detail = shaderFolder() + "grounddetail.shader";
            const std::string original = readFile(detail);
            // header keeps everything before the first "ps 2_0"; each body below replaces the
            // rest, so only the pixel shader part breaks.
            const std::string header = original.substr(0, original.find("ps 2_0"));
            for (const char* body : {"ps 2_0\nvoid main(INPUT input, inout OUTPUT output) { output.color = g[0; }\n",
                                     "ps 2_0\nfloat4 g;\nvoid g.x;\n"}) {
                std::ofstream(detail, std::ios::binary | std::ios::trunc) << header << body;
                reloadChangedShaders();
                shoot(std::string("crashing shader: ") + body);
            }
            // The original text is written back and reloaded, and that frame must lose the error
            // colour again.
            std::ofstream(detail, std::ios::binary | std::ios::trunc) << original;
            reloadChangedShaders();
            shoot("shader mended");

            QWidget* const window = view->window();
            const QSize size = window->size();
            // Only the width grows, to 16000 pixels; the view's width is read before restoring, to
            // prove the window really got wider than 8192.
            window->resize(16000, size.height());
            spin(700);
            wideView = view->width();
            window->resize(size);
            shoot("after a 16000 px wide window");

            const std::string nan = floatBits(std::numeric_limits<float>::quiet_NaN());
            const std::string one = floatBits(1.0f);
            std::string tweaks;
            for (const char* name : {"fade_amount", "lerp_amount", "gauss_amount", "gauss_curve"})
                tweaks += std::string("E'") + name + "'NF" + nan + " " + nan + " " + one + "\n";
            tweakExchange(RServer::listeningPort(), tweaks + "L''\n", "D''\n");
            // Each of the four blur types in blurTypeChoices is drawn with the NaN tweaks in
            // place, giving shots 5 to 8.
            for (int mode = 0; mode < 4; ++mode) {
                view->viewParams()->setStringAttr(StringToken("blur_type"), StringToken(blurTypeChoices[mode]), true);
                shoot("NaN tweaks, mode " + std::to_string(mode));
            }
            QApplication::quit();
        });
    });
    EXPECT_EQ(application.run(), 0);

    ASSERT_TRUE(sawView);
    // Nine shots: start, two crashing shaders, mended, wide window and four blur modes.
    ASSERT_EQ(shots.size(), 9u);
    EXPECT_GT(wideView, 8192) << "the window did not get wider than the device can draw";
    const QSize viewSize = shots.front().frame.size();
    const int litAtStart = countPixels(shots.front().frame, lit);
    // The start must light over a tenth of the view; every later shot must have the same size and
    // keep over half as many lit pixels.
    EXPECT_GT(litAtStart, viewSize.width() * viewSize.height() / 10);
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.step);
        ASSERT_FALSE(shot.frame.isNull());
        EXPECT_EQ(shot.frame.size(), viewSize);
        EXPECT_GT(countPixels(shot.frame, lit), litAtStart / 2);
    }
    // A shader that does not compile draws with "error"; mended, it draws again.
    EXPECT_EQ(countPixels(shots[0].frame, magenta), 0);
    // Shots 1 and 2 are the two crashing shader texts.
    EXPECT_GT(countPixels(shots[1].frame, magenta), 1000);
    EXPECT_GT(countPixels(shots[2].frame, magenta), 1000);
    EXPECT_EQ(countPixels(shots[3].frame, magenta), 0);
}

} // namespace
