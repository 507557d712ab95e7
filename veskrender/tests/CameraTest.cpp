/*
 * Checks LumCamera's projection and view matrices, the screen orthographic matrix, MatrixStack
 * resets and the derived transform matrices. The last check compares the derived matrices with a
 * numpy reference, computed in a Python child process through raw float files in a temporary
 * directory. The Python interpreter path comes from VESK_PYTHON, and the process is started with
 * POSIX spawn.
 */
#include "veskrender/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace {

using Tallix::cMatrix33;
using Tallix::cMatrix43;
using Tallix::cMatrix44;
using Tallix::cVector3;
using Tallix::cVector4;

constexpr float tolerance = 1e-5f;

void expectRow(const cVector4& row, float x, float y, float z, float w)
{
    EXPECT_NEAR(row.x, x, tolerance);
    EXPECT_NEAR(row.y, y, tolerance);
    EXPECT_NEAR(row.z, z, tolerance);
    EXPECT_NEAR(row.w, w, tolerance);
}

void expectVector(const cVector3& v, float x, float y, float z, float epsilon = tolerance)
{
    EXPECT_NEAR(v.x, x, epsilon);
    EXPECT_NEAR(v.y, y, epsilon);
    EXPECT_NEAR(v.z, z, epsilon);
}

// A point as a row vector with w = 1, divided by the resulting w.
cVector3 project(const cVector3& p, const cMatrix44& m)
{
    // Points are row vectors multiplied on the left of the matrix, so translation sits in the last
    // row.
    const cVector4 h = cVector4(p.x, p.y, p.z, 1.0f) * m;
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

TEST(VeskrenderCamera, DefaultPerspectiveSharesTheFieldOfViewBetweenTheAxes)
{
    const LumCamera camera;
    const cMatrix44 p = camera.projectionMatrix(400, 300);
    // The expectations assume a field of view of 1 radian and a 400 by 300 viewport, where x
    // scales by 0.75k and y by k. Their mean is 1.75k/2 = 1/tan(0.5). The depth terms q and -q
    // come from near 1 and far 1000: 1000/999.
    const float k = 2.0f / (std::tan(0.5f) * 1.75f);
    const float q = 1000.0f / 999.0f;
    expectRow(p[0], 0.75f * k, 0, 0, 0);
    expectRow(p[1], 0, k, 0, 0);
    expectRow(p[2], 0, 0, q, 1);
    expectRow(p[3], 0, 0, -q, 0);
    // The mean of the two half-angle cotangents is cot(fieldOfView / 2).
    EXPECT_NEAR((p[0].x + p[1].y) / 2.0f, 1.0f / std::tan(0.5f), tolerance);
    // Depth runs from 0 at the near plane to 1 at the far plane.
    EXPECT_NEAR(project({0, 0, 1}, p).z, 0.0f, tolerance);
    // The tolerance is looser here, because dividing by w near the far plane loses float
    // precision.
    EXPECT_NEAR(project({0, 0, 1000}, p).z, 1.0f, 1e-4f);
    // A square viewport is the usual vertical field of view.
    const cMatrix44 square = perspectiveMatrix(1.0f, 1.0f, 1.0f, 1000.0f);
    // A point at depth 10 and height tan(0.5)·10 lies on the top edge, so its projected y is 1.
    const float edge = std::tan(0.5f) * 10.0f;
    EXPECT_NEAR(project({0, edge, 10}, square).y, 1.0f, tolerance);
}

TEST(VeskrenderCamera, DefaultViewLooksAlongXWithYUp)
{
    LumCamera camera;
    // The default view sends world x to view z, keeps y, and sends world z to view x.
    expectVector(cVector3(10, 0, 0) * camera.viewMatrix(), 0, 0, 10);
    expectVector(cVector3(0, 3, 0) * camera.viewMatrix(), 0, 3, 0);
    expectVector(cVector3(0, 0, 2) * camera.viewMatrix(), 2, 0, 0);

    // Forward and up are neither unit length nor orthogonal, so these checks show the view matrix
    // normalises them: a point 7 units along forward, at z −9, ends up at view depth 7.
    camera.position = {5, 1, -2};
    camera.forward = {0, 0, -4};
    camera.up = {0, 2, 0.5f};
    const cMatrix43 v = camera.viewMatrix();
    expectVector(camera.position * v, 0, 0, 0);
    expectVector(cVector3(5, 1, -9) * v, 0, 0, 7);
    // Rows of the rotation are orthonormal.
    const cMatrix33 r = v.linear();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Tallix::dot(r[i], r[j]), i == j ? 1.0f : 0.0f, tolerance);
    }

    // The combined matrix must give the same point as view followed by projection.
    const cMatrix44 vp = camera.viewProjectionMatrix(200, 200);
    const cVector3 point(1, 2, -20);
    const cVector3 viaParts = project(point * v, camera.projectionMatrix(200, 200));
    const cVector3 viaProduct = project(point, vp);
    expectVector(viaProduct, viaParts.x, viaParts.y, viaParts.z);
}

