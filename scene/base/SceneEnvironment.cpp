/*
 * Keeps the clock, user source and tool name in one process-wide record, and answers time and user
 * name from an installed function when one is set, else from the system. Setters only replace a
 * field, so the next sceneTime or sceneUserName call sees the change.
 */
#include "scene/base/SceneEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

struct Environment {
    SceneClock clock;
    SceneUser user;
    std::string toolName = "unknown tool";
};

Environment& environment() {
    // Allocated once and never freed, so calls made during static destruction still find it.
    static Environment* const instance = new Environment;
    return *instance;
}

// The account name, else $USER, else empty; at most 1023 bytes.
std::string systemUserName() {
    constexpr size_t maxName = 1023;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        const std::string name = found->pw_name;
        // An over-long account name yields empty; $USER is tried only when the lookup fails or
        // finds no entry.
        if (name.size() <= maxName)
            return name;
        return {};
    }
    const char* const variable = getenv("USER");
    if (variable && strlen(variable) <= maxName)
        return variable;
    return {};
}

}  // namespace

int32_t sceneTime() {
    const Environment& env = environment();
    if (env.clock)
        return env.clock();
    return static_cast<int32_t>(time(nullptr));
}

std::string sceneUserName() {
    const Environment& env = environment();
    if (env.user)
        return env.user();
    return systemUserName();
}

void setSceneClock(SceneClock clock) { environment().clock = std::move(clock); }

void setSceneUser(SceneUser user) { environment().user = std::move(user); }

const std::string& sceneToolName() { return environment().toolName; }

void setSceneToolName(std::string name) { environment().toolName = std::move(name); }
