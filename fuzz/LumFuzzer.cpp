// LUM scene files through the reader, with a dump of what it reads.
#include "FuzzFile.h"

#include "scene/base/MessageOutput.h"
#include "scene/base/RefCount.h"
#include "scene/lum/LumFile.h"
#include "scene/model/RootChunk.h"

#include <oss_factory.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    const std::string path = fuzz::writeFile("input.lum", data, size);
    StringMessageOutput dump;
    const RefCount<RootChunk> root(loadLumFile(path.c_str(), &dump));
    return 0;
}
