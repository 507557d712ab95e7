// The application object: the C numeric locale after start-up, the style,
// the order of start-up and shutdown, quiet mode and the interpreters.
#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/Sound.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/window/VeskStyle.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>

#include "malvor/Malvor.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

// Passed to posix_spawnp so localedef runs with this process's environment.
extern char** environ;

namespace {

// Every hook and override appends here, and tests compare the order of the entries.
std::vector<std::string> journal;
VeskApp* application = nullptr;
// Whether a decimal-comma locale was in force before the application was made.
bool commaBefore = false;

// Builds de_DE.UTF-8 into folder when the system has none installed.
bool makeCommaLocale(const std::string& folder)
{
    // localedef writes the compiled locale to this path inside folder.
    std::string out = folder + "/de_DE.UTF-8";
    char* args[] = {const_cast<char*>("localedef"), const_cast<char*>("-i"), const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"),        const_cast<char*>("UTF-8"), out.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, args, environ) != 0)
        return false;
    int status = 0;
    // An exit status of 0 or 1 counts as success. A spawn failure or a killed child counts as
    // failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

// The folder holding a built de_DE.UTF-8, or empty when it cannot be built.
// Every test runs in its own process: the first one builds the locale into
// the cache while the others wait on the lock, and all of them reuse it.
std::string builtCommaLocales()
{
    const std::string cache = VESK_LOCALE_CACHE;
    // An existing cache folder is fine. Any other mkdir failure gives an empty result.
    if (mkdir(cache.c_str(), 0755) != 0 && errno != EEXIST)
        return {};
    const int lock = open((cache + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0)
        return {};
    bool ready = false;
    // If the lock cannot be taken, ready stays false and the result is empty.
    if (flock(lock, LOCK_EX) == 0) {
        struct stat status {};
        const std::string built = cache + "/built";
        ready = stat((built + "/de_DE.UTF-8").c_str(), &status) == 0;
        if (!ready) {
            // Built aside and moved in whole, so a broken build never counts as ready.
            const std::string partial = cache + "/partial";
            // The mkdir error is ignored, so a partial folder left by an earlier failed try is
            // reused.
            mkdir(partial.c_str(), 0755);
            ready = makeCommaLocale(partial) && rename(partial.c_str(), built.c_str()) == 0;
        }
    }
    // Closing the descriptor releases the lock for the processes waiting on it.
    close(lock);
    return ready ? cache + "/built" : std::string();
}

class Window : public PaneManager {
public:
    // Logs its destruction, so the order test sees the window deleted after the document closes.
    ~Window() override { journal.push_back("window deleted"); }
};

class TestApp : public VeskApp {
public:
    using VeskApp::VeskApp;
    MainWindow* createMainWindow() override
    {
        journal.push_back("window made");
        window = new Window;
        return window;
    }
    std::unique_ptr<Malvor> createInterpreter() override
    {
        journal.push_back("interpreter");
        return VeskApp::createInterpreter();
    }
    void closeDocument() override
    {
        journal.push_back(docManager() ? "document closed" : "document closed without manager");
        VeskApp::closeDocument();
    }
    // Returns 3 without looping, so the test can check that run passes the loop's result through.
    int eventLoop() override
    {
        std::string entry = "loop";
        // "shown" is added only when this window is the main widget and is visible when the loop
        // starts.
        if (mainWidget() == window && window->isVisible())
            entry += " shown";
        // A title ending in " - new file" shows that the "new" argument opened an empty document.
        if (docManager() && window->windowTitle().endsWith(" - new file"))
            entry += ", new document";
        journal.push_back(entry);
        return 3;
    }
    // The default exit name resolves to no file, so nothing is played at exit.
    const char* startSound() const override { return startName.c_str(); }
    const char* exitSound() const override { return exitName.c_str(); }

    // QPointer turns null once the window is deleted.
    QPointer<Window> window;
    std::string startName;
    std::string exitName = "/no/such/file.wav";
};

// The arguments the application keeps; tests change them between runs.
int argumentCount = 2;
// Four slots: program, first argument, and room for a third argument plus the null that ends the
// list when argumentCount is 3.
char* arguments[] = {const_cast<char*>("apptest"), const_cast<char*>("new"), nullptr, nullptr};

class RunTest : public ::testing::Test {
protected:
    // Sound and renderer hooks are replaced by loggers. TearDown clears them again.
    void SetUp() override
    {
        journal.clear();
        setSoundPlayer([](const std::string& path, bool wait) {
            journal.push_back(std::string(wait ? "sound to its end " : "sound ") + QFileInfo(path.c_str()).fileName().toStdString());
        });
        RendererHooks hooks;
        hooks.init = [](QWidget* window) { journal.push_back(window ? "renderer up" : "renderer up without window"); };
        hooks.shutdown = [] { journal.push_back("renderer down"); };
        hooks.viewParameters = [] {
            journal.push_back("view parameters");
            return std::vector<ViewParameterList>{};
        };
        setRendererHooks(hooks);
    }
    void TearDown() override
    {
        setSoundPlayer({});
        setRendererHooks({});
    }
};

TEST(AppTest, NumbersUseDecimalPointAfterStartUp)
{
    // Without a comma locale before start-up, the check could not show that start-up switched
    // numbers to "C".
    if (!commaBefore)
        GTEST_SKIP() << "no decimal-comma locale could be set up (localedef failed or is missing)";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
}

TEST(AppTest, StyleIsFusionWithNarrowMetrics)
{
    auto* style = qobject_cast<VeskStyle*>(QApplication::style());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent), 14);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SplitterWidth), 4);
    EXPECT_EQ(app(), application);
}

