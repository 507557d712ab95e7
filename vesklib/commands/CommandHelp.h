#pragma once

#include "vesklib/commands/Command.h"

// "Help/Keyboard Shortcuts...": shows a table of every bound key.
class CommandHelp : public Command {
    Q_OBJECT
public:
    CommandHelp();

protected:
    void emitCommand() override;
};

// The HTML table of the shortcut help: one row per command with a key and
// a label, one-character keys first.
QString shortcutHelpText();
// The minimum height of the shortcut text for a content height h: tables
// taller than 800 pixels are shown 700 high; 8 pixels of room are added.
int shortcutHelpHeight(int contentHeight);
