/*
 * Holds the shared test helpers: debug-output capture, the renderer data mount and the
 * recording-device fixture. One process-wide message list is filled by a hook that a DebugCapture
 * installs when it is built and replaces with the previous hook when it is destroyed.
 * mountRendererData makes a fresh temporary folder on each call, copies the test data into it,
 * registers a file factory rooted there, and arranges for every such folder to be removed at
 * process exit. RecordingDeviceTest installs a new recording device as the render system's device
 * before each test and removes and releases it afterwards.
 */
#include "TestSupport.h"

#include "veskrender/RenderStates.h"
#include "veskrender/TextureBinding.h"

#include "Core/Debug.h"
#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <algorithm>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// A single list for the whole process: every DebugCapture reads and clears this same vector.
std::vector<std::string> captured;
Core::DebugOutputHook previousHook = nullptr;

bool captureHook(const char*, const char* text)
{
    // A null message is stored as an empty string, so countOf and contains never meet a null.
    captured.emplace_back(text ? text : "");
    return false;
}

std::deque<std::string>& scratchFolders()
{
    // A deque, because push_back keeps existing elements in place, so a c_str pointer handed to an
    // earlier factory stays valid when later folders are added.
    static std::deque<std::string> folders;
    return folders;
}

} // namespace

void expectColour(uint32_t actual, uint32_t expected)
{
    // Shifts 0, 8, 16 and 24 cover blue, green, red and alpha; 0xFF8080FF against 0xFF7E80FF
    // passes with a difference of 2, while 0x7D in place of 0x7E would fail.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_LE(std::abs(a - e), 2) << std::hex << actual << " vs " << expected;
    }
}

std::string mountRendererData(bool withFont)
{
    namespace fs = std::filesystem;
    ossInit();
    char pattern[] = "/tmp/veskrender-data-XXXXXX";
    const char* const made = mkdtemp(pattern);
    // mkdtemp replaces the XXXXXX in place; if it fails, an empty string is returned and nothing
    // is mounted.
    if (!made)
        return {};
    const std::string folder = std::string(made) + "/";
    fs::copy(std::string(VESK_TESTDATA_DIR) + "/veskrender", folder, fs::copy_options::recursive);
    if (withFont)
        fs::copy_file(std::string(VESK_SOURCE_DIR) + "/veskrender/data/font.tga", folder + "font.tga");
    // The cleanup is registered only on the first call, while the list is still empty; it removes
    // every folder recorded by that time, ignoring errors.
    if (scratchFolders().empty()) {
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& path : scratchFolders())
                fs::remove_all(path, ignored);
        });
    }
    scratchFolders().push_back(folder);
    // The factory keeps the base text, so both live to the end of the process.
    static std::vector<std::unique_ptr<WinFileFactory>> factories;
    factories.push_back(std::make_unique<WinFileFactory>("veskrender", scratchFolders().back().c_str()));
    // Each call registers another factory; the older ones stay alive in the static vector.
    ossRegisterFactory(factories.back().get());
    return folder;
}

DebugCapture::DebugCapture()
{
    // Messages from before this capture are dropped before the hook starts collecting.
    captured.clear();
    previousHook = Core::setDebugOutputHook(&captureHook);
}

DebugCapture::~DebugCapture()
{
    Core::setDebugOutputHook(previousHook);
    captured.clear();
}

const std::vector<std::string>& DebugCapture::messages() const
{
    return captured;
}

bool DebugCapture::contains(const std::string& message) const
{
    return countOf(message) > 0;
}

int DebugCapture::countOf(const std::string& message) const
{
    // Only exact matches count, so the trailing newline of a message must be part of the query.
    return static_cast<int>(std::count(captured.begin(), captured.end(), message));
}

void DebugCapture::clear()
{
    captured.clear();
}

void RecordingDeviceTest::SetUp()
{
    device = d3d9::createRecordingDevice();
    renderSystem.device = device;
    // Texture bindings remembered from an earlier test are forgotten so they do not refer to the
    // previous device.
    forgetBoundTextures();
    resetStateStacks();
}

void RecordingDeviceTest::TearDown()
{
    // Bindings are forgotten and the global pointer is cleared before Release, so nothing in the
    // render system points at the released device.
    forgetBoundTextures();
    renderSystem.device = nullptr;
    device->Release();
}

std::vector<d3d9::RecordedCall> RecordingDeviceTest::callsNamed(const std::string& name) const
{
    std::vector<d3d9::RecordedCall> result;
    // Filters by exact name and keeps the recorded order.
    for (const d3d9::RecordedCall& call : device->calls()) {
        if (call.name == name)
            result.push_back(call);
    }
    return result;
}
