// Scrivance scripts through the compiler only; nothing is run.
#include "FuzzFile.h"
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "scene/base/MessageOutput.h"

#include <cstddef>
#include <cstdint>
#include <oss_factory.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    StringMessageOutput captured;
    Malvor malvor("", nullptr, false);
    // Compiler messages are forwarded into captured, a local discarded on return.
    malvor.ownOutput().forward = &captured;
    // Building the string from an explicit size keeps embedded zero bytes and needs no terminator
    // in data.
    const std::string text(reinterpret_cast<const char*>(data), size);
    malvor.compile("", text, "fuzz");
    return 0;
}
