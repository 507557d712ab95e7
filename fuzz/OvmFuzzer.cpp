// Legacy OVM models through the importer.
#include "FuzzFile.h"

#include "scene/model/RootChunk.h"
#include "scene/ovm/OvmImport.h"

#include <oss_factory.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    const std::string path = fuzz::writeFile("input.ovm", data, size);
    // A null result means the import rejected the file; a model that loads is released at once,
    // since only the import is under test.
    if (RootChunk* root = importOvmModel(path.c_str()))
        root->release();
    return 0;
}
