// BlurDetailTexture: the tent kernel, the face layout and angles, the pixels
// against an independent numpy model, and the arguments it refuses.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/blur/BlurDetailTextureWitness.h"
#include "malvor/witness/image/blur/DetailBlurKernel.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <numbers>

// Declared here so the child process gets this process's environment through posix_spawn.
extern char** environ;

using namespace imagetest;

namespace {

// Takes the words by value because posix_spawn needs mutable char pointers. words[0] must be a
// path, since posix_spawn does no PATH search. Returns the child's exit status, or -1 when it
// could not start or did not exit normally.
int runProcess(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Dumps the pixels row by row as raw Colour structs, sizeof(Colour) bytes each in native byte
// order, with no header. The size travels separately in size.txt.
void writeFloats(const std::string& file, const Image* image) {
    std::ofstream out(file, std::ios::binary);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const Colour p = pixel(image, x, y);
            out.write(reinterpret_cast<const char*>(&p), sizeof p);
        }
}

// A tiling pattern with detail in every channel.
Image* detail(int width, int height) {
    // Red repeats every 11 steps, green is a checkerboard, blue ramps down the rows and alpha
    // repeats every 5, so a wrong weight or wrap in any one channel shows up.
    return makeFloat(width, height, [](int x, int y) {
        return Colour(float((x * 7 + y * 3) % 11) / 10.0f, float((x ^ y) & 1), float(y) / 8.0f,
                      float((x * y) % 5) / 4.0f);
    });
}

}  // namespace

TEST(DetailBlurKernel, TentWeightsPerChannel) {
    // Amounts 2, 3, 0, 1 for red, green, blue, alpha give tents of weights n+1 down to 1 on both
    // sides. Red's 3, 2, 1 sum to 3 + 2 × (2 + 1) = 9, giving 3/9 at the centre and 2/9, 1/9 per
    // side. Green sums to 16, alpha to 4, and blue keeps 1 with no taps. The tap count follows the
    // largest amount, 3, and shorter channels are padded with zero.
    const DetailBlurKernel kernel(2, 3, 0, 1);
    const Colour& centre = kernel.centre();
    ASSERT_EQ(kernel.taps().size(), 3u);
    const float red[] = {1.0f / 3, 2.0f / 9, 1.0f / 9, 0.0f};
    const float green[] = {1.0f / 4, 3.0f / 16, 2.0f / 16, 1.0f / 16};
    const float alpha[] = {0.5f, 0.25f, 0.0f, 0.0f};
    EXPECT_NEAR(centre.x, red[0], 1e-7f);
    EXPECT_NEAR(centre.y, green[0], 1e-7f);
    EXPECT_EQ(centre.z, 1.0f);
    EXPECT_NEAR(centre.w, alpha[0], 1e-7f);
    for (int tap = 0; tap < 3; ++tap) {
        EXPECT_NEAR(kernel.taps()[tap].x, red[tap + 1], 1e-7f);
        EXPECT_NEAR(kernel.taps()[tap].y, green[tap + 1], 1e-7f);
        EXPECT_EQ(kernel.taps()[tap].z, 0.0f);
        EXPECT_NEAR(kernel.taps()[tap].w, alpha[tap + 1], 1e-7f);
    }
    // A negative amount counts as none.
    const DetailBlurKernel negative(-1, -5, 0, 0);
    EXPECT_TRUE(negative.taps().empty());
    EXPECT_EQ(negative.centre().x, 1.0f);
}

TEST(DetailBlurKernel, BilinearFetchWrapsAroundTheEdges) {
    const RefCount<Image> image = makeFloat(4, 2, [](int x, int y) { return Colour(float(x), float(y), 0, 1); });
    const auto& floats = static_cast<const FloatImage&>(*image);
    // Pixel centres sit at whole coordinates, so 1.5 lies halfway between columns 1 and 2.
    EXPECT_EQ(sampleBilinearWrapped(floats, 1.5f, 0.0f).x, 1.5f);
    EXPECT_EQ(sampleBilinearWrapped(floats, -1.0f, 0.0f).x, 3.0f);   // left of 0 is column 3
    EXPECT_EQ(sampleBilinearWrapped(floats, 3.5f, 0.0f).x, 1.5f);    // between 3 and 0
    EXPECT_EQ(sampleBilinearWrapped(floats, 0.0f, -0.5f).y, 0.5f);   // between row 1 and row 0
}

TEST(BlurDetailTexture, MakesRotatedFloatFacesThatMatchAnIndependentModel) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("detail.tga", {detail(16, 8)});
    // Output is 12 x 10 with 4 rotations. The source stays as face 0, and each rotation k adds
    // face k with one float level. The angles follow -(k - 1)π/n, stepping by -π/4 and covering
    // half a turn.
    ASSERT_TRUE(scene.run("BlurDetailTexture($lum, 12, 10, 4, rblur=2, gblur=3, ablur=1)")) << scene.text();
    ASSERT_EQ(texture->faceCount(), 5);
    EXPECT_EQ(texture->image(0, 0)->type(), IMAGE_FLOAT);
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(texture->layerCount(k), 1);
        EXPECT_EQ(texture->image(k, 0)->type(), IMAGE_FLOAT);
        EXPECT_EQ(texture->image(k, 0)->width, 12);
        EXPECT_EQ(texture->image(k, 0)->height, 10);
    }
    const float pi = std::numbers::pi_v<float>;
    const float angles[] = {0.0f, -pi / 4, -pi / 2, -3 * pi / 4};
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(detailBlurAngle(k, 4), angles[k - 1], 1e-6f);
    EXPECT_TRUE(scene.shows("detail rotation 4 of 4"));

    malvortest::TempDir dir;
    // The reference model finds the source size, the source and every face in the directory. It
    // takes the output size, the rotation count and the four amounts, in red, green, blue, alpha
    // order, on its command line.
    std::ofstream(dir.path + "/size.txt") << "16 8\n";
    writeFloats(dir.path + "/source.f32", texture->image(0, 0));
    for (int k = 1; k <= 4; ++k)
        writeFloats(dir.path + "/face" + std::to_string(k) + ".f32", texture->image(k, 0));
    ASSERT_EQ(runProcess({VESK_PYTHON, IMAGE_TESTS_DIR "/detail_blur_reference.py", dir.path, "12", "10", "4", "2",
                          "3", "0", "1"}),
              0);
    // Starts at 1 so that a missing or unreadable result file fails the bound below instead of
    // passing.
    float worst = 1.0f;
    std::ifstream(dir.path + "/result.txt") >> worst;
    EXPECT_LT(worst, 2e-5f);
}

