/*
 * Packs a shader description (version, point-size flag, input bindings, GLSL text and SPIR-V
 * words) into one DWORD stream and reads it back. encodeShaderBlob writes a seven-word header, one
 * packed word per input, the text zero-padded to whole words, the SPIR-V words and an end token.
 * shaderBlobSize checks a stream against a caller's word limit and returns its length or 0, and
 * decodeShaderBlob reads fields only after that check passes.
 */
#include "d3d9shaderblob.h"

#include <cstring>

namespace d3d9gl {

namespace {

constexpr DWORD kMagic = 0x534C4756; // "VGLS"
constexpr DWORD kEndToken = 0x0000FFFF;
constexpr size_t kHeaderWords = 7;
constexpr size_t kMaxWords = 64u << 20;

size_t wordsFor(size_t bytes)
{
    // Rounds up to whole words, e.g. 5 bytes gives 2 words.
    return (bytes + 3) / 4;
}

} // namespace

bool isVertexShaderVersion(DWORD version)
{
    return (version & 0xFFFF0000u) == 0xFFFE0000u;
}

bool isPixelShaderVersion(DWORD version)
{
    return (version & 0xFFFF0000u) == 0xFFFF0000u;
}

// Layout: version, magic, total words, flags, input count, text bytes,
// SPIR-V words, inputs (one word each), text, SPIR-V, end token.
std::vector<DWORD> encodeShaderBlob(const ShaderBlob& blob)
{
    // The extra byte keeps a zero after the text, e.g. 4 bytes of text take wordsFor(5) = 2 words,
    // not 1.
    const size_t textWords = wordsFor(blob.glsl.size() + 1);
    const size_t total = kHeaderWords + blob.inputs.size() + textWords + blob.spirv.size() + 1;
    std::vector<DWORD> words;
    words.reserve(total);
    words.push_back(blob.version);
    words.push_back(kMagic);
    words.push_back(static_cast<DWORD>(total));
    words.push_back(blob.writesPointSize ? 1u : 0u);
    words.push_back(static_cast<DWORD>(blob.inputs.size()));
    words.push_back(static_cast<DWORD>(blob.glsl.size()));
    words.push_back(static_cast<DWORD>(blob.spirv.size()));
    for (const ShaderInput& input : blob.inputs) {
        // Usage goes in bits 0-7, usage index in bits 8-15 and location in bits 16-23.
        words.push_back(DWORD(input.usage) | (DWORD(input.usageIndex) << 8) | (DWORD(input.location) << 16));
    }
    const size_t textStart = words.size();
    // Zero-filling makes the terminator and padding bytes zero before the text is copied over the
    // start.
    words.resize(textStart + textWords, 0);
    std::memcpy(words.data() + textStart, blob.glsl.data(), blob.glsl.size());
    words.insert(words.end(), blob.spirv.begin(), blob.spirv.end());
    words.push_back(kEndToken);
    return words;
}

size_t shaderBlobSize(const DWORD* words, size_t maxWords)
{
    // A stream needs at least the header plus the end token before words 1 to 6 can be read.
    if (!words || maxWords < kHeaderWords + 1 || words[1] != kMagic) {
        return 0;
    }
    if (!isVertexShaderVersion(words[0]) && !isPixelShaderVersion(words[0])) {
        return 0;
    }
    const size_t total = words[2];
    if (total > maxWords || total > kMaxWords || total < kHeaderWords + 1) {
        return 0;
    }
    const size_t inputs = words[4];
    const size_t textBytes = words[5];
    const size_t spirvWords = words[6];
    if (inputs > 64 || textBytes > kMaxWords * 4 || spirvWords > kMaxWords) {
        return 0;
    }
    // The parts must add up exactly to total, so every offset decode computes stays below total.
    if (kHeaderWords + inputs + wordsFor(textBytes + 1) + spirvWords + 1 != total) {
        return 0;
    }
    return words[total - 1] == kEndToken ? total : 0;
}

bool decodeShaderBlob(const DWORD* words, size_t maxWords, ShaderBlob& blob)
{
    const size_t total = shaderBlobSize(words, maxWords);
    if (total == 0) {
        return false;
    }
    blob.version = words[0];
    blob.writesPointSize = (words[3] & 1) != 0;
    const size_t inputs = words[4];
    const size_t textBytes = words[5];
    const size_t spirvWords = words[6];
    blob.inputs.clear();
    for (size_t i = 0; i < inputs; ++i) {
        const DWORD w = words[kHeaderWords + i];
        blob.inputs.push_back({BYTE(w & 0xFF), BYTE((w >> 8) & 0xFF), BYTE((w >> 16) & 0xFF)});
    }
    const DWORD* text = words + kHeaderWords + inputs;
    // Copies exactly textBytes, leaving out the terminator and padding.
    blob.glsl.assign(reinterpret_cast<const char*>(text), textBytes);
    const DWORD* spirv = text + wordsFor(textBytes + 1);
    blob.spirv.assign(spirv, spirv + spirvWords);
    return true;
}

} // namespace d3d9gl
