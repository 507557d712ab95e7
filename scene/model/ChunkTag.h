#pragma once

#include <cstdint>
#include <string>

// A tag packs up to four characters, the first in the most significant
// byte; shorter tags are right-aligned ("ID" is 'I' << 8 | 'D').
constexpr int32_t makeChunkTag(const char* text) {
    uint32_t tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        tag = (tag << 8) | static_cast<uint8_t>(text[i]);
    return static_cast<int32_t>(tag);
}

namespace ChunkTag {
inline constexpr int32_t ANIM = makeChunkTag("ANIM");
inline constexpr int32_t ATTR = makeChunkTag("ATTR");
inline constexpr int32_t EDGE = makeChunkTag("EDGE");
inline constexpr int32_t FACE = makeChunkTag("FACE");
inline constexpr int32_t FILE = makeChunkTag("FILE");
inline constexpr int32_t GARB = makeChunkTag("GARB");
inline constexpr int32_t ID = makeChunkTag("ID");
inline constexpr int32_t LOG = makeChunkTag("LOG");
inline constexpr int32_t MAT = makeChunkTag("MAT");
inline constexpr int32_t NODE = makeChunkTag("NODE");
inline constexpr int32_t ROOT = makeChunkTag("ROOT");
inline constexpr int32_t TBOX = makeChunkTag("TBOX");
inline constexpr int32_t TEX = makeChunkTag("TEX");
inline constexpr int32_t TOOL = makeChunkTag("TOOL");
inline constexpr int32_t VERT = makeChunkTag("VERT");
}  // namespace ChunkTag

// The tag's characters from the most significant byte, leading zero bytes
// skipped, up to the next zero byte.
std::string chunkTagName(int32_t tag);
