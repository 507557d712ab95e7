#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "oss_factory.h"
#include "win/oss_winfile.h"

namespace osstest {

inline std::string makeTempDir()
{
    char pattern[] = "/tmp/ossarium-test-XXXXXX";
    const char* const made = mkdtemp(pattern);
    return made ? std::string(made) : std::string();
}

inline std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes)
        b = uint8_t(generator());
    return bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs a shell command line built by the test itself; returns its output.
inline std::string run(const std::string& command)
{
    std::string output;
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

// Registers every prefix the tests mount, so a test that fills the
// factory table leaves room for the others run in the same process.
inline void parkTestPrefixes()
{
    static WinFileFactory parked[] = {
        {"data", "/nonexistent-ossarium/"}, {"copy", "/nonexistent-ossarium/"},
        {"sum", "/nonexistent-ossarium/"},  {"mem", "/nonexistent-ossarium/"},
        {"std", "/nonexistent-ossarium/"},  {"ark", "/nonexistent-ossarium/"},
    };
    for (WinFileFactory& factory : parked)
        if (!ossFindFactory((std::string(factory.prefix()) + "|").c_str()))
            ossRegisterFactory(&factory);
}

// A temporary folder mounted under the prefix "data"; removed afterwards.
class MountedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ossInit();
        mDir = makeTempDir();
        ASSERT_FALSE(mDir.empty());
        mBase = mDir + "/";
        mFactory = std::make_unique<WinFileFactory>("data", mBase.c_str());
        ossRegisterFactory(mFactory.get());
    }
    void TearDown() override
    {
        // Point the prefix at a factory that outlives the test.
        static WinFileFactory parked("data", "/nonexistent-ossarium/");
        ossRegisterFactory(&parked);
        if (!mDir.empty())
            run("rm -rf '" + mDir + "'");
    }
    std::string path(const std::string& relative) const { return mDir + "/" + relative; }

    std::string mDir;
    std::string mBase;
    std::unique_ptr<WinFileFactory> mFactory;
};

}  // namespace osstest
