/*
 * Escapes each byte outside 0x20 to 0x7E as a backslash, an x and two uppercase hex digits, high
 * nibble first: 0xFF becomes \xFF.
 */
#include "riv/printable.h"

namespace RIV {

std::string printable(std::string_view bytes)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
            continue;
        }
        text += "\\x";
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 0xF];
    }
    return text;
}

} // namespace RIV
