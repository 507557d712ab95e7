#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/image/ImageWitnesses.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/text/TextWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"

// Runs a Scrivance script from the command line with every script command
// that needs no window registered.
int main(int argumentCount, char** arguments) {
    Malvor malvor("malvor", nullptr, false);
    registerMalvorWitnesses(malvor);
    registerGeneralWitnesses(malvor);
    registerImageWitnesses(malvor);
    registerTextWitnesses(malvor);
    registerDumpWitnesses(malvor);
    registerSceneWitnesses(malvor);
    return malvor.runCommandLine(argumentCount, arguments);
}
