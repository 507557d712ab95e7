/*
 * Registers the two scene pane types and installs the factory that builds a ViewCommandDlg as the
 * page of each view command's settings dialog. Both pane factories return null unless the document
 * is a LumDoc.
 */
#include "vesklib/views/ViewPanes.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/LayersView.h"
#include "vesklib/views/ViewCommandDlg.h"
#include "vesklib/commands/ViewCommand.h"
#include "vesklib/commands/ViewCommandHandler.h"
#include "vesklib/output/OKDialog.h"

QObject* createLayersPane(PaneContents* pane, ActiveThing* owner, VeskDoc* document)
{
    auto* scene = dynamic_cast<LumDoc*>(document);
    return scene ? new LayersView(pane, owner, scene) : nullptr;
}

QObject* createAttribPane(PaneContents* pane, ActiveThing* owner, VeskDoc* document)
{
    auto* scene = dynamic_cast<LumDoc*>(document);
    // The attributes pane works on the scene's root chunk.
    return scene ? new AttribView(pane, owner, scene, scene->root()) : nullptr;
}

void addViewPaneTypes(PaneManager& window)
{
    window.addPaneType({"Layers", QKeySequence()}, createLayersPane);
    window.addPaneType({"Attributes", QKeySequence()}, createAttribPane);
}

void installViewCommandDialog()
{
    setViewCommandDialogFactory(
        [](OKDialog* owner, LumDoc* document, ViewCommand* command, Chunk*, Chunk* viewChunk) -> QWidget* {
            return new ViewCommandDlg(owner, owner, document, command, command->parameters(), document->root(),
                                      viewChunk);
        });
}
