/*
 * Builds, caches and binds shader combinations. getShaderCombo looks a ShaderKey up in a map that
 * owns every combination and builds one on a miss. The constructor merges the fragments' defines,
 * takes or derives a stream format, and compiles vertex and pixel programs at the lowest shader
 * models that succeed. It also records where each fragment's data starts in a vertex.
 * selectShaderCombo binds the result through apply, or binds the "error" combination when the
 * result is invalid. currentBinding, shared by apply, unbindShaderCombo and unregisterShader,
 * records what is bound so that apply can skip redundant device work.
 */
#include "veskrender/shader/ShaderCombo.h"

#include "veskrender/Camera.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/TextureBinding.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/StreamFormat.h"

#include "malvor/Malvor.h"
#include "scene/base/BusyState.h"

#include "Core/Debug.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <strings.h>

bool operator<(const ShaderKey& a, const ShaderKey& b)
{
    // std::less gives a total order even for pointers into unrelated objects, which a raw < on
    // pointers does not promise.
    if (a.streamFormat != b.streamFormat) {
        return std::less<const StreamFormat*>()(a.streamFormat, b.streamFormat);
    }
    if (a.count != b.count) {
        return a.count < b.count;
    }
    // Only the first count ids take part, which matches the copy operator copying only count ids;
    // stale ids past count never split equal keys.
    return std::lexicographical_compare(a.shaderIds, a.shaderIds + a.count, b.shaderIds, b.shaderIds + b.count);
}

