#pragma once

#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/image/ImageWitnesses.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TexChunk.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Tallix {

// Exact comparison and printing for the tests' expectations.
inline bool operator==(const cVector4& a, const cVector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline void PrintTo(const cVector4& v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

}  // namespace Tallix

namespace imagetest {

using Colour = Tallix::cVector4;

// An interpreter with the image commands, its messages captured (verbose
// ones too) and a scene root whose textures the tests fill.
struct Scene {
    malvortest::Session session;
    RefCount<RootChunk> root = newChunk<RootChunk>();

    Scene() {
        session.malvor.variables.setString(StringToken("msg"), "v");
        registerImageWitnesses(session.malvor);
        session.malvor.variables.set(StringToken("lum"), std::make_unique<lumVariable>(root));
    }

    TexChunk* addTexture(const std::string& name) {
        TexChunk* const texture = newChunk<TexChunk>();
        texture->setFilename(name);
        root->addKid(texture);
        return texture;
    }

    // A texture with one image per face (layer 0).
    TexChunk* addTexture(const std::string& name, const std::vector<Image*>& faces) {
        TexChunk* const texture = addTexture(name);
        texture->setFaceCount(int(faces.size()), false);
        for (size_t face = 0; face < faces.size(); ++face) {
            texture->setLayerCount(int(face), 1, false);
            texture->setImage(faces[face], int(face), 0);
        }
        return texture;
    }

    // Runs a script line against "$lum"; false when it reported an error.
    bool run(const std::string& line) { return session.run(line); }
    bool shows(const std::string& text) const { return session.shows(text); }
    std::string text() const { return session.text(); }
};

// A new image of the type whose pixels come from a function of (x, y).
inline Image* makeImage(int type, int width, int height, const std::function<Colour(int, int)>& colour) {
    Image* const image = createImage(type, width, height, nullptr, nullptr, 0);
    PixelImage* const pixels = image->asPixelImage();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels->setPixel(x, y, colour(x, y));
    return image;
}

inline Image* makeFloat(int width, int height, const std::function<Colour(int, int)>& colour) {
    return makeImage(IMAGE_FLOAT, width, height, colour);
}

inline Image* makeInt(int width, int height, const std::function<Colour(int, int)>& colour) {
    return makeImage(IMAGE_INT, width, height, colour);
}

// An INT image written byte by byte.
inline Image* makeBytes(int width, int height, const std::function<IntColor(int, int)>& colour) {
    Image* const image = createImage(IMAGE_INT, width, height, nullptr, nullptr, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *static_cast<IntImage*>(image)->pixelAddress(x, y) = colour(x, y);
    return image;
}

inline Colour pixel(const Image* image, int x, int y) {
    return image->asPixelImage()->getPixel(x, y);
}

inline IntColor bytes(const Image* image, int x, int y) {
    return *static_cast<const IntImage*>(image)->pixelAddress(x, y);
}

}  // namespace imagetest
