/*
 * Parses slash-separated menu paths into elements of an optional group, an optional order and a
 * label. It also derives the text used to sort elements and to show them.
 */
#include "vesklib/commands/MenuPath.h"

MenuPathElement::MenuPathElement(std::string_view element)
{
    // Only the first ':' splits off the group, and then the first ';' in the rest splits off the
    // order. So "a;b:c" gives group "a;b" and label "c", while "2;Face Mode" gives order "2".
    if (const size_t colon = element.find(':'); colon != std::string_view::npos) {
        group = element.substr(0, colon);
        element.remove_prefix(colon + 1);
    }
    if (const size_t semicolon = element.find(';'); semicolon != std::string_view::npos) {
        order = element.substr(0, semicolon);
        element.remove_prefix(semicolon + 1);
    }
    label = element;
}

MenuPath parsePath(const char* path)
{
    MenuPath result;
    if (!path)
        return result;
    std::string_view rest(path);
    // Empty pieces inside a path are kept: "A//B" gives three elements, the middle one empty.
    for (size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
        result.emplace_back(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
    }
    // "A/" gives one element, and "/" gives one empty element.
    if (!rest.empty())
        result.emplace_back(rest);
    return result;
}

std::string sortKey(const MenuPathElement& element)
{
    // The ':' and ';' are added even when group and order are empty, so an ungrouped "Exit" keys
    // as ":;Exit".
    return stripAmpersands(element.group + ":" + element.order + ";" + element.label);
}

std::string stripAmpersands(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != '&')
            result += c;
    }
    return result;
}

std::string stripSortPrefix(std::string_view text)
{
    // "windowpane:z;Delete Pane" gives "Delete Pane"; a label that itself contains ':' or ';'
    // keeps only its part after the last one.
    const size_t cut = text.find_last_of(":;");
    return std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
}
