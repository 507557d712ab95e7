/*
 * Helpers for the image file tests: running an external tool and capturing its output, loading
 * images and converting them to plain RGBA bytes, and building deterministic RGBA patterns. They
 * also write little- and big-endian fields and read and write whole files. magickRGBA uses runTool
 * to have the convert tool dump a reference decoding, and the put functions build file headers
 * byte by byte.
 */
#include "image_file_test_util.h"

#include "pixelgrove/image_factory.h"

#include "oss_factory.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace imageFileTest {

int runTool(const std::vector<std::string>& argv, std::string* output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    // posix_spawnp needs mutable char* arguments ending in null, so the strings are copied and
    // their buffers passed.
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to the pipe's write end, and the child closes the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or read would never see end of file once the child
    // exits.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    // Returns -1 when spawning fails or the child does not exit normally; otherwise returns its
    // exit status.
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ImagePtr loadImage(const std::string& path)
{
    // Calling ossInit first lets this helper work outside the fixture.
    ossInit();
    return ImagePtr(Image::load(path.c_str()));
}

Bytes rgbaOf(Image* image)
{
    if (!image)
        return {};
    // Converting through an IMAGE_INT copy gives every image type the same byte layout to compare.
    ImagePtr converted(createImage(IMAGE_INT, image->width, image->height, nullptr, nullptr, 0));
    copyImage(image, converted.get(), 0, 0, 0, 0, -1, -1);
    int size = 0;
    const auto* pixels = static_cast<const std::uint8_t*>(converted->getRawData(&size));
    return Bytes(pixels, pixels + size);
}

Bytes magickRGBA(const std::string& path)
{
    const std::string dump = path + ".dump.rgba";
    // "[0]": the first frame only (a PSD also holds its layers as frames).
    if (runTool({"convert-im6.q16", path + "[0]", "-auto-orient", "-depth", "8", "rgba:" + dump}) != 0)
        return {};
    Bytes bytes = readBytes(dump);
    unlink(dump.c_str());
    return bytes;
}

Bytes patternRGBA(int width, int height, bool opaque, int colours)
{
    Bytes out;
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Runs of one colour on every third row, noise elsewhere.
            std::uint32_t value = (y % 3 == 0) ? std::uint32_t(x / 7) * 2654435761u : seed >> 8;
            if (colours > 0)
                value = (value % std::uint32_t(colours)) * 0x9E3779B1u;
            put8(out, int(value & 255));
            put8(out, int(value >> 8 & 255));
            put8(out, int(value >> 16 & 255));
            put8(out, opaque ? 255 : int(value >> 24 & 255));
        }
    }
    return out;
}

std::string writeRawRGBA(const std::string& folder, const Bytes& rgba)
{
    const std::string path = folder + "/source.rgba";
    writeBytes(path, rgba);
    return path;
}

void put8(Bytes& out, int value) { out.push_back(std::uint8_t(value)); }

void put16(Bytes& out, int value)
{
    put8(out, value & 255);
    put8(out, value >> 8 & 255);
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, int(value & 0xffff));
    put16(out, int(value >> 16));
}

void put16BE(Bytes& out, int value)
{
    put8(out, value >> 8 & 255);
    put8(out, value & 255);
}

void put32BE(Bytes& out, std::uint32_t value)
{
    put16BE(out, int(value >> 16));
    put16BE(out, int(value & 0xffff));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

bool writeBytes(const std::string& path, const Bytes& data)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The result is false if the open, the full write or the close fails.
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && written;
}

Bytes readBytes(const std::string& path)
{
    Bytes data;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file reads as empty, the same as an empty file.
    if (!file)
        return data;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    std::fclose(file);
    return data;
}

} // namespace imageFileTest
