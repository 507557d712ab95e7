/*
 * Shared helpers for LUM payloads: error checks across the stream chain, zero-terminated strings,
 * and marking a record as failed.
 */
#include "scene/lum/LumIo.h"

#include "Core/Debug.h"

bool streamFailed(Loader& loader) {
    // Follows inner() down the chain, so an error in any wrapped stream counts.
    for (const OssBase* stream = loader.stream(); stream; stream = stream->inner())
        if (stream->error() != OSS_OK)
            return true;
    return false;
}

void readString(Loader& loader, std::string& text) {
    text.clear();
    OssLoader* const stream = loader.stream();
    if (!stream)
        return;
    for (;;) {
        if (stream->bytesLeft() <= 0) {
            stream->readByte();  // overruns the record on purpose: an error at detach
            return;
        }
        const uint8_t c = stream->readByte();
        // A stream error also ends the string, keeping the text read so far.
        if (c == 0 || streamFailed(loader))
            return;
        text.push_back(static_cast<char>(c));
    }
}

void writeString(SmartSaver& saver, std::string_view text) {
    saver->write(text.data(), static_cast<int>(text.size()));
    saver->writeByte(0);
}

void failRecord(Loader& loader, const char* reason) {
    Core::debugPrintf("LUM: %s\n", reason);
    if (loader.stream())
        loader->setError(OSS_INVALID_ARGUMENT);
}
