#pragma once

#include <string>

class RootChunk;

// The material whose first texture box names the detail texture.
constexpr int detailMaterialIndex = 18;
constexpr int demoMaterialCount = 19;

struct DemoSceneOptions {
    // Fewer than demoMaterialCount leaves the detail material out.
    int materialCount = demoMaterialCount;
    bool detailTextureBox = true;
    std::string detailTexture = "graphics|detail_noise.tga";
    std::string detailMode = "three channel";
    float detailWidth = 256.0f;
    float detailHeight = 256.0f;
};

// The grid ground: tiles of 100 x 100 units from -400 to 400 in x and z, each
// drawn with a base layer, a detail layer ("Textures") and a specular layer
// ("Specular"). The root is returned with one reference held.
RootChunk* buildDemoScene(const DemoSceneOptions& options = {});
bool writeDemoScene(const std::string& path, const DemoSceneOptions& options = {});

// The base grid texture and the detail textures.
bool writeDemoTextures(const std::string& folder);
