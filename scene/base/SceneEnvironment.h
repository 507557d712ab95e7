#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Process-wide values behind log entries and ids: the clock, the user's
// name and the tool name. Clock and user are replaceable so that tests can
// make byte-exact files.

using SceneClock = std::function<int32_t()>;
using SceneUser = std::function<std::string()>;

int32_t sceneTime();
std::string sceneUserName();
// Installs a clock or user source; an empty function restores the default.
void setSceneClock(SceneClock clock);
void setSceneUser(SceneUser user);

// "unknown tool" until a document or interpreter names itself.
const std::string& sceneToolName();
void setSceneToolName(std::string name);
