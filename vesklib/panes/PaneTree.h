#pragma once

#include <QString>

#include <vector>

class PaneContents;
class PaneManager;
class PaneSplitter;
class QSettings;
class QSplitter;
class QWidget;

// Operations on a window's tree of pane splitters.
namespace PaneTree {

// The panes hidden and shown around pane when it is maximized within its
// neighbours (hidden splitters are searched for their panes).
void collectSiblings(PaneContents* pane, std::vector<QWidget*>& hidden, std::vector<QWidget*>& shown);
// Toggles (or sets with hide) the maximized state of the pane.
void setMaximized(PaneContents* pane, bool toggle, bool hide);
int countPanes(QWidget* root);
// Pane types of every pane below root, in tree order.
std::vector<PaneContents*> panesOf(QWidget* root);
// Places added right after pane; the two halve pane's share.
void insertPaneAfter(QSplitter* splitter, QWidget* pane, QWidget* added);
// added takes old's place and size; old moves into added (move) or is destroyed.
void replaceInSplitter(QSplitter* splitter, QWidget* old, QWidget* added, bool move);

void saveSplitter(QSplitter* splitter, QSettings& store, const QString& key);
// False when the stored layout is damaged; the splitter then holds whatever
// was read up to that point and the caller rebuilds it.
bool loadSplitter(QSplitter* splitter, QSettings& store, const QString& key, PaneManager* window, int depth = 0);

} // namespace PaneTree
