// Scripts run by the malvor program: TGA files written by PIL go through the
// texture commands, and ImageMagick reads back what SaveTextures wrote.
#include "malvor/tests/MalvorTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <vector>

// posix_spawnp takes the environment explicitly; passing environ hands the child this process's
// own environment.
extern char** environ;

namespace {

using malvortest::TempDir;

// status stays −1 when the program could not be started or did not exit normally.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a program with its output (both streams) collected.
Outcome runProgram(std::vector<std::string> words, const std::string& outputPath) {
    // words is taken by value, so the strings behind these char pointers live through the spawn.
    // argv must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout goes to the file, truncated first so that output left from an earlier run with the
    // same path is not read back.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The dup2 comes after the open, so stderr joins the same file. In the other order, stderr
    // would follow the old stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Outcome outcome;
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0], so tools can be named without a directory.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The file is read even when the spawn failed, which gives whatever it holds, or an empty
    // string if it was never created.
    std::ifstream file(outputPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    outcome.output = text.str();
    return outcome;
}

Outcome runScript(const TempDir& dir, const std::string& script) {
    // The folders the scripts save into are created up front.
    for (const char* folder : {"out", "sky", "detail"})
        std::filesystem::create_directories(dir.path + "/" + folder);
    const std::string file = dir.write("pipeline.scrivance", script);
    return runProgram({MALVOR_PROGRAM, file}, dir.path + "/malvor.out");
}

// The pixels of an image file as ImageMagick reads them: RGBA bytes, rows from the top.
std::vector<int> readWithImageMagick(const TempDir& dir, const std::string& file, const std::string& expectedSize) {
    // -format %wx%h prints only the size, such as 4x2, which is compared with expectedSize.
    const Outcome size = runProgram({"identify-im6.q16", "-format", "%wx%h", file}, dir.path + "/identify.out");
    EXPECT_EQ(size.output, expectedSize) << file;
    // -auto-orient puts the first row at the top whatever the TGA's origin; rgba:- writes the raw
    // 8-bit RGBA bytes to stdout.
    const Outcome raw = runProgram({"convert-im6.q16", file, "-auto-orient", "-depth", "8", "rgba:-"}, dir.path + "/raw.out");
    EXPECT_EQ(raw.status, 0) << file;
    // The bytes pass through char, which may be signed, so callers mask them with unsignedBytes.
    return std::vector<int>(raw.output.begin(), raw.output.end());
}

std::vector<int> unsignedBytes(const std::vector<int>& values) {
    std::vector<int> out;
    for (const int value : values)
        out.push_back(value & 255);
    return out;
}

// A 4 x 2 RGBA TGA made by PIL: red rises by 16 per column and 64 per row,
// and pixel (3, 1) is magenta.
void writeSource(const TempDir& dir) {
    // Pixel (x, y) is (x × 16 + y × 64, 8, 200, 255): row 0 has red 0, 16, 32, 48 and row 1 has
    // red 64, 80, 96, then the magenta pixel.
    const std::string program =
        "import sys\n"
        "from PIL import Image\n"
        "image = Image.new('RGBA', (4, 2))\n"
        "for y in range(2):\n"
        "    for x in range(4):\n"
        "        image.putpixel((x, y), (x * 16 + y * 64, 8, 200, 255))\n"
        "image.putpixel((3, 1), (255, 0, 255, 255))\n"
        "image.save(sys.argv[1])\n";
    const std::string script = dir.write("make.py", program);
    // Every script loads in.tga, so the test stops here if Python cannot write it.
    ASSERT_EQ(runProgram({VESK_PYTHON, script, dir.path + "/in.tga"}, dir.path + "/python.out").status, 0);
}

}  // namespace

