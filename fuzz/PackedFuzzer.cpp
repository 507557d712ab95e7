// LZSS or LZHUF unpacking (chosen when the target is built), reading at most
// a few megabytes of output in pieces of changing size.
#include "FuzzFile.h"

#include "lzhuf/oss_lzhuf_pack.h"
#include "lzss/oss_lzss_pack.h"

#include <memory>
#include <oss_factory.h>
#include <vector>

namespace {

constexpr int maxOutput = 4 << 20;

std::unique_ptr<OssLoader> makeLoader()
{
#ifdef VESK_FUZZ_LZHUF
    return std::make_unique<lzhufLoader>(nullptr, nullptr);
#else
    return std::make_unique<lzssLoader>(nullptr, nullptr);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (fuzz::quietDebugOutput(), ossInit(), true);
    (void)ready;
    const std::string path = fuzz::writeFile("input.packed", data, size);
    std::unique_ptr<OssLoader> loader = makeLoader();
    if (!loader->open(path.c_str()))
        return 0;
    std::vector<std::uint8_t> piece(65536);
    int pieceSize = 1;
    for (int total = 0; total < maxOutput;) {
        const int got = loader->read(piece.data(), pieceSize);
        if (got <= 0)
            break;
        total += got;
        pieceSize = pieceSize * 3 % 65521 + 1;
    }
    loader->close();
    return 0;
}
