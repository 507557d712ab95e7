#include "scene/chunks/AnimChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

void readMatrix(Loader& loader, Tallix::cMatrix43& matrix) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[row][column] = readFloat(loader);
}

void writeMatrix(SmartSaver& saver, const Tallix::cMatrix43& matrix) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            writeFloat(saver, matrix[row][column]);
}

const char* AnimChunk::descriptionHelp() const {
    return "An anim chunk stores matrices that control how the transform matrix of its parent node change over time.";
}

void AnimChunk::dump(MessageOutput& out) { out.print("frames: %d frames", static_cast<int>(m_frames.size())); }

void AnimChunk::load(Loader& loader) {
    m_frames.clear();
    while (hasBytesLeft(loader)) {
        Tallix::cMatrix43 frame;
        readMatrix(loader, frame);
        m_frames.push_back(frame);
    }
}

void AnimChunk::save(SmartSaver& saver) {
    for (const Tallix::cMatrix43& frame : m_frames)
        writeMatrix(saver, frame);
}

void AnimChunk::setFrames(std::vector<Tallix::cMatrix43> frames) {
    m_frames = std::move(frames);
    ++m_changeCount;
}
