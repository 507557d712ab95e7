#pragma once

#include "vesklib/commands/MenuPath.h"

#include <vector>

class Command;

// A node of a menu tree built from paths: a leaf carries a command, a
// submenu carries kids.
struct MenuNode {
    MenuPathElement element;
    Command* command = nullptr;
    bool isSubmenu = false;
    std::vector<MenuNode> kids;
};

using MenuTree = std::vector<MenuNode>;

// Paths that begin with the same label share one submenu, which takes a
// non-empty group or order from each path merged into it; leaves never merge.
void insertIntoMenuTree(MenuTree& tree, Command* command, const MenuPath& path);
// Stable sort of one level by sortKey, ASCII letters compared in lower case.
void sortMenuNodes(MenuTree& level);
// Gives the labels of one level distinct mnemonic letters (three passes).
void assignMnemonics(MenuTree& level);
// Removes every "&" from the labels of one level.
void removeMnemonics(MenuTree& level);