TEST(BlurDetailTexture, OneRotationSpansRootTwoSourceWidths) {
    Scene scene;
    // Red is the column: along the output's row the source advances √2 × 4 / 8 per pixel.
    TexChunk* const texture =
        scene.addTexture("d.tga", {makeFloat(4, 4, [](int x, int) { return Colour(float(x), 0, 0, 1); })});
    BlurDetailTextureWitness::Int eight(8), one(1), zero(0);
    // Called directly with width 8, height 8, one rotation and no blur. One rotation has angle 0,
    // so only the scale is tested: 8 output pixels cover √2 × 4 ≈ 5.66 source columns, about 0.707
    // per pixel, and output pixel 4 meets source centre 2.
    BlurDetailTextureWitness::invoke(scene.session.malvor, lumVariable(scene.root), eight, eight, one, zero, zero,
                                     zero, zero);
    ASSERT_EQ(texture->faceCount(), 2);
    EXPECT_NEAR(pixel(texture->image(1, 0), 4, 4).x, 2.0f, 1e-6f);  // the centres meet
    EXPECT_NEAR(pixel(texture->image(1, 0), 5, 4).x, 2.0f + std::sqrt(2.0f) / 2, 1e-5f);
}

TEST(BlurDetailTexture, BadSizesAndCountsAreScriptErrors) {
    // Three 8192 x 8192 float textures come to 3 GiB, against the 2048 MiB limit.
    const std::pair<const char*, const char*> calls[] = {
        {"BlurDetailTexture($lum, 8, 8, 0)", "Number of rotations 0 is outside 1 to 1024"},
        {"BlurDetailTexture($lum, 8, 8, -3)", "Number of rotations -3 is outside 1 to 1024"},
        {"BlurDetailTexture($lum, 8, 8, 100000)", "Number of rotations 100000 is outside 1 to 1024"},
        {"BlurDetailTexture($lum, 0, 8, 2)", "Output size 0x8 is less than 1x1"},
        {"BlurDetailTexture($lum, 8, -1, 2)", "Output size 8x-1 is less than 1x1"},
        {"BlurDetailTexture($lum, 8192, 8192, 3)",
         "3 blurred textures of 8192x8192 would take more than the 2048 MiB one call may allocate"},
        {"BlurDetailTexture($lum, 2147483647, 2147483647, 1024)",
         "1024 blurred textures of 2147483647x2147483647 would take more than the 2048 MiB"},
    };
    for (const auto& [call, message] : calls) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("d.tga", {detail(8, 8)});
        // The trailing block must not run when the command fails, so $ran stays unset, and the
        // texture keeps its single float face.
        EXPECT_FALSE(scene.run(std::string(call) + " { $ran = 1 }")) << call;
        EXPECT_TRUE(scene.shows(std::string("<ARMAGEDDON>\t") + message)) << call << scene.text();
        EXPECT_EQ(scene.session.variable("ran"), "<unset>");
        EXPECT_EQ(texture->faceCount(), 1);
        EXPECT_EQ(texture->image(0, 0)->type(), IMAGE_FLOAT);
    }
    Scene scene;
    TexChunk* const texture = scene.addTexture("d.tga", {detail(8, 8)});
    // Negative amounts count as none, as in the kernel check, so the call succeeds and adds its
    // two rotated faces.
    ASSERT_TRUE(scene.run("BlurDetailTexture($lum, 4, 4, 2, rblur=-1, gblur=-7)")) << scene.text();
    EXPECT_EQ(texture->faceCount(), 3);
    EXPECT_FALSE(std::isnan(pixel(texture->image(1, 0), 0, 0).x));
}

// The blurred textures of all the textures of one call share one limit.
TEST(BlurDetailTexture, TheTexturesOfOneCallShareOneMemoryLimit) {
    CallImageBudget budget;
    // Each call charges count × width × height float pixels. Two 1 GiB takes fill the 2048 MiB
    // limit exactly, so reaching the limit is allowed, but a third take of a single pixel is
    // refused. Arguments too large for any integer are refused as well.
    EXPECT_TRUE(budget.take(1, 8192, 8192));  // 1 GiB of float pixels
    EXPECT_TRUE(budget.take(1, 8192, 8192));
    EXPECT_FALSE(budget.take(1, 1, 1));
    EXPECT_EQ(budget.usedMiB(), CallImageBudget::limitMiB());
    EXPECT_FALSE(CallImageBudget().take(1e300, 1e300, 1e300));
}
