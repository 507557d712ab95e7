/*
 * Tests the environment-driven frame profiler and the capabilities page built from device caps and
 * /proc-style text. The profiler fixture sets PROFILE_VESKRENDER and then calls initProfiler,
 * which reads it. Its TearDown unsets the variable and reinitialises, so later tests see the
 * profiler off. The capabilities fixture installs a recording Direct3D object and fixed caps. The
 * parsing helpers are tested directly on the sample cpuinfo and meminfo text. The page comes out
 * empty until the render system has a device.
 */
#include "TestSupport.h"

#include "veskrender/CapabilitiesPage.h"
#include "veskrender/Profiler.h"
#include "veskrender/SystemInfo.h"

#include "Core/Printf.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

namespace {

using ::testing::ElementsAre;

// Formats an expected profiler line with %f, giving the average and then the raw ticks. The tests
// pass the average as ticks * 0.0001: 5000 ticks gives 0.5.
std::string report(float average, float ticks)
{
    char line[128];
    Core::snprintf(line, sizeof(line), "%f (%f)\n", static_cast<double>(average), static_cast<double>(ticks));
    return line;
}

class VeskrenderProfiler : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::unsetenv("PROFILE_VESKRENDER");
        // Reinitialising after the unset puts the level back to 0 for whatever test runs next.
        initProfiler();
    }

    void switchOn(const char* setting)
    {
        ::setenv("PROFILE_VESKRENDER", setting, 1);
        initProfiler();
    }
};

TEST_F(VeskrenderProfiler, LevelComesFromTheEnvironment)
{
    struct Case {
        const char* setting;
        int level;
    };
    // Unset gives level 0. Any set value turns profiling on: "0" and the non-numeric "word" both
    // give 1, while "2" and "7" are taken as they stand.
    for (const Case& c : {Case{nullptr, 0}, Case{"0", 1}, Case{"word", 1}, Case{"2", 2}, Case{"7", 7}}) {
        c.setting ? ::setenv("PROFILE_VESKRENDER", c.setting, 1) : ::unsetenv("PROFILE_VESKRENDER");
        initProfiler();
        EXPECT_EQ(profilerLevel(), c.level) << (c.setting ? c.setting : "(unset)");
    }
}

TEST_F(VeskrenderProfiler, AverageRestartsWhenTheFrameTimeJumps)
{
    switchOn("1");
    const DebugCapture debug;
    profilerRecordFrame(5000.0f);
    profilerRecordFrame(5500.0f);
    profilerRecordFrame(11000.0f); // twice as long: the ring restarts
    profilerRecordFrame(10000.0f);
    // Traced: 5000 averages to 5000 and 5500 to (5000 + 5500) / 2 = 5250. 11000 is twice the
    // running average or more, so the ring restarts at 11000. 10000 then averages with it to
    // 10500.
    EXPECT_THAT(debug.messages(),
                ElementsAre(report(5000.0f * 0.0001f, 5000.0f), report(5250.0f * 0.0001f, 5500.0f),
                            report(11000.0f * 0.0001f, 11000.0f), report(10500.0f * 0.0001f, 10000.0f)));
}

TEST_F(VeskrenderProfiler, LevelTwoSeparatesFramesAndOffPrintsNothing)
{
    switchOn("2");
    {
        const DebugCapture debug;
        profilerRecordFrame(100.0f);
        // At level 2, each frame's report is preceded by a blank line.
        EXPECT_THAT(debug.messages(), ElementsAre("\n", report(100.0f * 0.0001f, 100.0f)));
    }
    ::unsetenv("PROFILE_VESKRENDER");
    initProfiler();
    const DebugCapture debug;
    profilerFrameStart();
    profilerFrameEnd();
    // With the variable unset, timing a frame prints nothing.
    EXPECT_TRUE(debug.messages().empty());
}

TEST_F(VeskrenderProfiler, TimesAFrameFromStartToEnd)
{
    switchOn("1");
    const DebugCapture debug;
    profilerFrameStart();
    profilerFrameEnd();
    ASSERT_EQ(debug.messages().size(), 1u);
    // Real elapsed time is unknown, so only the line's shape is checked.
    EXPECT_THAT(debug.messages()[0], ::testing::MatchesRegex("[0-9.]+ \\([0-9.]+\\)\n"));
}

// Processor 2 has no "cpu MHz" line, so the page lists only CPUs 0 and 1 and never reaches 3. The
// leading spaces of the first model name are trimmed, and 1200.5 prints rounded to 1201.
const char* const cpuinfo = "processor\t: 0\n"
                            "vendor_id\t: GenuineExample\n"
                            "model name\t:    Example(R) CPU 9000 @ 2.40GHz\n"
                            "cpu MHz\t\t: 2394.454\n"
                            "\n"
                            "processor\t: 1\n"
                            "model name\t: Example(R) CPU 9000 @ 2.40GHz\n"
                            "cpu MHz\t\t: 1200.5\n"
                            "\n"
                            "processor\t: 2\n"
                            "model name\t: Example(R) CPU 9000 @ 2.40GHz\n"
                            "\n"
                            "processor\t: 3\n"
                            "model name\t: Example(R) CPU 9000 @ 2.40GHz\n"
                            "cpu MHz\t\t: 800.0\n";

