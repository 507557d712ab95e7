#pragma once

class ActiveThing;
class PaneContents;
class PaneManager;
class QObject;
class VeskDoc;

// Pane factories of the "Layers" and "Attributes" pane types, for
// PaneManager::addPaneType. Both need a scene document; for another kind of
// document they make nothing.
QObject* createLayersPane(PaneContents* pane, ActiveThing* owner, VeskDoc* document);
QObject* createAttribPane(PaneContents* pane, ActiveThing* owner, VeskDoc* document);

// Adds the pane types "Layers" and "Attributes", in that order, without keys.
void addViewPaneTypes(PaneManager& window);

// Makes the view-command dialog the page of every view command's settings
// dialog.
void installViewCommandDialog();
