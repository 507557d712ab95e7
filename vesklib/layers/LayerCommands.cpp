/*
 * Creates and owns the toggle commands for layer groups and maps each group to its command and
 * back. Both maps and the owning list live in one function-local table built on first use, so the
 * commands live as long as that table.
 */
#include "vesklib/layers/LayerCommands.h"

#include "vesklib/commands/Command.h"

#include "scene/base/LayerId.h"

#include <memory>
#include <vector>

namespace {

struct ToggleTables {
    std::vector<std::unique_ptr<Command>> owned;
    std::map<int, Command*> toggleCommands;
    std::map<const Command*, int> commandGroups;
};

ToggleTables& tables()
{
    static ToggleTables instance;
    return instance;
}

} // namespace

void makeLayerToggleCommands()
{
    ToggleTables& t = tables();
    for (const auto& [group, info] : declaredLayerGroups()) {
        // A group without a shortcut gets no command, and a group already mapped is skipped, so
        // repeat calls make no duplicates.
        if (info.shortcut.empty() || t.toggleCommands.count(group))
            continue;
        const std::string name = "Toggle " + info.name;
        auto command = std::make_unique<Command>(nullptr, nullptr, nullptr, nullptr,
                                                 QKeySequence(QString::fromStdString(info.shortcut)),
                                                 name.c_str());
        // Both directions are recorded, so layerGroupOfCommand can find the group from the
        // command.
        t.toggleCommands[group] = command.get();
        t.commandGroups[command.get()] = group;
        t.owned.push_back(std::move(command));
    }
}

const std::map<int, Command*>& layerToggleCommands()
{
    return tables().toggleCommands;
}

std::optional<int> layerGroupOfCommand(const Command* command)
{
    const auto& groups = tables().commandGroups;
    const auto found = groups.find(command);
    // A command not made here yields none.
    if (found == groups.end())
        return std::nullopt;
    return found->second;
}
