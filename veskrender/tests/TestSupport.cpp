#include "TestSupport.h"

#include "veskrender/RenderStates.h"
#include "veskrender/TextureBinding.h"

#include "Core/Debug.h"

#include <algorithm>

namespace {

std::vector<std::string> captured;
Core::DebugOutputHook previousHook = nullptr;

bool captureHook(const char*, const char* text)
{
    captured.emplace_back(text ? text : "");
    return false;
}

} // namespace

DebugCapture::DebugCapture()
{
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
    forgetBoundTextures();
    resetStateStacks();
}

void RecordingDeviceTest::TearDown()
{
    forgetBoundTextures();
    renderSystem.device = nullptr;
    device->Release();
}

std::vector<d3d9::RecordedCall> RecordingDeviceTest::callsNamed(const std::string& name) const
{
    std::vector<d3d9::RecordedCall> result;
    for (const d3d9::RecordedCall& call : device->calls()) {
        if (call.name == name)
            result.push_back(call);
    }
    return result;
}
