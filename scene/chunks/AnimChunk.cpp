#include "scene/chunks/AnimChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace {

constexpr int matrixBytes = 48;
static_assert(sizeof(Tallix::cMatrix43) == matrixBytes && std::is_trivially_copyable_v<Tallix::cMatrix43>,
              "a matrix is twelve packed floats");
// Matrices travel as whole blocks when the file's byte order is the host's.
constexpr bool hostIsLittleEndian = std::endian::native == std::endian::little;

float floatAt(const uint8_t* bytes) {
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    return std::bit_cast<float>(bits);
}

void putFloat(uint8_t* bytes, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
}

}  // namespace

// One read of the twelve floats; a record cut short fails at its detach.
void readMatrix(Loader& loader, Tallix::cMatrix43& matrix) {
    uint8_t bytes[matrixBytes] = {};
    loader->read(bytes, matrixBytes);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[row][column] = floatAt(bytes + 4 * (3 * row + column));
}

void writeMatrix(SmartSaver& saver, const Tallix::cMatrix43& matrix) {
    uint8_t bytes[matrixBytes];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            putFloat(bytes + 4 * (3 * row + column), matrix[row][column]);
    saver->write(bytes, matrixBytes);
}

const char* AnimChunk::descriptionHelp() const {
    return "An anim chunk stores matrices that control how the transform matrix of its parent node change over time.";
}

void AnimChunk::dump(MessageOutput& out) { out.print("frames: %d frames", static_cast<int>(m_frames.size())); }

void AnimChunk::load(Loader& loader) {
    m_frames.clear();
    // The whole frames of the record in one read, straight into the vector;
    // a partial frame left over is read alone and fails the record.
    const int wholeFrames = hostIsLittleEndian && hasBytesLeft(loader) ? bytesLeft(loader) / matrixBytes : 0;
    if (wholeFrames > 0) {
        m_frames.resize(static_cast<size_t>(wholeFrames));
        loader->read(m_frames.data(), wholeFrames * matrixBytes);
    }
    while (hasBytesLeft(loader)) {
        Tallix::cMatrix43 frame;
        readMatrix(loader, frame);
        m_frames.push_back(frame);
    }
}

void AnimChunk::save(SmartSaver& saver) {
    if constexpr (hostIsLittleEndian) {
        // In slices whose byte count fits the stream's int.
        constexpr size_t sliceFrames = size_t{1} << 20;
        for (size_t done = 0; done < m_frames.size(); done += sliceFrames) {
            const size_t count = std::min(sliceFrames, m_frames.size() - done);
            saver->write(m_frames.data() + done, static_cast<int>(count) * matrixBytes);
        }
        return;
    }
    for (const Tallix::cMatrix43& frame : m_frames)
        writeMatrix(saver, frame);
}

void AnimChunk::setFrames(std::vector<Tallix::cMatrix43> frames) {
    m_frames = std::move(frames);
    ++m_changeCount;
}
