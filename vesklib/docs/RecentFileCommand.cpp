#include "vesklib/docs/RecentFileCommand.h"

#include <QAction>

RecentFileCommand::RecentFileCommand() : Command("File/b:f;Recent Files/xxx", nullptr, nullptr, nullptr)
{
    setEnabledByDefault(true);
}

void RecentFileCommand::updateMenuItem(QMenu* menu, QAction* item, const CommandState& state)
{
    Command::updateMenuItem(menu, item, state);
    item->setText(QString::fromStdString(fileName));
    item->setVisible(!fileName.empty());
}

void RecentFileCommand::emitCommand()
{
    if (fileName.empty())
        return;
    emit sendFileName(std::string(fileName));
}

const std::array<RecentFileCommand*, RecentFileCommand::count>& recentFileCommands()
{
    static const std::array<RecentFileCommand*, RecentFileCommand::count> commands = [] {
        std::array<RecentFileCommand*, RecentFileCommand::count> made{};
        for (RecentFileCommand*& command : made)
            command = new RecentFileCommand;
        return made;
    }();
    return commands;
}