TEST(ScriptPipeline, ReplaceColourMipmapAndSaveReadBackByImageMagick) {
    TempDir dir;
    writeSource(dir);
    // Magenta (1, 0, 1, 1) becomes opaque black before the mipmaps are built, so level 0 and every
    // average see black at pixel (3, 1).
    const Outcome outcome = runScript(dir, "$tex = LoadImage([\"" + dir.path + "/in.tga\"])\n"
                                           "ReplaceImageColor($tex, 1, 0, 1, 1, 0, 0, 0, 1)\n"
                                           "GenerateMipmaps($tex, box)\n"
                                           "SaveTextures($tex, dir=\"" + dir.path + "/out\")\n");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::vector<int> level0 = unsignedBytes(readWithImageMagick(dir, dir.path + "/out/in.tga", "4x2"));
    ASSERT_EQ(level0.size(), 32u);
    // Pixel (3, 1) is the last 4 of 32 bytes: 4 × 2 pixels × 4 channels.
    EXPECT_EQ(std::vector<int>(level0.begin() + 28, level0.end()), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(level0.begin(), level0.begin() + 4), (std::vector<int>{0, 8, 200, 255}));
    // 2 x 1: (0 + 16 + 64 + 80) >> 2 and (32 + 48 + 96 + 0) >> 2; blue (200 × 3 + 0) >> 2.
    const std::vector<int> level1 = unsignedBytes(readWithImageMagick(dir, dir.path + "/out/in.tga_01.tga", "2x1"));
    // In the second pixel, the black pixel brings green down to (8 × 3 + 0) >> 2 = 6.
    EXPECT_EQ(level1, (std::vector<int>{40, 8, 200, 255, 44, 6, 150, 255}));
    const std::vector<int> level2 = unsignedBytes(readWithImageMagick(dir, dir.path + "/out/in.tga_02.tga", "1x1"));
    // Level 2 halves level 1: (40 + 44) >> 1 = 42, (8 + 6) >> 1 = 7 and (200 + 150) >> 1 = 175.
    EXPECT_EQ(level2, (std::vector<int>{42, 7, 175, 255}));
}

TEST(ScriptPipeline, CubeFacesAndDetailBlursAreSavedAsSeparateFiles) {
    TempDir dir;
    writeSource(dir);
    const Outcome outcome = runScript(dir, "$sky = LoadImage([\"" + dir.path + "/in.tga\"])\n"
                                           "MakeCubeMap($sky, 2, top=0, bottom=1)\n"
                                           "SaveTextures($sky, dir=\"" + dir.path + "/sky\")\n"
                                           "$detail = LoadImage([\"" + dir.path + "/in.tga\"])\n"
                                           "BlurDetailTexture($detail, 8, 4, 2, rblur=1)\n"
                                           "ConvertTextures($detail, RGBA32)\n"
                                           "SaveTextures($detail, dir=\"" + dir.path + "/detail\")\n");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    // Side face 1 starts at column 0 and takes every row pair: columns 0 and 0 + (1 × 1) / 2.
    const std::vector<int> side = unsignedBytes(readWithImageMagick(dir, dir.path + "/sky/in.tga_1.tga", "2x2"));
    EXPECT_EQ(std::vector<int>(side.begin(), side.begin() + 4), (std::vector<int>{0, 8, 200, 255}));
    // Bytes 8..11 are the face's pixel (0, 1), matching source row 1, column 0: red 64.
    EXPECT_EQ(std::vector<int>(side.begin() + 8, side.begin() + 12), (std::vector<int>{64, 8, 200, 255}));
    // The other faces are checked only for size, which also shows that each file was written and
    // can be read.
    for (const char* face : {"0", "2", "3", "4", "5"})
        readWithImageMagick(dir, dir.path + "/sky/in.tga_" + face + ".tga", "2x2");
    // The detail texture's face 0 keeps the 4 × 2 source, while faces 1 and 2 are 8 × 4.
    readWithImageMagick(dir, dir.path + "/detail/in.tga_0.tga", "4x2");
    for (const char* face : {"1", "2"}) {
        const std::vector<int> blurred =
            unsignedBytes(readWithImageMagick(dir, dir.path + "/detail/in.tga_" + face + ".tga", "8x4"));
        // 8 × 4 pixels × 4 bytes = 128.
        ASSERT_EQ(blurred.size(), 128u);
        EXPECT_GE(blurred[3], 254);  // alpha is not blurred and stays opaque
    }
}

TEST(ScriptPipeline, BadArgumentsGiveAScriptErrorLine) {
    const char* const calls[] = {
        "GenerateMipmaps($tex, Box)",
        "ConvertTextures($tex, RGBA99)",
        "MakeCubeMap($tex, 0)",
        "BlurDetailTexture($tex, 0, 4, 2)",
        "BlurDetailTexture($tex, 4, 4, 0)",
        "MakeNormalMap($tex, filter=4x4)",
        "ImageColorMatrix($tex, [1, 2, 3])",
        "GenerateMipmaps($tex, filter=[1, 2])",
    };
    TempDir dir;
    writeSource(dir);
    for (const char* call : calls) {
        // The second file in the load list does not exist.
        const Outcome outcome = runScript(dir, "$tex = LoadImage([\"" + dir.path + "/in.tga\", \"" + dir.path +
                                                   "/missing.tga\"])\n" + call + "\nprint(\"after\")\n");
        // Each call must end the run with status 1, print the marker and stop before
        // print("after") runs.
        EXPECT_EQ(outcome.status, 1) << call << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find("<ARMAGEDDON>"), std::string::npos) << call << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("after"), std::string::npos) << call;
    }
}
