// A font sheet through the malvor program as the debug font builds it:
// LoadImage, BoxifyImages, ReplaceImageColor, ConvertGreyToAlpha; PIL makes
// the sheet and reads back what SaveTextures wrote.
#include "malvor/tests/MalvorTestSupport.h"

#include <gtest/gtest.h>

using malvortest::TempDir;

namespace {

// 13 x 7: three 3 x 5 glyphs at x = 1, 5, 9 between yellow lines; glyph k's
// pixel (i, j) is the grey 50k + 10j + 3i + 20.
const char* const makeSheet =
    "import sys\n"
    "from PIL import Image\n"
    "image = Image.new('RGB', (13, 7), (255, 255, 0))\n"
    "for k in range(3):\n"
    "    for j in range(5):\n"
    "        for i in range(3):\n"
    "            g = 50 * k + 10 * j + 3 * i + 20\n"
    "            image.putpixel((1 + 4 * k + i, 1 + j), (g, g, g))\n"
    "image.save(sys.argv[1])\n";

// Prints one line per pixel that is not what the font needs: white, with
// the glyph's grey as alpha, and the box lines fully transparent.
const char* const checkSheet =
    "import sys\n"
    "from PIL import Image\n"
    "image = Image.open(sys.argv[1]).convert('RGBA')\n"
    "assert image.size == (13, 7), image.size\n"
    "bad = 0\n"
    "for y in range(7):\n"
    "    for x in range(13):\n"
    "        k, i, j = (x - 1) // 4, (x - 1) % 4, y - 1\n"
    "        glyph = 0 < x < 12 and i < 3 and 0 <= j < 5\n"
    "        want = (255, 255, 255, 50 * k + 10 * j + 3 * i + 20) if glyph else (255, 255, 255, 0)\n"
    "        if image.getpixel((x, y)) != want:\n"
    "            print('pixel', x, y, image.getpixel((x, y)), 'wanted', want)\n"
    "            bad += 1\n"
    "print('bad pixels:', bad)\n";

}  // namespace

TEST(FontSheetScript, BoxesGlyphsAndTurnsGreyIntoAlpha) {
    TempDir dir;
    ASSERT_EQ(malvortest::runProgram(VESK_PYTHON, {dir.write("make.py", makeSheet), dir.path + "/font.tga"}, dir)
                  .status,
              0);
    std::filesystem::create_directories(dir.path + "/out");
    const std::string script =
        "$font = LoadImage([\"" + dir.path + "/font.tga\"], wrap_u=false, wrap_v=false)\n"
        "BoxifyImages($font)\n"
        "ReplaceImageColor($font, 1, 1, 0, 1, 0, 0, 0, 1)\n"
        "ConvertGreyToAlpha($font, r=1, g=1, b=1)\n"
        "SaveTextures($font, dir=\"" + dir.path + "/out\")\n"
        "$glyphs = UniqueImageColors($font)\n"
        "$packed = ArrangeOnTpage($font)\n";
    const malvortest::Outcome outcome = malvortest::runProgram({dir.write("font.scrivance", script)}, dir);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("boxifying " + dir.path + "/font.tga"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("arranging 3 textures onto a tpage"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$packed = true"), std::string::npos) << outcome.output;
    // 45 glyph greys plus the transparent lines.
    EXPECT_NE(outcome.output.find("$glyphs = 46"), std::string::npos) << outcome.output;

    const malvortest::Outcome check =
        malvortest::runProgram(VESK_PYTHON, {dir.write("check.py", checkSheet), dir.path + "/out/font.tga"}, dir);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("bad pixels: 0"), std::string::npos) << check.output;
}
