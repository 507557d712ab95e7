/*
 * Provides the default behaviour of Shader: define-dependent conditions and versions, a
 * pass-through vertex program and an empty pixel program, and text dumps evaluated with no
 * defines. It also fills an interleaved vertex buffer entry by entry from vertexLayout, using garb
 * channels tessellated through a TessCache where they exist and constants otherwise. Enum names
 * are looked up in zero-terminated token arrays.
 */
#include "veskrender/shader/Shader.h"

#include "malvor/ExpressionCondition.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/mesh/TessCache.h"

#include "Core/Debug.h"

#include <algorithm>
#include <cstring>

bool ShaderCondition::holds(const DefineTable& defines) const
{
    // An invalid condition never holds. A valid one with empty text always holds; otherwise the
    // parsed condition must exist and accept the defines.
    if (!valid) {
        return false;
    }
    return text.empty() || (condition && condition->accepts(defines));
}

std::string ShaderVersion::evaluate(const DefineTable& defines) const
{
    return condition.holds(defines) ? version : std::string();
}

Shader::Shader(int32_t nameId) : name(nameId) {}

Shader::~Shader() = default;

std::string Shader::vertexSource(const DefineTable&, const ShaderKey*, int) const
{
    // Without stream elements there is no INPUT to copy, so main takes no parameters.
    if (streamElements.empty()) {
        return "void main()\n{\n}\n";
    }
    return "void main(INPUT input, out OUTPUT output)\n{\n\toutput = input;\n}\n";
}

std::string Shader::pixelSource(const DefineTable&, const ShaderKey*, int) const
{
    return "void main(OUTPUT output)\n{\n}\n";
}

std::string Shader::vertexVersion(const DefineTable&, const ShaderKey*, int) const
{
    return {};
}

std::string Shader::pixelVersion(const DefineTable&, const ShaderKey*, int) const
{
    return {};
}

namespace {

void writeFloats(unsigned char* at, const float* values, int count)
{
    std::memcpy(at, values, sizeof(float) * static_cast<size_t>(count));
}

void writeDefaults(const VertexLayoutEntry& entry, int n, unsigned char* destination, int stride)
{
    static const float ones[3] = {1.0f, 1.0f, 1.0f};
    static const float zeros[8] = {};
    // kind is the entry's float count, except 8, which is a tangent frame of eight floats set to
    // zero. Other kinds write that many ones.
    const bool tangentFrame = entry.kind == 8;
    const float* const values = tangentFrame ? zeros : ones;
    const int count = tangentFrame ? 8 : entry.kind;
    for (int i = 0; i < n; ++i) {
        writeFloats(destination + entry.offset + i * stride, values, count);
    }
}

void writeChannel(const VertexLayoutEntry& entry, FaceChunk& face, TessCache& cache, GarbChannel& channel, int n,
                  unsigned char* destination, int stride)
{
    // Tangent-frame entries go through cache.tangents and others through cache.mappedValues before
    // channel.tessellatedValues is read.
    if (entry.kind == 8) {
        cache.tangents(face, channel);
    } else {
        cache.mappedValues(face, channel);
    }
    const auto& values = channel.tessellatedValues;
    const int available = std::min(n, static_cast<int>(values.size()));
    for (int i = 0; i < available; ++i) {
        unsigned char* const at = destination + entry.offset + i * stride;
        const float xyz[3] = {values[i].x, values[i].y, values[i].z};
        if (entry.kind != 8) {
            writeFloats(at, xyz, entry.kind);
            continue;
        }
        // A frame holds x and y of the value, then tangent xyz and binormal xyz. Without a local
        // tangent for this vertex, the last six stay zero.
        float frame[8] = {xyz[0], xyz[1]};
        if (i < static_cast<int>(channel.localTangents.size())) {
            const auto& [tangent, binormal] = channel.localTangents[i];
            const float rest[6] = {tangent.x, tangent.y, tangent.z, binormal.x, binormal.y, binormal.z};
            std::copy(std::begin(rest), std::end(rest), frame + 2);
        }
        writeFloats(at, frame, 8);
    }
    // Vertices past the tessellated values get defaults; for example, n = 4 with 3 values writes
    // defaults only into vertex 3.
    if (available < n) {
        VertexLayoutEntry rest = entry;
        writeDefaults(rest, n - available, destination + available * stride, stride);
    }
}

} // namespace

int Shader::writeVertices(FaceChunk* face, GarbChunk* garb, TessCache* cache, const ShaderInput&, int n,
                          unsigned char* destination, const unsigned char*, int stride)
{
    for (const VertexLayoutEntry& entry : vertexLayout) {
        // A missing garb, channel, face or cache makes this entry fall back to the defaults.
        GarbChannel* const channel = garb ? garb->findChannel(StringToken::fromId(entry.name)) : nullptr;
        if (channel && face && cache) {
            writeChannel(entry, *face, *cache, *channel, n, destination, stride);
        } else {
            writeDefaults(entry, n, destination, stride);
        }
    }
    return 0;
}

std::string Shader::vertexText() const
{
    const DefineTable none;
    // Evaluated with no defines, no key and index -1, giving "vs ", the version, a blank line,
    // then the source.
    return "vs " + vertexVersion(none, nullptr, -1) + "\n\n" + vertexSource(none, nullptr, -1);
}

std::string Shader::pixelText() const
{
    const DefineTable none;
    return "ps " + pixelVersion(none, nullptr, -1) + "\n\n" + pixelSource(none, nullptr, -1);
}

std::string Shader::fragmentText() const
{
    return {};
}

bool Shader::noInterpolatorEnabled(const DefineTable& defines) const
{
    // Also true when there are no interpolators.
    return std::none_of(interpolators.begin(), interpolators.end(),
                        [&](const ShaderInterpolator& i) { return i.enable.holds(defines); });
}

int parseEnumName(const std::string& text, const int32_t* names, int defaultIndex, bool warn)
{
    // Empty text gives the default silently. Unknown text also gives the default, with a warning
    // only when warn is set.
    if (text.empty()) {
        return defaultIndex;
    }
    // names ends at its first 0 entry, and the result is the position of the token whose text
    // matches.
    for (int i = 0; names[i] != 0; ++i) {
        if (StringToken::textOf(names[i]) == text) {
            return i;
        }
    }
    if (warn) {
        Core::debugPrintf("Warning: unknown enum value '%s'\n", text.c_str());
    }
    return defaultIndex;
}
