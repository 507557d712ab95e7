/*
 * Runs the malvor program as a separate process. The tests check that it offers the window
 * commands only when a display or platform is configured, and that a window command can make its
 * own Qt application. EnvironmentScope sets DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM for one
 * case and puts the earlier values back when the scope ends.
 */
#include "malvor/tests/MalvorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using malvortest::Outcome;
using malvortest::runProgram;
using malvortest::TempDir;

// Sets or removes environment variables for the length of a scope.
class EnvironmentScope {
public:
    void set(const char* name, const char* value) {
        remember(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse order, so a name set twice ends with the value it had before the first
    // set.
    ~EnvironmentScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    void remember(const char* name) {
        const char* const old = std::getenv(name);
        // nullopt records that the variable was unset, so the destructor removes it rather than
        // setting it empty.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

const char* const windowKeywords[] = {"ViewHTML", "TreeView", "MessageBox", "FileSelector"};

TEST(MalvorProgram, OffersTheWindowCommandsOnlyWithADisplay) {
    TempDir dir;
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        bool offered;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {nullptr, nullptr, "offscreen", true},
        {":99", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
    };
    for (const auto& c : cases) {
        EnvironmentScope environment;
        environment.set("DISPLAY", c.display);
        environment.set("WAYLAND_DISPLAY", c.wayland);
        environment.set("QT_QPA_PLATFORM", c.platform);
        const Outcome outcome = runProgram({"-h", "witnesses"}, dir);
        EXPECT_NE(outcome.status, -1) << outcome.output;
        for (const char* keyword : windowKeywords)
            EXPECT_EQ(outcome.output.find(keyword) != std::string::npos, c.offered) << keyword << "\n"
                                                                                    << outcome.output;
        // DumpLUM must appear in every case, since only the window commands depend on a display.
        EXPECT_NE(outcome.output.find("DumpLUM"), std::string::npos) << outcome.output;
    }
}

TEST(MalvorProgram, MakesItsOwnApplicationForAWindowCommand) {
    TempDir dir;
    EnvironmentScope environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");
    // The first page fails, so no window waits for a user.
    const Outcome failed = runProgram({"-", "ViewHTML() { fatal(nopage) }", "$after = reached"}, dir);
    // Exit status 1 and no trace of $after show that the fatal error stopped the script before its
    // next statement.
    EXPECT_EQ(failed.status, 1) << failed.output;
    // The message passed to fatal appears in the output after the tag.
    EXPECT_NE(failed.output.find("<ARMAGEDDON>\tnopage"), std::string::npos) << failed.output;
    EXPECT_EQ(failed.output.find("$after"), std::string::npos) << failed.output;
}

}  // namespace
