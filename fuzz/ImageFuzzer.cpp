// One image reader, chosen by the file extension this target is built with.
#include "FuzzFile.h"

#include "pixelgrove/image.h"
#include "pixelgrove/image_file.h"

#include <oss_factory.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    const std::string path = fuzz::writeFile("input." VESK_FUZZ_EXTENSION, data, size);
    if (Image* image = Image::load(path.c_str())) {
        image->addRef();
        image->release();
    }
    return 0;
}
