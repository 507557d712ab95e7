/*
 * Resolves a sound name through VeskApp::soundFile and hands the path to the installed player; the
 * stored player starts as an empty function, so nothing sounds until one is installed.
 */
#include "vesklib/app/Sound.h"

#include "vesklib/app/VeskApp.h"

namespace {

SoundPlayer& player()
{
    static SoundPlayer current;
    return current;
}

} // namespace

void setSoundPlayer(SoundPlayer replacement)
{
    player() = std::move(replacement);
}

void playSound(const char* name, bool wait)
{
    const std::string path = VeskApp::soundFile(name);
    if (path.empty() || !player())
        return;
    player()(path, wait);
}
