/*
 * Tests the LZSS and LZHUF packers, each run as a parameter of the same fixture. pack() writes the
 * input through a saver into a temporary file in pieces of a chosen size and returns the file's
 * bytes; unpack() writes packed bytes to a file and reads them back through a loader in pieces,
 * also returning the final error. Each packed stream starts with a 4-byte little-endian size. The
 * tests cover round trips at boundary sizes, output that is independent of how the input is
 * divided, and errors on truncated or corrupt streams. For each format they also compare against
 * an independent Python decoder and check the reference lengths the packers choose.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "lzhuf/oss_lzhuf_pack.h"
#include "lzss/oss_lzss_pack.h"
#include "oss_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Coder { Lzss, Lzhuf };

// The caller owns the returned object and deletes it.
OssSaver* newSaver(Coder coder)
{
    if (coder == Coder::Lzss)
        return new LzssSaver(nullptr, nullptr);
    return new LzhufSaver(nullptr, nullptr);
}

OssLoader* newLoader(Coder coder)
{
    if (coder == Coder::Lzss)
        return new lzssLoader(nullptr, nullptr);
    return new lzhufLoader(nullptr, nullptr);
}

class OssPack : public ::testing::TestWithParam<Coder> {
protected:
    void SetUp() override
    {
        ossInit();
        mDir = osstest::makeTempDir();
    }
    // Each test gets a fresh temporary folder, which is deleted with all its files afterwards.
    void TearDown() override { osstest::run("rm -rf '" + mDir + "'"); }

    // Packs with the input divided into pieces of the given size.
    Bytes pack(const Bytes& input, size_t piece, const std::string& name = "packed.bin")
    {
        const std::string file = mDir + "/" + name;
        OssSaver* const saver = newSaver(GetParam());
        EXPECT_TRUE(saver->open(file.c_str()));
        for (size_t done = 0; done < input.size(); done += piece)
            saver->write(input.data() + done, int(std::min(piece, input.size() - done)));
        EXPECT_TRUE(saver->close());
        delete saver;
        return osstest::readFile(file);
    }

    // Unpacks a stream, reading in pieces; the error is returned too.
    Bytes unpack(const Bytes& packed, int piece, int* error)
    {
        const std::string file = mDir + "/unpack.bin";
        osstest::writeFile(file, packed);
        OssLoader* const loader = newLoader(GetParam());
        Bytes output;
        if (loader->open(file.c_str())) {
            Bytes chunk(static_cast<size_t>(piece), 0);
            // Reads stop when the loader reports no bytes left or on a short read, which marks an
            // error. If open fails the output stays empty, and the error is reported in either
            // case.
            while (loader->bytesLeft() > 0) {
                const int want = std::min(piece, loader->bytesLeft());
                const int got = loader->read(chunk.data(), want);
                output.insert(output.end(), chunk.begin(), chunk.begin() + got);
                if (got < want)
                    break;
            }
        }
        *error = loader->error();
        delete loader;
        return output;
    }

    std::string mDir;
};

Bytes text(size_t size)
{
    static const char words[] = "the quick brown fox jumps over the lazy dog; streak fade blurs detail. ";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(words[(i * 7 / 5 + i / 97) % (sizeof words - 1)]);
    return bytes;
}

TEST_P(OssPack, RoundTripsManySizes)
{
    // Sizes sit on either side of 18, the longest LZSS reference, 60, the longest LZHUF reference,
    // and 4096, the window size; 3 << 20 is 3 MiB.
    const size_t sizes[] = {0, 1, 2, 3, 17, 18, 59, 60, 61, 4095, 4096, 4097, 12345, 3 << 20};
    for (const size_t size : sizes) {
        for (const Bytes& input : {osstest::randomBytes(size, uint32_t(size)), text(size), Bytes(size, 0)}) {
            const Bytes packed = pack(input, 1000);
            int error = -1;
            EXPECT_EQ(unpack(packed, 1024, &error), input) << size;
            EXPECT_EQ(error, OSS_OK) << size;
            if (size == 0) {
                // Empty input packs to the size header alone, four zero bytes.
                EXPECT_EQ(packed, Bytes(4, 0));
            }
            if (size > 100000) {
                // Large streams are read again with an odd piece size, so reads end at positions
                // that do not line up with the decoder's internal buffering.
                EXPECT_EQ(unpack(packed, 777, &error), input) << size;
                if (input == text(size)) {
                    // The repeated text must shrink to less than a third of its size, which shows
                    // that references are actually used.
                    EXPECT_LT(packed.size(), size / 3);
                }
            }
        }
    }
}

TEST_P(OssPack, OutputDoesNotDependOnHowTheInputIsDivided)
{
    const Bytes input = text(50000);
    // Packing the input whole, byte by byte, in 59-byte pieces or in 4099-byte pieces must give
    // identical output.
    const Bytes whole = pack(input, input.size());
    EXPECT_EQ(pack(input, 1), whole);
    EXPECT_EQ(pack(input, 59), whole);
    EXPECT_EQ(pack(input, 4099), whole);
}

TEST_P(OssPack, CorruptAndTruncatedStreamsEndWithAnError)
{
    const Bytes input = text(20000);
    const Bytes packed = pack(input, input.size());
    int error = 0;
    // The cuts fall inside the size header (2), just after it (5), in the middle and one byte
    // before the end; each must end with an error and yield less than the full input.
    for (const size_t cut : {size_t(2), size_t(5), packed.size() / 2, packed.size() - 1}) {
        const Bytes truncated(packed.begin(), packed.begin() + long(cut));
        const Bytes output = unpack(truncated, 1024, &error);
        EXPECT_NE(error, OSS_OK) << cut;
        EXPECT_LT(output.size(), input.size());
    }
    Bytes negative = packed;
    // Byte 3 is the high byte of the little-endian size, so 0x80 there makes the size negative as
    // a signed 32-bit value, and the loader refuses it.
    negative[3] = 0x80;
    unpack(negative, 1024, &error);
    EXPECT_EQ(error, OSS_INVALID_ARGUMENT);
    // Garbage with a large claimed size stops at the end of its bytes.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        Bytes garbage = osstest::randomBytes(3000, seed);
        garbage[0] = 0;
        garbage[1] = 0;
        // The header reads as 0x00100000 = 1048576 bytes, far more than 3000 random bytes can
        // produce, so decoding must stop with OSS_END_OF_FILE at the end of the data.
        garbage[2] = 0x10;
        garbage[3] = 0;
        const Bytes output = unpack(garbage, 1024, &error);
        EXPECT_EQ(error, OSS_END_OF_FILE);
        EXPECT_LT(output.size(), size_t(0x100000));
    }
}

TEST_P(OssPack, RunOfEqualBytesUsesLongestReferences)
{
    const Bytes input(1000, 'x');
    const Bytes packed = pack(input, input.size());
    int error = 0;
    EXPECT_EQ(unpack(packed, 1024, &error), input);
    if (GetParam() != Coder::Lzss)
        return;
    // One literal, then references of 18 bytes and a last shorter one.
    std::vector<int> lengths;
    // Parses the LZSS layout after the 4-byte size: one flag byte governs the next eight items,
    // lowest bit first; a set bit means a 1-byte literal and a clear bit a 2-byte reference.
    size_t at = 4;
    while (at < packed.size()) {
        const uint8_t flags = packed[at++];
        for (int bit = 0; bit < 8 && at < packed.size(); ++bit) {
            if (flags & (1 << bit)) {
                lengths.push_back(1);
                ++at;
            } else {
                // A reference's length is the low nibble of its second byte plus 3, so from 3 to
                // 18.
                lengths.push_back((packed[at + 1] & 0x0f) + 3);
                at += 2;
            }
        }
    }
    ASSERT_EQ(lengths.size(), 57u);
    EXPECT_EQ(lengths.front(), 1);
    for (size_t i = 1; i + 1 < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 18);
    // 1000 bytes = 1 literal + 55 references of 18 (990) + a last reference of 9, so there are 57
    // items and the last one is 999 - 990.
    EXPECT_EQ(lengths.back(), 999 - 55 * 18);
}

INSTANTIATE_TEST_SUITE_P(Coders, OssPack, ::testing::Values(Coder::Lzss, Coder::Lzhuf),
                         [](const auto& info) { return info.param == Coder::Lzss ? "Lzss" : "Lzhuf"; });

// Reuses the pack fixture but is instantiated only for LZSS, because these tests depend on its
// byte layout.
class OssLzssLayout : public OssPack {};

TEST_P(OssLzssLayout, HandMadeStreamsDecode)
{
    // In the first case, flags 0x07 mark three literals; the reference 0xEE 0xF2 gives position
    // 0xEE | 0xF0 << 4 = 4078, the window start, and length 2 + 3 = 5. The copy overlaps its own
    // output, giving abc followed by abcab.
    const std::pair<Bytes, Bytes> cases[] = {
        // Three literals, then a reference to the window start of length 5.
        {{8, 0, 0, 0, 0x07, 'a', 'b', 'c', 0xEE, 0xF2}, {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'}},
        // A reference into the zeroed window.
        {{3, 0, 0, 0, 0x00, 0x00, 0x00}, {0, 0, 0}},
        // Nine literals across two flag groups.
        {{9, 0, 0, 0, 0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x01, '9'},
         {'1', '2', '3', '4', '5', '6', '7', '8', '9'}},
    };
    for (const auto& [packed, expected] : cases) {
        int error = -1;
        EXPECT_EQ(unpack(packed, 1024, &error), expected);
        EXPECT_EQ(error, OSS_OK);
        int pieceError = -1;
        // Decoding one byte at a time must give the same bytes, which checks that the decoder's
        // state carries over between reads.
        EXPECT_EQ(unpack(packed, 1, &pieceError), expected);
    }
}

// An independent decoder written from the layout, in Python.
TEST_P(OssLzssLayout, PythonDecoderAgrees)
{
    // The Python decoder starts with a zeroed window of 4096 + 17 bytes and writes from 4078, the
    // same start used by the hand-made reference above.
    const Bytes input = text(30000);
    pack(input, 333, "for-python.bin");
    const std::string script = mDir + "/unlzss.py";
    osstest::writeText(script,
                       "import sys, struct\n"
                       "d = open(sys.argv[1], 'rb').read()\n"
                       "size = struct.unpack('<I', d[:4])[0]\n"
                       "w = bytearray(4096 + 17); r = 4078; out = bytearray(); i = 4\n"
                       "while len(out) < size:\n"
                       "    flags = d[i]; i += 1\n"
                       "    for bit in range(8):\n"
                       "        if len(out) >= size: break\n"
                       "        if flags >> bit & 1:\n"
                       "            c = d[i]; i += 1; out.append(c); w[r] = c; r = (r + 1) & 4095\n"
                       "        else:\n"
                       "            p = d[i] | (d[i + 1] & 0xf0) << 4; n = (d[i + 1] & 15) + 3; i += 2\n"
                       "            for k in range(n):\n"
                       "                c = w[(p + k) & 4095]; out.append(c); w[r] = c; r = (r + 1) & 4095\n"
                       "open(sys.argv[2], 'wb').write(out)\n");
    // VESK_PYTHON names the interpreter used to run the script; the decoder's output file is then
    // compared with the input.
    osstest::run(std::string(VESK_PYTHON) + " '" + script + "' '" + mDir + "/for-python.bin' '" + mDir +
                 "/from-python.bin'");
    EXPECT_EQ(osstest::readFile(mDir + "/from-python.bin"), input);
}

INSTANTIATE_TEST_SUITE_P(Lzss, OssLzssLayout, ::testing::Values(Coder::Lzss));

}  // namespace

namespace {

class OssLzhufLayout : public OssPack {};

// An independent decoder of the published bit stream, in Python.
TEST_P(OssLzhufLayout, PythonDecoderAgrees)
{
    // The script is taken from the test data folder; its third argument receives the length of
    // each decoded item, one per line.
    const std::string script = std::string(VESK_TESTDATA_DIR) + "/ossarium/unlzhuf.py";
    const std::pair<const char*, Bytes> inputs[] = {
        {"text", text(40000)},
        {"random", osstest::randomBytes(5000, 21)},
        {"run", Bytes(1000, 'x')},
    };
    for (const auto& [label, input] : inputs) {
        pack(input, 4321, "for-python.bin");
        osstest::run(std::string(VESK_PYTHON) + " '" + script + "' '" + mDir + "/for-python.bin' '" + mDir +
                     "/from-python.bin' '" + mDir + "/items.txt'");
        EXPECT_EQ(osstest::readFile(mDir + "/from-python.bin"), input) << label;
    }
    // The run: one literal, then references of the longest length (60) but
    // the last.
    std::istringstream lines(osstest::run("cat '" + mDir + "/items.txt'"));
    std::vector<int> lengths;
    for (int n; lines >> n;)
        lengths.push_back(n);
    ASSERT_EQ(lengths.size(), 18u);
    EXPECT_EQ(lengths.front(), 1);
    for (size_t i = 1; i + 1 < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 60);
    // 1000 bytes = 1 literal + 16 references of 60 (960) + a last one of 39, so there are 18 items
    // and the last one is 999 - 960.
    EXPECT_EQ(lengths.back(), 999 - 16 * 60);
}

INSTANTIATE_TEST_SUITE_P(Lzhuf, OssLzhufLayout, ::testing::Values(Coder::Lzhuf));

}  // namespace
