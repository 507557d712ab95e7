// Tweak text files applied to the registered variables.
#include "FuzzFile.h"
#include "TweakVariables.h"

#include "rserver/tweakfile.h"

#include <oss_factory.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    // Registration happens only on the first call, and nothing here resets the variables between
    // inputs.
    fuzz::registerTweakVariables();
    const std::string path = fuzz::writeFile("input.tweak", data, size);
    RServer::loadTweakFile(path.c_str());
    return 0;
}
