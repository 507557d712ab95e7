/*
 * Keeps the Recent Files entries and their placeholder as namespace-scope objects and hands out
 * pointers to them. Each entry shows its file name as menu text, hides itself while the name is
 * empty, and emits the name when chosen. The placeholder is shown, disabled, only while all
 * entries are empty, so the submenu is never left blank.
 */
#include "vesklib/docs/RecentFileCommand.h"

#include <QAction>

#include <algorithm>

namespace {

RecentFileCommand s_recentFiles[RecentFileCommand::count];
NoRecentFilesCommand s_noRecentFiles;

} // namespace

RecentFileCommand::RecentFileCommand() : Command("File/b:f;Recent Files/xxx", nullptr, nullptr, nullptr)
{
    // An unused entry is hidden by updateMenuItem rather than disabled, so each entry starts
    // enabled.
    setEnabledByDefault(true);
}

void RecentFileCommand::updateMenuItem(QMenu* menu, QAction* item, const CommandState& state)
{
    // The base update runs first; the file name then overrides the text and the visibility it set.
    Command::updateMenuItem(menu, item, state);
    item->setText(QString::fromStdString(fileName));
    item->setVisible(!fileName.empty());
}

void RecentFileCommand::emitCommand()
{
    // An entry with no file name emits nothing.
    if (fileName.empty())
        return;
    emit sendFileName(std::string(fileName));
}

NoRecentFilesCommand::NoRecentFilesCommand() : Command("File/\b:Recent Files/(no recent files)", nullptr, nullptr, nullptr)
{
}

void NoRecentFilesCommand::updateMenuItem(QMenu* menu, QAction* item, const CommandState& state)
{
    Command::updateMenuItem(menu, item, state);
    item->setEnabled(false);
    const auto& entries = recentFileCommands();
    // Visible only when none of the entries holds a name; once any entry holds one, the
    // placeholder disappears.
    item->setVisible(std::all_of(entries.begin(), entries.end(),
                                 [](const RecentFileCommand* entry) { return entry->fileName.empty(); }));
}

const std::array<RecentFileCommand*, RecentFileCommand::count>& recentFileCommands()
{
    // Built once, on the first call, from the addresses of the static entries in their order.
    static const std::array<RecentFileCommand*, RecentFileCommand::count> commands = [] {
        std::array<RecentFileCommand*, RecentFileCommand::count> entries{};
        for (int i = 0; i < RecentFileCommand::count; ++i)
            entries[i] = &s_recentFiles[i];
        return entries;
    }();
    return commands;
}

NoRecentFilesCommand* noRecentFilesCommand() { return &s_noRecentFiles; }