// 16384000 kB / 1024 = 16000 meg total. MemAvailable 1000 kB is about 0.98 meg and prints as 1.
// Virtual free is CommitLimit minus Committed_AS: 8192 - 4096 = 4096 meg.
const char* const meminfo = "MemTotal:       16384000 kB\n"
                            "MemFree:          500000 kB\n"
                            "MemAvailable:       1000 kB\n"
                            "CommitLimit:     8388608 kB\n"
                            "Committed_AS:    4194304 kB\n";

class VeskrenderCapabilities : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // The recording Direct3D object is released in TearDown.
        renderSystem.direct3d = d3d9::createRecordingDirect3D();
        renderSystem.caps = {};
        // These caps give "Vertex shader 2.0" and "Pixel shader 3.1" on the page.
        renderSystem.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
        renderSystem.caps.PixelShaderVersion = D3DPS_VERSION(3, 1);
        renderSystem.caps.NumberOfAdaptersInGroup = 1;
    }

    void TearDown() override
    {
        renderSystem.direct3d->Release();
        renderSystem.direct3d = nullptr;
        renderSystem.caps = {};
        RecordingDeviceTest::TearDown();
    }
};

TEST_F(VeskrenderCapabilities, PageDescribesAdapterMemoryAndProcessors)
{
    EXPECT_EQ(capabilitiesPage(cpuinfo, meminfo),
              "<h2>Recording device</h2>"
              "Vertex shader 2.0<br>Pixel shader 3.1<br><br>"
              "Texture memory: 256 meg<br>"
              "Physical memory: 16000 meg (1 free)<br>"
              "Virtual memory: 8192 meg (4096 free)<br><br>"
              "Heads: 1<br><br>"
              "CPU 0: Example(R) CPU 9000 @ 2.40GHz (2394 mhz)<br>"
              "CPU 1: Example(R) CPU 9000 @ 2.40GHz (1201 mhz)<br>");
}

TEST_F(VeskrenderCapabilities, ProcessorsStopAtTheFirstWithoutAFrequency)
{
    // Processor 0 lacks a frequency, so parsing stops there. Processor 1 is dropped even though it
    // has one, and the page gets no "CPU " lines.
    const std::string noFrequency = "processor : 0\nmodel name : Quiet CPU\n\nprocessor : 1\nmodel name : B\ncpu MHz : 10\n";
    EXPECT_TRUE(parseProcessors(noFrequency).empty());
    EXPECT_EQ(capabilitiesPage(noFrequency, meminfo).find("CPU "), std::string::npos);
    EXPECT_TRUE(parseProcessors("").empty());
    // Fields seen before any "processor" line are ignored.
    EXPECT_TRUE(parseProcessors("cpu MHz : 1000\nmodel name : before any processor\n").empty());
    // A non-numeric frequency counts as missing.
    EXPECT_TRUE(parseProcessors("processor : 0\nmodel name : X\ncpu MHz : nonsense\n").empty());

    const std::string longName = "processor : 0\nmodel name : " + std::string(1000, 'n') + "\ncpu MHz : 1\n";
    ASSERT_EQ(parseProcessors(longName).size(), 1u);
    // Model names are cut to 255 characters.
    EXPECT_EQ(parseProcessors(longName)[0].name.size(), 255u);
}

TEST_F(VeskrenderCapabilities, MemoryFallsBackToFreeWithoutAvailable)
{
    // Without MemAvailable, MemFree is used for available physical memory, with kB converted to
    // bytes by 1024. The malformed line and the non-numeric MemShared are skipped.
    const MemoryStatus status = parseMemoryStatus("MemTotal: 2048 kB\nMemFree: 1024 kB\nCommitLimit: 10 kB\n"
                                                  "Committed_AS: 20 kB\nBroken line\nMemShared: x kB\n");
    EXPECT_EQ(status.totalPhysical, 2048u * 1024);
    EXPECT_EQ(status.availablePhysical, 1024u * 1024);
    // CommitLimit 10 is below Committed_AS 20, so available virtual is 0 rather than a wrapped
    // unsigned value.
    EXPECT_EQ(status.availableVirtual, 0u);
}

TEST_F(VeskrenderCapabilities, PageOfThisMachine)
{
    const std::string page = capabilitiesPage();
    EXPECT_NE(page.find("<h2>Recording device</h2>"), std::string::npos);
    EXPECT_NE(page.find("Physical memory: "), std::string::npos);
    const std::string cpus = readSystemFile("/proc/cpuinfo");
    // A CPU line is required only when this machine's cpuinfo has both a model name and a
    // frequency.
    if (cpus.find("model name") != std::string::npos && cpus.find("cpu MHz") != std::string::npos) {
        EXPECT_NE(page.find("CPU 0: "), std::string::npos);
    }
}

// A plain test without the fixture, so no device is set. Both overloads return an empty page.
TEST(VeskrenderCapabilitiesPage, EmptyBeforeTheRenderSystemHasADevice)
{
    ASSERT_EQ(renderSystem.device, nullptr);
    EXPECT_EQ(capabilitiesPage(), "");
    EXPECT_EQ(capabilitiesPage(cpuinfo, meminfo), "");
}

} // namespace
