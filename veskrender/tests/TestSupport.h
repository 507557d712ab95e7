// Helpers shared by the renderer tests: the recording device as the render
// system's device, and captured debug output.
#pragma once

#include "veskrender/RenderSystem.h"

#include <d3d9platform.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Expects two A8R8G8B8 colours within 2 levels per channel.
void expectColour(uint32_t actual, uint32_t expected);

// Mounts "veskrender" on a scratch folder holding the renderer's data (the
// fallback images and, when withFont, the debug font); returns the folder.
// The folder is made anew on each call; the mount follows it.
std::string mountRendererData(bool withFont);

// Collects every debug message while alive; nothing reaches standard output.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::vector<std::string>& messages() const;
    bool contains(const std::string& message) const;
    int countOf(const std::string& message) const;
    void clear();
};

// A recording device installed as renderSystem.device (not owned by it).
class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The calls of one name, in order.
    std::vector<d3d9::RecordedCall> callsNamed(const std::string& name) const;

    d3d9::RecordingDevice* device = nullptr;
};
