#pragma once

#include <map>
#include <optional>

class Command;

// Makes one "Toggle <name>" command for each declared layer group with a
// shortcut text, keyed by that shortcut. The application calls it once, after
// declaring its layer groups; a later call adds nothing twice.
void makeLayerToggleCommands();

const std::map<int, Command*>& layerToggleCommands();
// The layer group a toggle command belongs to; none for any other command.
std::optional<int> layerGroupOfCommand(const Command* command);
