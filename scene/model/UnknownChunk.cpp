/*
 * Holds a chunk's payload as raw bytes: load reads whatever remains of the chunk and save writes
 * those bytes back unchanged.
 */
#include "scene/model/UnknownChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

void UnknownChunk::dump(MessageOutput& out) { out.print("%d bytes of unknown format data", static_cast<int>(m_data.size())); }

void UnknownChunk::load(Loader& loader) {
    const int32_t size = bytesLeft(loader);
    if (size <= 0)
        return;
    m_data.resize(static_cast<size_t>(size));
    const int got = loader->read(m_data.data(), size);
    // A short read trims the buffer to the bytes actually got, so save never writes bytes that
    // were not read.
    if (got < size)
        m_data.resize(got > 0 ? static_cast<size_t>(got) : 0);
}

void UnknownChunk::save(SmartSaver& saver) {
    if (!m_data.empty())
        saver->write(m_data.data(), static_cast<int>(m_data.size()));
}

void UnknownChunk::setData(std::vector<uint8_t> data) {
    m_data = std::move(data);
    ++m_changeCount;
}
