// Files that carry a checksum, read through the "sum" file system.
#include "FuzzFile.h"

#include "misc/oss_checksum_hash.h"

#include <oss_factory.h>
#include <oss_wrapper.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ChecksumFactory sums("sum", nullptr);
    // The comma expression runs setup and registration once per process; the static factory
    // outlives its registration.
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), ossRegisterFactory(&sums), true);
    (void)ready;
    const std::string path = fuzz::writeFile("input.sum", data, size);
    // Each input is read twice: through the plain prefix, then through one with a hash option.
    for (const char* prefix : {"sum|", "sum(hash=5)|"}) {
        Loader loader((prefix + path).c_str());
        if (!loader.stream())
            continue;
        std::uint8_t piece[4096];
        while (loader->read(piece, int(sizeof piece)) > 0) {
        }
    }
    return 0;
}
