#pragma once

#include <string>
#include <string_view>

namespace RIV {

// The bytes as a diagnostic quotes what came from a socket or a file:
// printable ASCII as it stands, every other byte as "\xNN", so no byte of a
// peer reaches the output raw.
std::string printable(std::string_view bytes);

} // namespace RIV
