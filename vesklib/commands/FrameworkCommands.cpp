/*
 * Defines the framework's standard commands as namespace-scope objects, each joining the command
 * set as it is constructed, and exposes them through accessor functions. Paths use
 * "group:order;label" elements to fix position and separators. Commands built with only a key and
 * a name appear in no menu or toolbar, yet they still get a shortcut and a row in the shortcut
 * help. Within this file, registration follows definition order; relative to globals in other
 * files, the language leaves the order open.
 */
#include "vesklib/commands/FrameworkCommands.h"

#include "vesklib/commands/Command.h"
#include "vesklib/commands/CommandHelp.h"
#include "vesklib/commands/TesselationCommand.h"
#include "vesklib/docs/RecentFileCommand.h"
#include "vesklib/output/AboutCommand.h"

#include <utility>

namespace {

// ^G and ^H as groups sort the File and Edit menus and their first entries
// before all others.
#define G "\x07"
#define H "\x08"

// A command that needs no handler's consent to run.
class EnabledCommand : public Command {
public:
    // Any argument list that a Command constructor accepts is forwarded unchanged; only the
    // default enabled state differs.
    template <class... Arguments>
    explicit EnabledCommand(Arguments&&... arguments) : Command(std::forward<Arguments>(arguments)...)
    {
        setEnabledByDefault(true);
    }
};

// These two have no path, only a key and a name, so they are reached by "]" and "[" alone; their
// command signals drive s_tesselation.
EnabledCommand s_tesselationUp(nullptr, nullptr, nullptr, nullptr, QKeySequence(Qt::Key_BracketRight),
                               "Tesselation Up");
EnabledCommand s_tesselationDown(nullptr, nullptr, nullptr, nullptr, QKeySequence(Qt::Key_BracketLeft),
                          "Tesselation Down");
// This must follow the two commands it receives, because its constructor connects to their
// signals, and within one file globals are initialized in definition order.
TesselationCommand s_tesselation(&s_tesselationUp, &s_tesselationDown);
// A plain Command starts disabled, so it runs only once some state handler enables it.
Command s_assignBlame("File/Assign Blame...", nullptr, nullptr, nullptr);
// "1:Mode/1;Node Mode" puts the command in toolbar "Mode", group "1", order "1", with label "Node
// Mode"; orders 1 to 4 keep the four modes in F1 to F4 order.
Command s_nodeMode(nullptr, "1:Mode/1;Node Mode", "vesklib|icons/node.bmp", nullptr, QKeySequence(Qt::Key_F1));
Command s_faceMode(nullptr, "1:Mode/2;Face Mode", "vesklib|icons/face.bmp", nullptr, QKeySequence(Qt::Key_F2));
Command s_edgeMode(nullptr, "1:Mode/3;Edge Mode", "vesklib|icons/edge.bmp", nullptr, QKeySequence(Qt::Key_F3));
Command s_vertMode(nullptr, "1:Mode/4;Vert Mode", "vesklib|icons/vert.bmp", nullptr, QKeySequence(Qt::Key_F4));
Command s_allAttributes(nullptr, nullptr, nullptr, "All Attributes");
CommandHelp s_keyboardShortcuts;
// Undo and Redo share a group, with orders "a" and "b" keeping Undo first.
Command s_undo(H ":Edit/" G ":a;Undo", nullptr, nullptr, nullptr, QKeySequence(Qt::CTRL | Qt::Key_Z));
Command s_redo(H ":Edit/" G ":b;Redo", nullptr, nullptr, nullptr, QKeySequence(Qt::CTRL | Qt::Key_Y));
// Orders "1" to "5" keep the grouped File entries in this sequence. Because submenus merge by
// label, "File/Assign Blame..." and "File/z:Exit" join the same File menu. There ":" sorts before
// "z", so Assign Blame precedes Exit, and each group change adds a separator.
Command s_new(G ":File/" G ":1;New", nullptr, nullptr, nullptr);
Command s_open(G ":File/" G ":2;Open...", nullptr, nullptr, nullptr);
Command s_close(G ":File/" G ":3;Close", nullptr, nullptr, nullptr);
Command s_save(G ":File/" G ":4;Save", nullptr, nullptr, nullptr, QKeySequence(Qt::CTRL | Qt::Key_S));
Command s_saveAs(G ":File/" G ":5;Save As...", nullptr, nullptr, nullptr);
AboutCommand s_about;
Command s_maximize(nullptr, nullptr, nullptr, nullptr, QKeySequence(Qt::CTRL | Qt::Key_Space), "Maximize");
// Order "z" places Reset Pane Layout and Delete Pane after the pane entries with no order, since
// ";" sorts before "z" in the key.
Command s_resetPaneLayout(nullptr, nullptr, nullptr, "windowpane:Pane/z;Reset Pane Layout");
Command s_exit("File/z:Exit", nullptr, nullptr, nullptr);
Command s_newWindow("Window/New Window", nullptr, nullptr, nullptr);
Command s_splitHorizontal(nullptr, nullptr, nullptr, "windowpane:Pane/Split Horizontal");
Command s_splitVertical(nullptr, nullptr, nullptr, "windowpane:Pane/Split Vertical");
Command s_deletePane(nullptr, nullptr, nullptr, "windowpane:Pane/z;Delete Pane");
// The key here is only part of the label text; this entry binds no shortcut and has no row in the
// help, while Ctrl+Space itself belongs to s_maximize.
Command s_maximizePane(nullptr, nullptr, nullptr, "windowpane:Pane/Maximize\tCtrl+Space");

#undef G
#undef H

} // namespace

namespace FrameworkCommands {

TesselationCommand* tesselation() { return &s_tesselation; }
Command* tesselationUp() { return &s_tesselationUp; }
Command* tesselationDown() { return &s_tesselationDown; }
Command* assignBlame() { return &s_assignBlame; }

Command* mode(int index)
{
    // The array order matches F1 to F4, so index 0 is Node Mode and 3 is Vert Mode.
    static Command* const modes[] = {&s_nodeMode, &s_faceMode, &s_edgeMode, &s_vertMode};
    // Any index outside 0 to 3 gives null.
    return index >= 0 && index < 4 ? modes[index] : nullptr;
}

Command* allAttributes() { return &s_allAttributes; }
CommandHelp* keyboardShortcuts() { return &s_keyboardShortcuts; }
Command* undo() { return &s_undo; }
Command* redo() { return &s_redo; }
Command* newDocument() { return &s_new; }
Command* open() { return &s_open; }
Command* close() { return &s_close; }
Command* save() { return &s_save; }
Command* saveAs() { return &s_saveAs; }
Command* noRecentFiles() { return noRecentFilesCommand(); }
AboutCommand* about() { return &s_about; }
Command* maximize() { return &s_maximize; }
Command* resetPaneLayout() { return &s_resetPaneLayout; }
Command* exit() { return &s_exit; }
Command* newWindow() { return &s_newWindow; }
Command* splitHorizontal() { return &s_splitHorizontal; }
Command* splitVertical() { return &s_splitVertical; }
Command* deletePane() { return &s_deletePane; }
Command* maximizePane() { return &s_maximizePane; }

} // namespace FrameworkCommands
