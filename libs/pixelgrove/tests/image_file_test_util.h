#pragma once
// Helpers for the image file tests: running the independent tools, building
// files byte by byte and reading images back as RGBA bytes.
#include "pixelgrove/image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imageFileTest {

using Bytes = std::vector<std::uint8_t>;
using ImagePtr = std::unique_ptr<Image>;

// Runs a program found on PATH with an argument vector (no shell); returns
// its exit status, -1 when it could not run. Standard output goes to output
// when given, else nowhere.
int runTool(const std::vector<std::string>& argv, std::string* output = nullptr);

// Loads through Image::load (the file systems are set up first).
ImagePtr loadImage(const std::string& path);

// The image converted to INT: bytes red, green, blue, alpha, top row first.
Bytes rgbaOf(Image* image);

// ImageMagick's own dump of a file as 8-bit RGBA, rows top first.
Bytes magickRGBA(const std::string& path);

// Deterministic RGBA test pixels with runs and noise; opaque when asked.
Bytes patternRGBA(int width, int height, bool opaque, int colours = 0);

// Writes RGBA bytes as a file ImageMagick reads ("rgba:" raw).
std::string writeRawRGBA(const std::string& folder, const Bytes& rgba);

// Little-endian byte building.
void put8(Bytes& out, int value);
void put16(Bytes& out, int value);
void put32(Bytes& out, std::uint32_t value);
void put16BE(Bytes& out, int value);
void put32BE(Bytes& out, std::uint32_t value);
void append(Bytes& out, const Bytes& more);

bool writeBytes(const std::string& path, const Bytes& data);
Bytes readBytes(const std::string& path);

} // namespace imageFileTest
