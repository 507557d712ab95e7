#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/image/ImageWitnesses.h"

// Runs a Scrivance script from the command line with every script command
// that exists registered.
int main(int argumentCount, char** arguments) {
    Malvor malvor("malvor", nullptr, false);
    registerMalvorWitnesses(malvor);
    registerImageWitnesses(malvor);
    return malvor.runCommandLine(argumentCount, arguments);
}
