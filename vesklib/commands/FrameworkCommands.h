#pragma once

class Command;
class AboutCommand;
class CommandHelp;
class TesselationCommand;

// The framework's standard commands: global objects that exist for the whole
// run. Handlers connect to them (documents, the document manager, windows,
// panes); an application may withdraw any by label with removeCommands
// before its windows build their menus.
namespace FrameworkCommands {

TesselationCommand* tesselation(); // the chooser, toolbar "Renderer/Tesselation"
Command* tesselationUp();   // "]", name "Tesselation Up"
Command* tesselationDown(); // "[", name "Tesselation Down"
Command* assignBlame();     // File/Assign Blame...
// Node, Face, Edge and Vert Mode (0..3) on the "Mode" toolbar, F1..F4.
Command* mode(int index);
Command* allAttributes(); // popup "All Attributes"
CommandHelp* keyboardShortcuts();
Command* undo(); // Ctrl+Z
Command* redo(); // Ctrl+Y
Command* newDocument();
Command* open();
Command* close();
Command* save(); // Ctrl+S
Command* saveAs();
// The placeholder of the Recent Files submenu; defined with the eight
// entries, so every program that has the framework commands has them.
Command* noRecentFiles();
AboutCommand* about();
Command* maximize(); // Ctrl+Space, name "Maximize"
Command* resetPaneLayout();
Command* exit();
Command* newWindow();
Command* splitHorizontal();
Command* splitVertical();
Command* deletePane();
Command* maximizePane(); // the pane menu's entry, which only shows the key

} // namespace FrameworkCommands
