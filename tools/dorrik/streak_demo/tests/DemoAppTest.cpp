// The whole program on a virtual X display: the test starts itself again
// on an X server of its own and drives the running application from inside.

#include "RasteriserThreads.h"
#include "TweakClient.h"
#include "XvfbChild.h"

#include "app/CustomDorrik.h"
#include "render/DetailLookup.h"
#include "render/DetailRender.h"
#include "view/LumView.h"
#include "view/MillisecondClock.h"

#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/DocManager.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/EventFilter.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/window/MainWindow.h"

#include "rserver/server.h"

#include "scene/base/StringToken.h"
#include "scene/base/TokenSetWalk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>

#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* childFlag = "STREAK_DEMO_XVFB_CHILD";

bool onPath(const char* program)
{
    const char* const path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string listTweaks(int port)
{
    return tweakExchange(port, "L''\n", "D''\n");
}

// Closes each modal box as it opens and remembers its caption and text.
// Closes each modal box it sees, every 200 ms, and keeps what the boxes said.
struct BoxCloser {
    QStringList captions;
    QStringList texts;
    QTimer timer;

    BoxCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { check(); });
        timer.start(200);
    }

    void check()
    {
        QWidget* const modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        captions << modal->windowTitle();
        if (auto* const box = qobject_cast<QMessageBox*>(modal))
            texts << box->text();
        modal->close();
    }
};

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qGray(a.pixel(x, y)) != qGray(b.pixel(x, y)) ? 1 : 0;
    return count;
}

TEST(StreakDemo, StartsOnItsSceneUnderXvfbAndDrawsTheFourModesDifferently)
{
    if (!std::getenv(childFlag)) {
        if (!xvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        EXPECT_EQ(runUnderXvfb(childFlag, "StreakDemo.*", "streak_demo_home"), 0);
        return;
    }

    GridSceneCommandLine commandLine;
    CustomDorrik application(commandLine.count, commandLine.arguments);

    BoxCloser closer;

    std::vector<QImage> shots;
    bool sawView = false;
    std::string listing;
    bool attributesShowDetailMaterial = false;
    QString detailTextureTitle;
    QString aboutText;
    int materialTokens = 0;
    application.setStartedHook([&] {
        QTimer::singleShot(0, [&] {
            spin(1500);
            listing = listTweaks(RServer::listeningPort());
            // The Attributes pane opens on the material the description names.
            LumDoc* const document = currentLumDoc();
            if (const AttribView* const attributes = findInWindows<AttribView>(); attributes && document) {
                const auto& pages = attributes->pages();
                attributesShowDetailMaterial = !pages.empty() && pages[0].kind == ChunkTag::MAT &&
                                               pages[0].object == detailMaterial(document->root()) &&
                                               pages[0].page->isVisible();
                // The texture page after the material page, titled with the shader's input.
                if (pages.size() > 1 && pages[1].page->isVisible())
                    detailTextureTitle =
                        QTextDocumentFragment::fromHtml(pages[1].page->titleLabel()->text()).toPlainText();
            }
            aboutText = FrameworkCommands::about()->html();
            materialTokens = liveFaceLayouts();
            const QList<LumView*> views = QApplication::activeWindow()
                                              ? QApplication::activeWindow()->findChildren<LumView*>()
                                              : QList<LumView*>();
            LumView* view = views.isEmpty() ? nullptr : views.front();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!view && !top->findChildren<LumView*>().isEmpty())
                    view = top->findChildren<LumView*>().front();
            sawView = view != nullptr;
            if (view) {
                // Fly forward at speed, with the clock held so that only the
                // mode changes between the shots.
                setMillisecondClock([] { return 1000; });
                for (int mode = 0; mode < 4; ++mode) {
                    view->viewParams()->setStringAttr(StringToken("blur_type"), StringToken(blurTypeChoices[mode]),
                                                      true);
                    view->flight().speed = 0.03f;
                    view->flight().position = {12.3f, 0.0f, 45.6f};
                    spin(800);
                    shots.push_back(view->frame());
                    const QString name = QString::fromStdString(::testing::TempDir()) +
                                         QStringLiteral("streak_demo_mode%1.png").arg(mode);
                    view->frame().save(name);
                }
            }
            setMillisecondClock({});
            QApplication::quit();
        });
    });
    EXPECT_EQ(application.run(), 0);
    EXPECT_FALSE(rasteriserThreadsAlive());

    ASSERT_FALSE(closer.captions.isEmpty());
    EXPECT_EQ(closer.captions.front(), QStringLiteral("Streak Fade (demo)"));
    ASSERT_FALSE(closer.texts.isEmpty());
    // One wrapped paragraph per block of the description, blank lines between.
    const QStringList paragraphs = closer.texts.front().split(QStringLiteral("\n\n"));
    EXPECT_EQ(paragraphs.size(), 7);
    for (const QString& paragraph : paragraphs)
        EXPECT_FALSE(paragraph.isEmpty() || paragraph.contains(QLatin1Char('\n'))) << paragraph.toStdString();
    EXPECT_TRUE(paragraphs.front().startsWith(
        QStringLiteral("This program demonstrates a technique for applying motion blur to detail textures, to reduce")));
    EXPECT_EQ(paragraphs.back(),
              QStringLiteral("The texture preprocessing is not particularly well optimised, so please be patient!"));
    EXPECT_TRUE(attributesShowDetailMaterial);
    EXPECT_TRUE(detailTextureTitle.startsWith(QStringLiteral("detail_map - 256x256x9, 9 mips, ")))
        << detailTextureTitle.toStdString();
    const QRegularExpressionMatch tokens = QRegularExpression(QStringLiteral("Material tokens: (\\d+)")).match(aboutText);
    ASSERT_TRUE(tokens.hasMatch()) << aboutText.toStdString();
    EXPECT_GT(tokens.captured(1).toInt(), 0);
    EXPECT_EQ(tokens.captured(1).toInt(), materialTokens);
    EXPECT_EQ(listing, defaultTweakListing);
    ASSERT_TRUE(sawView);
    ASSERT_EQ(shots.size(), 4u);
    for (const QImage& shot : shots)
        ASSERT_FALSE(shot.isNull());
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(differingPixels(shots[a], shots[b]), 100) << "modes " << a << " and " << b;
}

