#pragma once

#include "oss_wrapper.h"
#include "misc/oss_smart_saver.h"

#include <cstdint>
#include <string>
#include <string_view>

// Payload encoding of LUM records: little-endian numbers, zero-terminated
// strings without a length prefix.

// Reads up to and excluding the first zero byte. A string that runs past the
// record is cut there; the overrun fails the record when it is detached.
void readString(Loader& loader, std::string& text);
void writeString(SmartSaver& saver, std::string_view text);

inline int32_t readInt(Loader& loader) { return static_cast<int32_t>(loader->read32()); }
inline float readFloat(Loader& loader) { return loader->readFloat(); }
inline int8_t readSignedByte(Loader& loader) { return static_cast<int8_t>(loader->readByte()); }
inline int32_t bytesLeft(Loader& loader) { return loader.stream() ? loader->bytesLeft() : 0; }
// True when the stream or any stream beneath it has recorded an error.
bool streamFailed(Loader& loader);
// "Repeat until end of chunk": bytes left and no error so far.
inline bool hasBytesLeft(Loader& loader) { return loader.stream() && loader->bytesLeft() > 0 && !streamFailed(loader); }

// Marks the record being read as malformed: the load fails with a message.
void failRecord(Loader& loader, const char* reason);

inline void writeInt(SmartSaver& saver, int32_t value) { saver->write32(static_cast<uint32_t>(value)); }
inline void writeFloat(SmartSaver& saver, float value) { saver->writeFloat(value); }
inline void writeByte(SmartSaver& saver, uint8_t value) { saver->writeByte(value); }
