#pragma once

#include "vesklib/commands/Command.h"

#include <array>
#include <string>

// One entry of the Recent Files submenu; entry 0 is the most recent file.
class RecentFileCommand : public Command {
    Q_OBJECT
public:
    static constexpr int count = 8;

    RecentFileCommand();

    std::string fileName;

    void updateMenuItem(QMenu* menu, QAction* item, const CommandState& state) override;

signals:
    void sendFileName(std::string fileName);

protected:
    void emitCommand() override;
};

// The placeholder of the Recent Files submenu: always disabled, shown only
// while every recent entry is empty.
class NoRecentFilesCommand : public Command {
    Q_OBJECT
public:
    NoRecentFilesCommand();

    void updateMenuItem(QMenu* menu, QAction* item, const CommandState& state) override;
};

// The eight entries: global objects, so they exist before any menu is built.
const std::array<RecentFileCommand*, RecentFileCommand::count>& recentFileCommands();
NoRecentFilesCommand* noRecentFilesCommand();
