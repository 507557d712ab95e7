#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/image/ImageWitnesses.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/text/TextWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"
#include "malvor/witness/window/WindowWitnesses.h"

#include <cstdlib>

namespace {

bool isSet(const char* name) {
    const char* const value = std::getenv(name);
    return value && *value;
}

// Windows can open when a display is named or Qt is told its platform.
bool hasDisplay() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"); }

}  // namespace

// Runs a Scrivance script from the command line with every script command
// registered; the window commands only when there is a display.
int main(int argumentCount, char** arguments) {
    Malvor malvor("malvor", nullptr, false);
    registerMalvorWitnesses(malvor);
    registerGeneralWitnesses(malvor);
    registerImageWitnesses(malvor);
    registerTextWitnesses(malvor);
    registerDumpWitnesses(malvor);
    registerSceneWitnesses(malvor);
    if (hasDisplay())
        registerWindowWitnesses(malvor);
    return malvor.runCommandLine(argumentCount, arguments);
}