// The mean of one channel (0 red, 1 green, 2 blue) over the frame.
double meanChannel(const QImage& image, int channel)
{
    if (image.isNull())
        return -1.0;
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum += channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel);
        }
    return sum / (image.width() * image.height());
}

// Runs a program (argument vector) and waits; true when it exited with 0.
bool runProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program runs from a folder of its own, with copies of its textures and
// shaders, so the test can change them on disk under the running program.
TEST(StreakDemoReload, ChangedTextureAndShaderShowAfterReactivation)
{
    namespace fs = std::filesystem;
    if (!std::getenv(childFlag)) {
        if (!xvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!onPath("convert-im6.q16"))
            GTEST_SKIP() << "ImageMagick is not installed";
        const fs::path self = selfPath();
        const fs::path folder = self.parent_path() / ("reload_run_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A hard link keeps the program's own path in the copy's folder.
        const fs::path program = folder / self.filename();
        std::error_code error;
        fs::create_hard_link(self, program, error);
        if (error)
            fs::copy_file(self, program);
        for (const char* data : {"graphics", "shaders"})
            fs::copy(fs::canonical(self.parent_path() / data), folder / data, fs::copy_options::recursive);
        for (const char* data : {"vesklib", "veskrender"})
            fs::create_directory_symlink(fs::canonical(self.parent_path() / data), folder / data);
        EXPECT_EQ(runUnderXvfb(childFlag, "StreakDemoReload.*", "streak_demo_reload_home", program.string()), 0);
        fs::remove_all(folder);
        return;
    }

    const std::string self = selfPath();
    const fs::path folder = fs::path(self).parent_path();
    GridSceneCommandLine commandLine;
    CustomDorrik application(commandLine.count, commandLine.arguments);

    BoxCloser closer;

    QImage before;
    QImage afterTexture;
    QImage afterShader;
    bool converted = false;
    application.setStartedHook([&] {
        QTimer::singleShot(0, [&] {
            spin(1500);
            auto* const view = findInWindows<LumView>();
            if (view) {
                setMillisecondClock([] { return 1000; });
                view->flight().speed = 0.0f;
                spin(600);
                before = view->frame();

                // The base texture becomes plain red while the program is in the background.
                setApplicationActiveCheck([] { return false; });
                const fs::path base = folder / "graphics" / "base.tga";
                std::error_code missingBefore, missingAfter;
                const std::uintmax_t sizeBefore = fs::file_size(base, missingBefore);
                const bool ran =
                    runProgram({"convert-im6.q16", "-size", "64x64", "xc:red", "TGA:" + base.string()});
                // The 64x64 image is smaller than the 256x256 one it replaces.
                const std::uintmax_t sizeAfter = fs::file_size(base, missingAfter);
                converted = ran && !missingBefore && !missingAfter && sizeAfter < sizeBefore;
                // The program must see a background tick while inactive, after the change. The
                // ticks come every 500 ms, but any activity, even a status message that
                // expires, puts them off: wait for one rather than for a time.
                int ticks = 0;
                const QMetaObject::Connection counting =
                    QObject::connect(EventFilter::instance(), &EventFilter::background, [&](int) { ++ticks; });
                for (int waited = 0; ticks == 0 && waited < 20000; waited += 50)
                    spin(50);
                QObject::disconnect(counting);
                setApplicationActiveCheck([] { return true; });
                // A loaded machine takes a while to convert and draw; the
                // frame is read until it shows the change or time runs out.
                const auto frameUntil = [&](const std::function<bool(const QImage&)>& shows) {
                    QImage frame;
                    for (int waited = 0; waited < 20000; waited += 250) {
                        spin(250);
                        frame = view->frame();
                        if (shows(frame))
                            break;
                    }
                    return frame;
                };
                const double redBefore = meanChannel(before, 0) - meanChannel(before, 1);
                afterTexture = frameUntil([&](const QImage& frame) {
                    return meanChannel(frame, 0) - meanChannel(frame, 1) > redBefore + 20.0;
                });

                // The ground's base shader now swaps red and blue; it is read again without a restart.
                const fs::path shader = folder / "shaders" / "groundbase.shader";
                QFile file(QString::fromStdString(shader.string()));
                if (file.open(QIODevice::ReadOnly)) {
                    QString text = QString::fromUtf8(file.readAll());
                    file.close();
                    text.replace(QStringLiteral("tex2D(base_map, input.base_tc).rgb"),
                                 QStringLiteral("tex2D(base_map, input.base_tc).bgr"));
                    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                        file.write(text.toUtf8());
                        file.close();
                    }
                }
                const double blueBefore = meanChannel(afterTexture, 2) - meanChannel(afterTexture, 0);
                afterShader = frameUntil([&](const QImage& frame) {
                    return meanChannel(frame, 2) - meanChannel(frame, 0) > blueBefore + 20.0;
                });
                setMillisecondClock({});
            }
            setApplicationActiveCheck(nullptr);
            QApplication::quit();
        });
    });
    EXPECT_EQ(application.run(), 0);

    ASSERT_TRUE(converted);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(afterTexture.isNull());
    ASSERT_FALSE(afterShader.isNull());
    before.save(QString::fromStdString(::testing::TempDir()) + QStringLiteral("streak_demo_reload_before.png"));
    afterTexture.save(QString::fromStdString(::testing::TempDir()) + QStringLiteral("streak_demo_reload_texture.png"));
    afterShader.save(QString::fromStdString(::testing::TempDir()) + QStringLiteral("streak_demo_reload_shader.png"));
    // Red grows over green once the red texture is converted; blue grows once the shader is read again.
    EXPECT_GT(meanChannel(afterTexture, 0) - meanChannel(afterTexture, 1),
              meanChannel(before, 0) - meanChannel(before, 1) + 20.0);
    EXPECT_GT(meanChannel(afterShader, 2) - meanChannel(afterShader, 0),
              meanChannel(afterTexture, 2) - meanChannel(afterTexture, 0) + 20.0);
}

} // namespace
