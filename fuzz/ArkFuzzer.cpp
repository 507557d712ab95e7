// Archives: the input is an archive "f.ark" under the source root; a few
// member names are looked up and each member read to its end (at most a few
// megabytes).
#include "FuzzFile.h"

#include "ark/oss_ark.h"

#include <oss_factory.h>
#include <oss_wrapper.h>

namespace {

constexpr int maxOutput = 4 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string root = fuzz::folder() + "/";
    static ArkFactory archives("ark", root.c_str(), nullptr, nullptr);
    static const bool ready =
        (fuzz::quietDebugOutput(), ossInit(), ossRegisterFactory(&archives), arkSetKeepOpen(false), true);
    (void)ready;
    arkCloseArchive();
    fuzz::writeFile("f.ark", data, size);
    for (const char* member : {"ark|f/map.bin", "ark|f/tex.bin", "ark|f/lz1.bin", "ark|f/lz2.bin"}) {
        Loader loader(member);
        if (!loader.stream())
            continue;
        std::uint8_t piece[4096];
        for (int total = 0; total < maxOutput;) {
            const int got = loader->read(piece, int(sizeof piece));
            if (got <= 0)
                break;
            total += got;
        }
    }
    arkCloseArchive();
    return 0;
}