namespace {

// Never destroyed at exit: combinations leave the losable-resource list,
// which may be gone by then. destroyShaderRegistries empties it.
std::map<ShaderKey, std::unique_ptr<ShaderCombo>>& comboCache()
{
    static auto* const cache = new std::map<ShaderKey, std::unique_ptr<ShaderCombo>>;
    return *cache;
}

// replaced is set only when the "error" fallback stands in for an invalid combination. Two
// different invalid combinations therefore still count as a binding change.
struct Binding {
    ShaderCombo* combo = nullptr;
    ShaderCombo* replaced = nullptr;
};

Binding currentBinding;

// Ordered from lowest to highest; compile steps forward through these tables by index.
const char* const vertexVersions[] = {"1_1", "2_0"};
const char* const pixelVersions[] = {"1_1", "1_4", "2_0"};

template <size_t N>
int versionIndex(const char* const (&table)[N], const std::string& version)
{
    // Returns -1 for an unknown version, and compile's std::max against 0 then turns that into the
    // lowest entry.
    for (size_t i = 0; i < N; ++i) {
        if (version == table[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "1_1" gives 11, "1_4" 14, "2_0" 20.
std::string versionDigits(const std::string& version)
{
    std::string digits;
    bool inLetters = false;
    for (const char c : version) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isdigit(byte)) {
            digits += c;
            inLetters = false;
        } else if (std::isalpha(byte)) {
            // Each run of letters adds a single '0', however long the run is.
            if (!inLetters) {
                digits += '0';
            }
            inLetters = true;
        } else {
            inLetters = false;
        }
    }
    return digits;
}

void setDefine(DefineTable& defines, const std::string& name, const std::string& value)
{
    defines.set(StringToken(name).id(), StringToken(value).id());
}

} // namespace

void unregisterShader(Shader* shader)
{
    // Registry entries go first, so the lookups made by later combinations can no longer find the
    // shader.
    removeShaderEntries(shader);
    auto& cache = comboCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (!it->second->usesShader(shader)) {
            ++it;
            continue;
        }
        // The combination is unbound if it is bound either directly or as the one the fallback
        // replaced; otherwise currentBinding would keep a pointer to a deleted object.
        if (currentBinding.combo == it->second.get() || currentBinding.replaced == it->second.get()) {
            unbindShaderCombo();
        }
        it = cache.erase(it);
    }
}

ShaderCombo::ShaderCombo(const ShaderKey& key, bool validInitially) : valid(validInitially)
{
    // BusyState is held for the whole of the lookup and compilation.
    const BusyState busy(true);
    for (int i = 0; i < key.count; ++i) {
        const int32_t id = key.shaderIds[i];
        Shader* shader = findShader(id);
        std::string fragmentName = StringToken::textOf(id);
        // A missing shader is replaced by "noop" under the name "unknown:<id>", and the
        // combination becomes invalid. If "noop" is missing too, a null is pushed instead, so that
        // fragments, names and offsets keep one slot per key id.
        if (!shader) {
            shader = findShader(StringToken("noop").id());
            fragmentName = "unknown:" + fragmentName;
            valid = false;
        }
        fragments.push_back(shader);
        names.push_back(fragmentName);
        if (!shader) {
            continue;
        }
        for (const auto& [name, value] : shader->defines) {
            if (name == StringToken("mappable").id() || name == StringToken("group").id()) {
                continue;
            }
            // The first fragment that sets a define wins, and later fragments cannot override it.
            // "mappable" and "group" are never merged.
            if (!defines.find(name, nullptr)) {
                defines.set(name, value);
            }
        }
    }
    cullFaces = !isDefined(defines, "nocull");
    cacheVertices = !isDefined(defines, "nocache");
    // "pixel_normal" forces "vertex_normal". This has to happen before vertexNormal is read and
    // before the declaration is built, so that the stream carries a normal.
    if (isDefined(defines, "pixel_normal")) {
        defines.set(StringToken("vertex_normal").id(), tokTrue.id());
    }
    vertexNormal = isDefined(defines, "vertex_normal");
    streamFormat = key.streamFormat ? key.streamFormat : getStreamFormat(buildVertexDeclaration(key, vertexNormal));

    // compile dereferences every fragment, so it runs only when none of them is null.
    const bool complete = std::find(fragments.begin(), fragments.end(), nullptr) == fragments.end();
    if (!complete) {
        valid = false;
    } else if (!compile(key)) {
        valid = false;
    }

    int offset = 0;
    // The shared position takes 12 bytes (FLOAT3), and position plus normal take 24. A custom
    // format that does not start that way gives offset 0.
    if (streamFormat && startsWithPosition(streamFormat->elements)) {
        offset = startsWithPositionNormal(streamFormat->elements) ? 24 : 12;
    }
    // Each fragment starts after the elements of the fragments before it. For example, after a
    // 24-byte position and normal, a fragment with FLOAT2 and D3DCOLOR starts at 24, and the next
    // fragment starts at 24 + 8 + 4 = 36.
    for (const Shader* shader : fragments) {
        fragmentOffsets.push_back(offset);
        if (!shader) {
            continue;
        }
        for (const StreamElement& element : shader->streamElements) {
            offset += declTypeSize(element.declarationType);
        }
    }
    for (size_t j = 0; j < fragments.size(); ++j) {
        const int index = static_cast<int>(j);
        // This is true if any fragment has per-draw bindings in either program. apply then flushes
        // and uploads on every call.
        hasDrawParameters =
            hasDrawParameters || vertexShader.hasDrawBindings(index) || pixelShader.hasDrawBindings(index);
    }
    Core::debugPrintf("new ShaderCombo %s\n", name().c_str());
}

bool ShaderCombo::compile(const ShaderKey& key)
{
    // The starting point is the highest minimum version any fragment asks for under the merged
    // defines.
    int vertex = 0;
    int pixel = 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const int index = static_cast<int>(i);
        vertex = std::max(vertex, versionIndex(vertexVersions, fragments[i]->vertexVersion(defines, &key, index)));
        pixel = std::max(pixel, versionIndex(pixelVersions, fragments[i]->pixelVersion(defines, &key, index)));
    }
    for (;;) {
        const std::string vertexVersion = vertexVersions[vertex];
        const std::string pixelVersion = pixelVersions[pixel];
        // The versions are exposed as defines such as "vs_2_0" = "true" and "vs" = "20", so that
        // the sources can test them.
        setDefine(defines, "vs_" + vertexVersion, "true");
        setDefine(defines, "ps_" + pixelVersion, "true");
        setDefine(defines, "vs", versionDigits(vertexVersion));
        setDefine(defines, "ps", versionDigits(pixelVersion));
        const bool vertexCompiled = vertexShader.compile(vertexVersion, fragments, defines, key, streamFormat);
        const bool pixelCompiled = pixelShader.compile(pixelVersion, fragments, defines, key, streamFormat);
        if (vertexCompiled && pixelCompiled) {
            return true;
        }
        // Only the flag defines are removed. "vs" and "ps" are overwritten on the next pass.
        defines.remove(StringToken("vs_" + vertexVersion).id());
        defines.remove(StringToken("ps_" + pixelVersion).id());
        // A pixel failure raises only the pixel model and retries. The vertex model rises only
        // when the pixel program compiled.
        if (!pixelCompiled) {
            if (++pixel >= static_cast<int>(std::size(pixelVersions))) {
                reportShaderError(pixelShader, "pshader");
                return false;
            }
            continue;
        }
        if (++vertex >= static_cast<int>(std::size(vertexVersions))) {
            reportShaderError(vertexShader, "vshader");
            return false;
        }
    }
}

void ShaderCombo::reportShaderError(const HighLevelShader& program, const char* section) const
{
    const std::string comboName = name();
    // Without an interpreter factory, the messages go to the debug output. Otherwise they are
    // printed inside a "vshader" or "pshader" section of a temporary interpreter, which is deleted
    // on return.
    if (!renderSystem.interpreterFactory) {
        Core::debugPrintf("<%s>\t%s\n%s\n", section, comboName.c_str(), program.messages.c_str());
        return;
    }
    std::unique_ptr<Malvor> interpreter(renderSystem.interpreterFactory());
    interpreter->messageOutput->pushSection(StringToken(section));
    interpreter->print("%s", comboName.c_str());
    interpreter->print("%s", program.messages.c_str());
    interpreter->messageOutput->popSection();
}

std::string ShaderCombo::name() const
{
    std::string text = valid ? "[" : "ERROR: [";
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? " " : ", ") + names[i];
    }
    return text + " ]";
}

bool ShaderCombo::usesShader(const Shader* shader) const
{
    return std::find(fragments.begin(), fragments.end(), shader) != fragments.end();
}

