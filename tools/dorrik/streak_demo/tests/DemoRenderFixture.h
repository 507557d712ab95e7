#pragma once

#include "render/DemoRenderHost.h"

#include "scene/model/RootChunk.h"

#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Image;

// The demo's renderer on the headless device, its frames presented into
// memory, and the tweak server on a free port.
class DemoRenderFixture : public ::testing::Test {
protected:
    static constexpr int viewSize = 420;

    void SetUp() override;
    void TearDown() override;

    // A scene whose material 18 holds a detail texture with the given faces
    // (face 0 the texture, then the blurred layers) and attributes.
    RootChunk* makeDetailScene(const std::vector<Image*>& faces, const std::string& mode, float layerWidth,
                               float layerHeight);
    // Draws one frame with the view parameters; false when nothing was drawn.
    bool drawFrame(RootChunk* scene, int blurType, float direction, float amount);
    // The presented frame's pixel as 0xRRGGBB.
    uint32_t pixel(int x, int y) const;

    // Sends text to the tweak server and returns what came back until
    // `until` was seen (or the wait ran out).
    std::string tweakExchange(const std::string& text, const std::string& until);
    int tweakPort = 0;

    HWND window = nullptr;
    std::optional<DemoRenderHost> host;
    std::vector<uint8_t> presented;
    int presentedWidth = 0;
    int presentedHeight = 0;
};

// A new INT image filled with a colour (0xRRGGBB), or drawn by a function.
Image* solidImage(int size, uint32_t rgb);
Image* lineImage(int size, bool vertical);
