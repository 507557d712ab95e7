#pragma once

#include <cstddef>
#include <iterator>

// A fixed help page: its name and lines.
struct HelpPage {
    const char* name;
    const char* const* lines;
    size_t lineCount;
};

// "usage", "variables", "messages" and "scrivances", in that order.
inline constexpr int helpPageCount = 4;
extern const HelpPage helpPages[helpPageCount];
