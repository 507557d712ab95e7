/*
 * Adds the scene tools' parts to the VeskApp framework. Layer toggle commands are made before the
 * framework's run starts, and every interpreter gets the framework's commands plus four witness
 * groups.
 */
#include "vesklib/app/DorrikApp.h"

#include "vesklib/layers/LayerCommands.h"

#include "malvor/Malvor.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/image/ImageWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"
#include "malvor/witness/text/TextWitnesses.h"

int DorrikApp::run()
{
    makeLayerToggleCommands();
    return VeskApp::run() != 0 ? 1 : 0;
}

std::unique_ptr<Malvor> DorrikApp::createInterpreter()
{
    std::unique_ptr<Malvor> malvor = VeskApp::createInterpreter();
    registerSceneWitnesses(*malvor);
    registerImageWitnesses(*malvor);
    registerTextWitnesses(*malvor);
    registerDumpWitnesses(*malvor);
    return malvor;
}

const char* const* DorrikApp::loadExtensions() const
{
    // Null-terminated so callers can scan to the end; static so the returned pointer stays valid.
    static const char* const extensions[] = {"lum", "ovm", nullptr};
    return extensions;
}

const char* const* DorrikApp::saveExtensions() const
{
    static const char* const extensions[] = {"lum", nullptr};
    return extensions;
}
