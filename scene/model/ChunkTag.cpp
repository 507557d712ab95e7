/*
 * Turns a packed chunk tag back into its text.
 */
#include "scene/model/ChunkTag.h"

std::string chunkTagName(int32_t tag) {
    const uint32_t bits = static_cast<uint32_t>(tag);
    std::string name;
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((bits >> shift) & 0xFF);
        // Zero bytes before the first character are padding from right alignment.
        if (c == 0) {
            if (started)
                break;
            continue;
        }
        started = true;
        name += c;
    }
    return name;
}
