/*
 * Builds the framework's script interpreter and keeps a replaceable factory for it.
 * frameworkInterpreter forwards output to the trapper, sets the msg variable and registers each
 * witness group. createInterpreter calls whatever factory is stored in a function-local static,
 * which starts as frameworkInterpreter. setAppInterpreterFactory swaps that factory, and falls
 * back to frameworkInterpreter when given an empty function.
 */
#include "vesklib/app/InterpreterFactory.h"

#include "vesklib/app/MainWidget.h"
#include "vesklib/output/OutputTrapper.h"

#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/window/GuiAppGuard.h"
#include "malvor/witness/window/WindowWitnesses.h"
#include "scene/base/SceneEnvironment.h"

std::unique_ptr<Malvor> frameworkInterpreter()
{
    // The scene tool name stays what the document set.
    auto malvor = std::make_unique<Malvor>(sceneToolName(), nullptr, false);
    malvor->ownOutput().forward = outputTrapper();
    malvor->variables.setString(MalvorTokens::msg, "v");
    malvor->runInterfaceBlocks = true;
    registerMalvorWitnesses(*malvor);
    registerGeneralWitnesses(*malvor);
    // The window commands come last; their dialogs sit on the main window.
    GuiAppGuard::setMainWidgetLookup(&mainWidget);
    registerWindowWitnesses(*malvor);
    return malvor;
}

namespace {

AppInterpreterFactory& factory()
{
    // A function-local static is built on first use, so the factory exists for any caller
    // regardless of the order of static initialisation.
    static AppInterpreterFactory current = frameworkInterpreter;
    return current;
}

} // namespace

std::unique_ptr<Malvor> createInterpreter() { return factory()(); }

void setAppInterpreterFactory(AppInterpreterFactory replacement)
{
    factory() = replacement ? std::move(replacement) : frameworkInterpreter;
}