TEST(VeskrenderCamera, OrthographicZoomScalesTheScene)
{
    LumCamera camera;
    camera.perspective = false;
    camera.zoom = 0.02f;
    const cMatrix44 small = camera.projectionMatrix(400, 300);
    camera.zoom = 0.04f;
    const cMatrix44 large = camera.projectionMatrix(400, 300);
    const cVector3 point(30, -20, 500);
    const cVector3 a = project(point, small);
    const cVector3 b = project(point, large);
    // Doubling zoom doubles the projected x and y and leaves depth unchanged.
    EXPECT_NEAR(b.x, 2.0f * a.x, tolerance);
    EXPECT_NEAR(b.y, 2.0f * a.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(project({0, 0, 1}, large).z, 0.0f, tolerance);
    EXPECT_NEAR(project({0, 0, 1000}, large).z, 1.0f, tolerance);
}

TEST(VeskrenderCamera, ScreenOrthoMapsPixelsToClipSpace)
{
    const cMatrix44 m = screenOrthoMatrix(640, 480, 1);
    // The centre pixel goes to the origin, the top-left pixel to (−1, 1) with y flipped, and z 0
    // maps to depth 0.5.
    expectVector(project({320, 240, 0}, m), 0, 0, 0.5f);
    expectVector(project({0, 0, 0}, m), -1, 1, 0.5f);
    expectVector(project({640, 480, 0}, m), 1, -1, 0.5f);
    expectVector(project({0, 0, 1}, m), -1, 1, 1.0f);
}

TEST(VeskrenderCamera, MatrixStacksResetToOneChangedIdentity)
{
    MatrixStack stack;
    stack.setTop(screenOrthoMatrix(2, 2, 1));
    // The flag is cleared first, so the check sees that setTop itself sets it.
    stack.changed = false;
    stack.setTop(cMatrix44::identity);
    EXPECT_TRUE(stack.changed);
    stack.matrices.push_back(screenOrthoMatrix(2, 2, 1));
    stack.changed = false;
    // Reset must leave exactly one identity matrix and mark the stack as changed.
    stack.reset();
    EXPECT_TRUE(stack.changed);
    ASSERT_EQ(stack.matrices.size(), 1u);
    for (int i = 0; i < 4; ++i)
        expectRow(stack.top()[i], i == 0, i == 1, i == 2, i == 3);
}

TEST(VeskrenderCamera, UniformScaleGivesHalfNormalTransAndUnitObjectVectors)
{
    resetTransforms();
    // A uniform scale of 2 with translation 4 along x. The inverse transpose of 2I is 0.5I, and
    // the world camera (0, 0, −10) minus (4, 0, 0), halved, gives the object-space position (−2,
    // 0, −5).
    worldStack.setTop({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 0, 0, 1});
    LumCamera camera;
    camera.position = {0, 0, -10};
    camera.forward = {0, 0, 1};
    viewStack.setTop(widenMatrix(camera.viewMatrix()));
    computeDerivedMatrices();
    const DerivedMatrices& d = derivedMatrices;
    expectVector(d.normalTrans[0], 0.5f, 0, 0);
    expectVector(d.normalTrans[1], 0, 0.5f, 0);
    expectVector(d.normalTrans[2], 0, 0, 0.5f);
    for (const cVector3& v : {d.objectCameraRight, d.objectCameraUp, d.objectCameraFront})
        EXPECT_NEAR(v.length(), 1.0f, tolerance);
    expectVector(d.worldCameraPos, 0, 0, -10);
    expectVector(d.objectCameraPos, -2, 0, -5);
    expectVector(d.objectLightDir, 0, 0, 0);
    // Nothing here clears the flag, so it stays set after computeDerivedMatrices.
    EXPECT_TRUE(worldStack.changed); // the shader system clears the flags
}

// ---- against numpy ------------------------------------------------------

const char* const numpyScript = R"(
import sys, numpy as np
m = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
W, V, P = m[0:16].reshape(4, 4), m[16:32].reshape(4, 4), m[32:48].reshape(4, 4)
light = m[48:51]
Winv = np.linalg.inv(W)
N = np.linalg.inv(W[:3, :3].T)
Vinv = np.linalg.inv(V)
camera = Vinv[3, :3]                          # where the view origin is in the world
axes = Vinv[:3, :3]                           # view x, y, z axes as world directions
unit = lambda v: v / np.linalg.norm(v) if np.linalg.norm(v) >= 1e-5 else v * 0
objectAxes = [unit(a @ np.linalg.inv(W[:3, :3])) for a in axes]
objectCamera = (np.append(camera, 1.0) @ Winv)[:3]
out = np.concatenate([(W @ V @ P).ravel(), Winv.ravel(), N.ravel(), camera, axes.ravel(),
                      objectCamera, np.concatenate(objectAxes), unit(light @ np.linalg.inv(W[:3, :3]))])
out.astype(np.float32).tofile(sys.argv[2])
)";

