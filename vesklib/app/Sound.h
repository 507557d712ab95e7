#pragma once

#include <functional>
#include <string>

// Plays a sound file: asynchronously, or to its end when wait is set.
using SoundPlayer = std::function<void(const std::string& path, bool wait)>;

// The player sounds go to. The default drives no sound device (none is
// part of this platform); a program or a test installs its own. An empty
// player restores the default.
void setSoundPlayer(SoundPlayer player);

// Plays the sound of a resource name when it resolves to a readable file;
// a null name or one that does not resolve plays nothing.
void playSound(const char* name, bool wait);
