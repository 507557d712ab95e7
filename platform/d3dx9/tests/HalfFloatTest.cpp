// Half floats checked against Python's struct 'e' format.
#include "d3dx9math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn below is given this, so the child Python process inherits the test's environment.
extern char** environ;

namespace {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array; a null
        // return leaves path_ empty.
        char pattern[] = "/tmp/d3dx9_half_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempDir()
    {
        // Only the two file names that runPython writes are removed, then the directory; rmdir
        // fails if anything else remains in it.
        if (!path_.empty()) {
            std::remove((path_ + "/in.bin").c_str());
            std::remove((path_ + "/out.bin").c_str());
            rmdir(path_.c_str());
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads little-endian binary. Decode maps each 16-bit pattern through format 'e' to a float32.
// Encode packs each float to 'e', replacing the OverflowError struct raises for too-large values
// with ±infinity, with the sign taken by copysign.
constexpr const char* kScript = R"(
import math, struct, sys
mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(src, 'rb').read()
out = bytearray()
if mode == 'decode':
    for (h,) in struct.iter_unpack('<H', data):
        out += struct.pack('<f', struct.unpack('<e', struct.pack('<H', h))[0])
else:
    for (f,) in struct.iter_unpack('<f', data):
        try:
            out += struct.pack('<e', f)
        except OverflowError:
            out += struct.pack('<H', 0xFC00 if math.copysign(1.0, f) < 0 else 0x7C00)
open(dst, 'wb').write(out)
)";

template <typename In, typename Out>
std::vector<Out> runPython(const char* mode, const std::vector<In>& input)
{
    TempDir dir;
    const std::string in = dir.path() + "/in.bin";
    const std::string out = dir.path() + "/out.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child process reads it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size() * sizeof(In)));

    std::vector<std::string> args = {VESK_PYTHON, "-c", kScript, mode, in, out};
    std::vector<char*> argv;
    // argv points into the strings in args, so args must stay alive until the spawn has been made.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, VESK_PYTHON, nullptr, nullptr, argv.data(), environ) != 0) {
        // An empty result stands for any failure to run the script; the tests catch it through
        // their size assertions.
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    // Exactly one Out per In is expected. If the output file is short, the remaining elements stay
    // zero.
    std::vector<Out> result(input.size());
    std::ifstream(out, std::ios::binary)
        .read(reinterpret_cast<char*>(result.data()), static_cast<std::streamsize>(result.size() * sizeof(Out)));
    return result;
}

// All 65536 bit patterns are decoded and compared bit for bit, so signed zeros, denormals and
// infinities must match exactly; NaNs only need to stay NaN, since payloads may differ.
TEST(D3dx9HalfFloat, DecodesEveryHalfAsPython)
{
    std::vector<uint16_t> halves(65536);
    for (uint32_t i = 0; i < halves.size(); ++i) {
        halves[i] = static_cast<uint16_t>(i);
    }
    const std::vector<uint32_t> expected = runPython<uint16_t, uint32_t>("decode", halves);
    ASSERT_EQ(expected.size(), halves.size());

    std::vector<float> ours(halves.size());
    D3DXFloat16To32Array(ours.data(), reinterpret_cast<const D3DXFLOAT16*>(halves.data()),
                         static_cast<UINT>(halves.size()));
    for (size_t i = 0; i < halves.size(); ++i) {
        const float theirs = std::bit_cast<float>(expected[i]);
        if (std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours[i])) << "half " << i;
            continue;
        }
        ASSERT_EQ(std::bit_cast<uint32_t>(ours[i]), expected[i]) << "half " << i;
    }
}

TEST(D3dx9HalfFloat, EncodesRandomFloatsAsPython)
{
    // A fixed seed makes the inputs the same on every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    std::vector<float> floats;
    for (int i = 0; i < 100000; ++i) {
        floats.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
    }
    // Exponents around the half range, where rounding, denormals and overflow happen.
    std::uniform_int_distribution<uint32_t> exponent(98, 145);
    for (int i = 0; i < 200000; ++i) {
        // The mask keeps the sign and mantissa and replaces the biased exponent with 98..145, that
        // is, 2^−29 to 2^18. This spans underflow to zero, half denormals (down to 2^−24) and
        // overflow past 65504.
        const uint32_t bits = (random() & 0x807FFFFFu) | (exponent(random) << 23);
        floats.push_back(std::bit_cast<float>(bits));
    }
    // Exact ties between neighbouring halves and the edges of the range.
    for (uint16_t h = 0; h < 0x7BFF; h += 3) {
        const D3DXFLOAT16 pair[2] = {{h}, {static_cast<WORD>(h + 1)}};
        float values[2];
        D3DXFloat16To32Array(values, pair, 2);
        floats.push_back((values[0] + values[1]) / 2);
        floats.push_back(-(values[0] + values[1]) / 2);
    }
    // 65504 is the largest half, 65520 is the first value rounding to infinity, and 65519.99 lies
    // just below it. 5.9604645e-8 is 2^−24, the smallest denormal, and 2.9802322e-8 is 2^−25, the
    // tie halfway to zero.
    for (const float f : {0.0f, -0.0f, 1.0f, 65504.0f, 65519.99f, 65520.0f, 1e-8f, 2.9802322e-8f, 5.9604645e-8f,
                          INFINITY, -INFINITY, NAN}) {
        floats.push_back(f);
    }

    const std::vector<uint16_t> expected = runPython<float, uint16_t>("encode", floats);
    ASSERT_EQ(expected.size(), floats.size());
    std::vector<D3DXFLOAT16> ours(floats.size());
    D3DXFloat32To16Array(ours.data(), floats.data(), static_cast<UINT>(floats.size()));
    for (size_t i = 0; i < floats.size(); ++i) {
        if (std::isnan(floats[i])) {
            // For NaN input only the NaN shape is required: all exponent bits set and a nonzero
            // mantissa.
            EXPECT_EQ(ours[i].value & 0x7C00, 0x7C00);
            EXPECT_NE(ours[i].value & 0x3FF, 0);
            continue;
        }
        ASSERT_EQ(ours[i].value, expected[i]) << "float bits " << std::hex << std::bit_cast<uint32_t>(floats[i]);
    }
}

TEST(D3dx9HalfFloat, OneRoundTripsExactly)
{
    const float one = 1.0f;
    D3DXFLOAT16 half{};
    D3DXFloat32To16Array(&half, &one, 1);
    // 0x3C00 is sign 0, biased exponent 15 (bias 15) and mantissa 0, which is exactly 1.0.
    EXPECT_EQ(half.value, 0x3C00);
    float back = 0.0f;
    D3DXFloat16To32Array(&back, &half, 1);
    EXPECT_EQ(back, 1.0f);
}

} // namespace