TEST_F(RunTest, StartUpAndShutdownInOrder)
{
    QTemporaryDir folder;
    // The file only has to exist. The sound player is the logging stub and never reads it.
    const QString wave = folder.filePath("start.wav");
    QFile file(wave);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    file.close();
    auto* test = static_cast<TestApp*>(application);
    test->startName = wave.toStdString();

    addAppService({[] { journal.push_back("server started"); }, [] { journal.push_back("server stopped"); }});
    EXPECT_EQ(test->run(), 3);
    // The service starts before the window and stops before the document closes. The renderer
    // comes down last.
    const std::vector<std::string> expected = {
        "server started", "window made",         "renderer up",    "view parameters", "sound start.wav",
        "loop shown, new document", "server stopped", "document closed", "window deleted", "renderer down"};
    EXPECT_EQ(journal, expected) << "an exit sound that does not resolve plays nothing";
    EXPECT_EQ(mainWidget(), nullptr);
    EXPECT_EQ(test->docManager(), nullptr);
    // A group that is not mounted, or no name at all, gives an empty path.
    EXPECT_TRUE(VeskApp::soundFile("no-such-group|start.wav").empty());
    EXPECT_TRUE(VeskApp::soundFile(nullptr).empty());
}

TEST_F(RunTest, QuietModeSkipsTheLoopAndClearsTheQuietBit)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("exit.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    file.close();
    auto* test = static_cast<TestApp*>(application);
    test->startName.clear();
    test->exitName = file.fileName().toStdString();
    // "-q" asks for quiet mode, with a scene that cannot be opened.
    arguments[1] = const_cast<char*>("-q");
    arguments[2] = const_cast<char*>("/no/such/scene.lum");
    argumentCount = 3;
    EXPECT_EQ(test->run(), 1) << "the failed open's error without bit 31";
    for (const std::string& entry : journal)
        EXPECT_EQ(entry.rfind("loop", 0), std::string::npos);
    const auto sound = std::find(journal.begin(), journal.end(), "sound to its end exit.wav");
    EXPECT_NE(sound, journal.end()) << "the exit sound plays to its end in quiet mode too";
    EXPECT_NE(std::find(sound, journal.end(), "document closed"), journal.end());
    EXPECT_EQ(journal.back(), "renderer down");
    // Puts back the missing exit sound for later tests.
    test->exitName = "/no/such/file.wav";
}

TEST(AppTest, InterpretersComeFromTheApplication)
{
    journal.clear();
    // The free function goes through the application's override, which logs each call.
    std::unique_ptr<Malvor> first = createInterpreter();
    std::unique_ptr<Malvor> second = createInterpreter();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(journal, std::vector<std::string>({"interpreter", "interpreter"}));
    // Interpreters made by the application have runInterfaceBlocks set.
    EXPECT_TRUE(second->runInterfaceBlocks);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The user's locale has a decimal comma: an installed one, else one made here.
    QTemporaryDir home;
    // An installed de_DE.UTF-8 is used when present. Otherwise one is built and LOCPATH points the
    // C library at it.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        const std::string built = builtCommaLocales();
        if (!built.empty())
            setenv("LOCPATH", built.c_str(), 1);
    }
    // Setting LC_ALL in the environment lets setlocale with "" and the application both pick the
    // comma locale.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    if (std::setlocale(LC_ALL, "")) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        // commaBefore is true only when the C library really formats 1.5 as "1,5".
        commaBefore = std::string(text) == "1,5";
    }
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    arguments[0] = argv[0];
    // Tests that never call run see only what construction did, such as the "C" numeric locale,
    // the style and app().
    TestApp test(argumentCount, arguments);
    application = &test;
    return RUN_ALL_TESTS();
}
