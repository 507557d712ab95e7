/*
 * Adds the scene and image witness command areas to a Malvor interpreter, either directly or
 * through a factory that wraps the framework's own interpreter.
 */
#include "app/DemoInterpreter.h"

#include "vesklib/app/InterpreterFactory.h"

#include "malvor/Malvor.h"
#include "malvor/witness/image/ImageWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"

void addDemoCommandAreas(Malvor& malvor)
{
    registerSceneWitnesses(malvor);
    registerImageWitnesses(malvor);
}

void installDemoInterpreterFactory()
{
    setAppInterpreterFactory([] {
        // The framework's interpreter is made first, and the demo's areas are added on top of it
        // before it is handed back.
        std::unique_ptr<Malvor> malvor = frameworkInterpreter();
        addDemoCommandAreas(*malvor);
        return malvor;
    });
}
