#pragma once

#include <string>
#include <string_view>
#include <vector>

// One level of a menu path: "group:order;label". Group and order only
// decide position and separators; the label is shown as it stands.
struct MenuPathElement {
    MenuPathElement() = default;
    explicit MenuPathElement(std::string_view element);

    std::string group;
    std::string order;
    std::string label;
};

using MenuPath = std::vector<MenuPathElement>;

// Cuts at every "/"; a trailing empty piece is dropped. Null or "" gives
// an empty path.
MenuPath parsePath(const char* path);
// group + ":" + order + ";" + label, without "&".
std::string sortKey(const MenuPathElement& element);
std::string stripAmpersands(std::string_view text);
// The part after the last ':' or ';'.
std::string stripSortPrefix(std::string_view text);