void ShaderCombo::apply(const ShaderInputList& inputs, ShaderCombo* replacedCombo)
{
    // The binding has changed when either the combination or the one it stands in for differs from
    // what is bound.
    const bool changed = currentBinding.combo != this || currentBinding.replaced != replacedCombo;
    const bool transformsDirty = worldStack.changed || viewStack.changed || projectionStack.changed;
    TextureList vertexTextures;
    TextureList pixelTextures;
    // A fragment beyond the list's count, or one with a null entry, uses defaultShaderInput.
    const auto inputOf = [&](size_t i) -> const ShaderInput& {
        return static_cast<int>(i) < inputs.count && inputs.inputs[i] ? *inputs.inputs[i] : defaultShaderInput;
    };
    // Textures are gathered on every call, because they come from the per-draw inputs rather than
    // from the combination.
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (!fragments[i]) {
            continue;
        }
        vertexShader.collectTextures(*fragments[i], static_cast<int>(i), inputOf(i), vertexTextures);
        pixelShader.collectTextures(*fragments[i], static_cast<int>(i), inputOf(i), pixelTextures);
    }
    const bool texturesChanged = texturesDiffer(pixelTextures, vertexTextures);
    if (changed || transformsDirty || texturesChanged || hasDrawParameters) {
        // drawPrimFlush runs once, before any of the state below changes. It is skipped entirely
        // when nothing changed and there are no per-draw parameters.
        drawPrimFlush(true);
        if (changed) {
            if (renderSystem.device) {
                renderSystem.device->SetVertexShader(vertexShader.shader);
                renderSystem.device->SetPixelShader(pixelShader.shader);
            }
            if (streamFormat) {
                streamFormat->apply();
            }
            // The binding is recorded only after the device calls, so the next apply with the same
            // pair skips them.
            currentBinding = {this, replacedCombo};
        }
        if (transformsDirty) {
            computeDerivedMatrices();
            // The flags are cleared only after the derived matrices are computed, so each
            // transform change is uploaded once.
            worldStack.changed = viewStack.changed = projectionStack.changed = false;
        }
        if (changed || transformsDirty) {
            vertexShader.uploadGlobalConstants();
            pixelShader.uploadGlobalConstants();
        }
        if (hasDrawParameters) {
            for (size_t j = 0; j < fragments.size(); ++j) {
                vertexShader.uploadDrawConstants(static_cast<int>(j), inputOf(j));
                pixelShader.uploadDrawConstants(static_cast<int>(j), inputOf(j));
            }
        }
    }
    // This runs after the flush, which texturesChanged also forces.
    if (texturesChanged) {
        bindTextures(pixelTextures, vertexTextures);
    }
}

ShaderCombo* getShaderCombo(const ShaderKey& key, bool validInitially)
{
    auto& cache = comboCache();
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second.get();
    }
    // Combinations that fail to build are cached too, so a broken key is not rebuilt on every
    // draw.
    auto combo = std::make_unique<ShaderCombo>(key, validInitially);
    ShaderCombo* const result = combo.get();
    cache.emplace(key, std::move(combo));
    return result;
}

ShaderCombo* selectShaderCombo(const ShaderKey& key, const ShaderInputList& inputs)
{
    ShaderCombo* const combo = getShaderCombo(key, true);
    if (combo->isValid()) {
        combo->apply(inputs, nullptr);
        return combo;
    }
    // The fallback is keyed by the id "error" alone and is built with valid false. Its name
    // therefore starts with "ERROR: ".
    ShaderKey errorKey;
    errorKey.add(StringToken("error").id());
    ShaderCombo* const fallback = getShaderCombo(errorKey, false);
    // The invalid combination is passed as the replaced one, so that switching between two invalid
    // combinations still rebinds.
    fallback->apply(emptyShaderInputList, combo);
    return fallback;
}

void unbindShaderCombo()
{
    if (!currentBinding.combo) {
        return;
    }
    if (renderSystem.device) {
        renderSystem.device->SetVertexShader(nullptr);
        renderSystem.device->SetPixelShader(nullptr);
    }
    // Once cleared, the next apply always sees a change and rebinds fully.
    currentBinding = {};
}

std::vector<ShaderCombo*> listShaderCombos()
{
    std::vector<std::pair<std::string, ShaderCombo*>> named;
    for (const auto& entry : comboCache()) {
        // Each name is built once, not inside every comparison. The stable sort keeps equal names
        // in key order.
        named.emplace_back(entry.second->name(), entry.second.get());
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
    std::vector<ShaderCombo*> combos;
    for (const auto& entry : named) {
        combos.push_back(entry.second);
    }
    return combos;
}

void initShaderSystem() {}

void destroyShaderRegistries()
{
    // The order matters. Unbinding clears currentBinding before the combinations are deleted.
    // Combinations go before stream formats because they hold pointers to those formats. Then the
    // cached device stream state is forgotten so that later binds are reissued.
    unbindShaderCombo();
    comboCache().clear();
    destroyStreamFormats();
    forgetBoundStreams();
}