// Writes the input as raw float32, runs the interpreter with the script and the in and out paths,
// and reads back outputCount floats. If the directory cannot be made or the child does not exit
// with status 0, it returns an empty vector, which the caller's size check reports.
std::vector<float> runNumpy(const std::vector<float>& input, size_t outputCount)
{
    // mkdtemp needs a writable array ending in XXXXXX, which it replaces in place.
    char directory[] = "/tmp/veskrender-camera-XXXXXX";
    if (!::mkdtemp(directory))
        return {};
    const std::string in = std::string(directory) + "/in.bin";
    const std::string out = std::string(directory) + "/out.bin";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size() * sizeof(float)));
    std::vector<std::string> args = {VESK_PYTHON, "-c", numpyScript, in, out};
    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers, so argv points into args, which outlives the
    // call.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<float> result;
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, VESK_PYTHON, nullptr, nullptr, argv.data(), environ) == 0 &&
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.resize(outputCount);
        std::ifstream(out, std::ios::binary)
            .read(reinterpret_cast<char*>(result.data()), static_cast<std::streamsize>(outputCount * sizeof(float)));
    }
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    ::rmdir(directory);
    return result;
}

// Written row by row, matching numpy's row-major reshape(4, 4).
void append(std::vector<float>& out, const cMatrix44& m)
{
    for (int i = 0; i < 4; ++i)
        out.insert(out.end(), {m[i].x, m[i].y, m[i].z, m[i].w});
}

void append(std::vector<float>& out, const cMatrix33& m)
{
    for (int i = 0; i < 3; ++i)
        out.insert(out.end(), {m[i].x, m[i].y, m[i].z});
}

void append(std::vector<float>& out, const cVector3& v)
{
    out.insert(out.end(), {v.x, v.y, v.z});
}

TEST(VeskrenderCamera, DerivedMatricesMatchNumpy)
{
    // A sheared, unevenly scaled, rotated and translated world; a camera
    // looking down at it at an angle.
    const cMatrix44 world = {1.5f, 0.3f, -0.2f, 0, -0.4f, 0.8f, 0.1f, 0, 0.25f, -0.5f, 2.0f, 0, 3, -2, 7, 1};
    LumCamera camera;
    camera.position = {-4, 6, 2};
    camera.forward = {1, -0.7f, 0.4f};
    camera.up = {0.1f, 1, 0};
    camera.nearPlane = 0.1f;

    resetTransforms();
    worldStack.setTop(world);
    viewStack.setTop(widenMatrix(camera.viewMatrix()));
    projectionStack.setTop(camera.projectionMatrix(640, 360));
    // The light direction is set after resetTransforms and before the derived matrices are
    // computed.
    derivedMatrices.worldLightDir = {0.3f, -1, 0.2f};
    computeDerivedMatrices();
    const DerivedMatrices& d = derivedMatrices;

    // The 51 input floats are W, V and P at 16 each, then the 3 light components, matching the
    // script's slices m[0:16], m[16:32], m[32:48] and m[48:51].
    std::vector<float> input;
    append(input, worldStack.top());
    append(input, viewStack.top());
    append(input, projectionStack.top());
    append(input, d.worldLightDir);
    // The order must match the script's concatenation: 16 + 16 + 9 + 3 + 9 + 3 + 9 + 3 = 68
    // floats.
    std::vector<float> ours;
    append(ours, d.transViewProj);
    append(ours, d.transInverse);
    append(ours, d.normalTrans);
    append(ours, d.worldCameraPos);
    append(ours, d.worldCameraRight);
    append(ours, d.worldCameraUp);
    append(ours, d.worldCameraFront);
    append(ours, d.objectCameraPos);
    append(ours, d.objectCameraRight);
    append(ours, d.objectCameraUp);
    append(ours, d.objectCameraFront);
    append(ours, d.objectLightDir);

    const std::vector<float> theirs = runNumpy(input, ours.size());
    ASSERT_EQ(theirs.size(), ours.size()) << "numpy did not run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], 1e-4f * std::max(1.0f, std::fabs(theirs[i]))) << "value " << i;
    // The world camera position must also come back as the camera's own position.
    expectVector(d.worldCameraPos, -4, 6, 2, 1e-4f);
}

} // namespace
