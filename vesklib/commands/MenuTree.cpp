/*
 * Builds, orders and marks menu trees. insertIntoMenuTree walks a path level by level, reusing a
 * submenu with the same label and appending a leaf for the last element. sortMenuNodes then orders
 * a level by a lower-cased sortKey, and assignMnemonics or removeMnemonics edits that level's
 * labels before they are shown. These last three act on one level only, and the menu builders call
 * them level by level.
 */
#include "vesklib/commands/MenuTree.h"

#include <algorithm>
#include <array>

namespace {

void insertFrom(MenuTree& tree, Command* command, const MenuPath& path, size_t first)
{
    // An empty path adds nothing.
    if (first >= path.size())
        return;
    const MenuPathElement& element = path[first];
    if (first + 1 == path.size()) {
        // A leaf is always appended, so two commands with the same full path both appear.
        tree.push_back(MenuNode{element, command, false, {}});
        return;
    }
    auto found = std::find_if(tree.begin(), tree.end(), [&](const MenuNode& node) {
        // Submenus match by label alone; "G:File" and plain "File" share one node.
        return node.isSubmenu && node.element.label == element.label;
    });
    if (found == tree.end()) {
        tree.push_back(MenuNode{element, nullptr, true, {}});
        found = tree.end() - 1;
    } else {
        // Each later path overwrites the group or order it names, so the last non-empty value
        // wins.
        if (!element.group.empty())
            found->element.group = element.group;
        if (!element.order.empty())
            found->element.order = element.order;
    }
    insertFrom(found->kids, command, path, first + 1);
}

std::string lowerKey(const MenuPathElement& element)
{
    std::string key = sortKey(element);
    for (char& c : key) {
        // Only ASCII letters are lowered; other bytes keep their value and their place in the
        // order.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

class MnemonicLetters {
public:
    // Marks the letter used when it is a free A..Z.
    bool take(char c)
    {
        const char upper = upperAscii(c);
        // Letters count case-insensitively, so 'o' and 'O' claim the same slot; spaces, digits and
        // punctuation are never taken.
        if (upper < 'A' || upper > 'Z' || m_used[upper - 'A'])
            return false;
        m_used[upper - 'A'] = true;
        return true;
    }

private:
    std::array<bool, 26> m_used{};
};

// Places "&" before the first character that takes a free letter; with
// wordStartsOnly, only the first character and those after a space count.
void markFirstFree(std::string& label, MnemonicLetters& letters, bool wordStartsOnly)
{
    for (size_t i = 0; i < label.size(); ++i) {
        if (wordStartsOnly && i > 0 && label[i - 1] != ' ')
            continue;
        if (letters.take(label[i])) {
            // The '&' goes just before the chosen character, marking it as the mnemonic.
            label.insert(i, 1, '&');
            return;
        }
    }
}

} // namespace

void insertIntoMenuTree(MenuTree& tree, Command* command, const MenuPath& path)
{
    insertFrom(tree, command, path, 0);
}

void sortMenuNodes(MenuTree& level)
{
    std::vector<std::pair<std::string, MenuNode>> keyed;
    keyed.reserve(level.size());
    for (MenuNode& node : level)
        keyed.emplace_back(lowerKey(node.element), std::move(node));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    level.clear();
    for (auto& entry : keyed)
        level.push_back(std::move(entry.second));
}

// Three passes: existing marks claim their letters first in level order, then unmarked labels try
// word starts, then any character. With "&Save" and "Save As...", the first keeps S and the second
// becomes "Save &As...". With "New" and "Next", "Next" ends as "N&ext" in the last pass.
void assignMnemonics(MenuTree& level)
{
    MnemonicLetters letters;
    for (MenuNode& node : level) {
        std::string& label = node.element.label;
        const size_t mark = label.find('&');
        if (mark == std::string::npos || mark + 1 >= label.size())
            continue;
        // A mark whose letter is taken or is not a letter is removed, which lets the later passes
        // choose again for that label.
        if (!letters.take(label[mark + 1]))
            label.erase(mark, 1);
    }
    for (const bool wordStartsOnly : {true, false}) {
        for (MenuNode& node : level) {
            std::string& label = node.element.label;
            // A label with no free letter keeps no mark.
            if (label.find('&') == std::string::npos)
                markFirstFree(label, letters, wordStartsOnly);
        }
    }
}

void removeMnemonics(MenuTree& level)
{
    for (MenuNode& node : level)
        node.element.label = stripAmpersands(node.element.label);
}
