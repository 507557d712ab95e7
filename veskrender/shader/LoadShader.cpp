/*
 * Loads shader description files into LoadShader objects. A tokeniser splits each file into the
 * script part (from "interface" on), the vertex and pixel sections headed by "vs" or "ps" version
 * lists, and fragments headed by "vs (" or "ps (". The interpreter then compiles the script part,
 * and ShaderFileReader turns its variables into the name, defines, parameters, textures, vertex
 * inputs, interpolators and vertex layout, in that order. Any interpreter error leaves the
 * shader's name at 0, which callers treat as a failed load. A static list holds the loaded
 * shaders, and the file statuses recorded while reading let changed files be reloaded.
 */
#include "veskrender/shader/LoadShader.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/ShaderTables.h"
#include "veskrender/shader/StreamFormat.h"

#include "malvor/BibleScholar.h"
#include "malvor/ExpressionCondition.h"
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "malvor/Variable.h"
#include "scene/lum/LumParameter.h"

#include "Core/Debug.h"
#include "Core/Printf.h"
#include "oss_factory.h"
#include "oss_finder.h"

#include <d3d9types.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <sys/stat.h>

// Leaves status untouched and returns false when stat fails. The time is in nanoseconds: 3 s and 5
// ns give 3000000005.
bool readSourceFileStatus(const std::string& path, ShaderSourceFile& status)
{
    struct stat info {};
    if (::stat(ossNativePath(path.c_str()), &info) != 0) {
        return false;
    }
    status.path = path;
    status.size = static_cast<int64_t>(info.st_size);
    status.modificationTime = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

namespace {

// The shader file's tokeniser: only "//" starts a comment, so HLSL
// preprocessor lines pass; every opened file is listed with its status.
class MyScholar : public BibleScholar {
public:
    // The top file is noted first, so it heads files; included files follow through noteInclude.
    MyScholar(Malvor& owner, const std::string& fileName) : BibleScholar(owner, fileName, "", "")
    {
        noteFile(fileName);
    }

    bool isComment(std::string_view pending) const override { return pending.starts_with("//"); }

    void noteInclude(const std::string& fullPath, std::string&) override { noteFile(fullPath); }

    // The files in the order they were opened. A file whose stat fails is left out, so
    // reloadIfChanged never checks it.
    std::vector<ShaderSourceFile> files;

private:
    void noteFile(const std::string& path)
    {
        ShaderSourceFile status;
        if (readSourceFileStatus(path, status)) {
            files.push_back(status);
        }
    }
};

// Keeps the text of the last message, formatted into a growing string.
class MyMessageOutput : public MalvorMessageOutput {
public:
    // A va_list is used up by one vsnprintf, so the length is measured on one copy and the text
    // formatted from another. The original arguments stay untouched for the base class. One extra
    // byte holds the terminator, then resize drops it. A negative length keeps the previous
    // message.
    void output(const char* format, va_list arguments, bool verbose, bool withSection) override
    {
        va_list measuring;
        va_copy(measuring, arguments);
        const int length = Core::vsnprintf(nullptr, 0, format, measuring);
        va_end(measuring);
        if (length >= 0) {
            lastMessage.assign(static_cast<size_t>(length) + 1, '\0');
            va_list formatting;
            va_copy(formatting, arguments);
            Core::vsnprintf(lastMessage.data(), lastMessage.size(), format, formatting);
            va_end(formatting);
            lastMessage.resize(static_cast<size_t>(length));
        }
        MalvorMessageOutput::output(format, arguments, verbose, withSection);
    }

    std::string lastMessage;
};

// Strips trailing line breaks and, when leading, the leading ones too, then ends non-empty text
// with exactly one '\n'. With leading, "\n\nabc\n\n" gives "abc\n", and text of only line breaks
// becomes empty.
void trimLineBreaks(std::string& text, bool leading)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (leading) {
        const size_t first = text.find_first_not_of('\n');
        text.erase(0, first == std::string::npos ? text.size() : first);
    }
    if (!text.empty()) {
        text += '\n';
    }
}

// Null when the variable is unset or is not a list.
const ListVariable* listVariable(const Malvor& interpreter, const std::string& name)
{
    return dynamic_cast<const ListVariable*>(interpreter.variables.get(StringToken(name)));
}

// A list from a list variable or from a text in the list syntax.
std::unique_ptr<ListVariable> convertedList(const Malvor& interpreter, const char* name)
{
    // Null when the variable is unset or cannot be converted. A list is cloned, so the caller owns
    // the result; any other value is assigned into a new string list.
    const Variable* const value = interpreter.variables.get(StringToken(name));
    if (!value) {
        return nullptr;
    }
    if (const auto* const list = dynamic_cast<const ListVariable*>(value)) {
        return std::unique_ptr<ListVariable>(static_cast<ListVariable*>(list->clone().release()));
    }
    auto list = std::make_unique<stringListVariable>();
    if (!list->assign(value)) {
        return nullptr;
    }
    return list;
}

// A label id of 0 marks an element without a label.
const Variable* firstUnlabelled(const ListVariable& list)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->label.id() == 0) {
            return list.at(i);
        }
    }
    return nullptr;
}

// Gives the fallback when there is no list, no unlabelled element, or that element does not
// convert to an int. For the list (3, usage: color) it gives 3.
int unlabelledInt(const ListVariable* list, int fallback)
{
    const Variable* const value = list ? firstUnlabelled(*list) : nullptr;
    intVariable number(fallback);
    if (value && !number.assign(value)) {
        return fallback;
    }
    return number.value;
}

// Empty when there is no list or the label is missing.
std::string optionText(const ListVariable* list, const char* label)
{
    return list ? list->getString(StringToken(label), "") : std::string();
}

// A labelled element "a: b" sets define a to b. An unlabelled element "x" sets define x to the
// true token.
void fillDefineTable(const ListVariable& list, DefineTable& table)
{
    for (int i = 0; i < list.size(); ++i) {
        const Variable* const element = list.at(i);
        const std::string text = element->toString();
        if (element->label.id() != 0) {
            table.set(element->label.id(), StringToken(text).id());
        } else {
            table.set(StringToken(text).id(), tokTrue.id());
        }
    }
}

// Relies on D3DDECLTYPE_FLOAT1 to FLOAT4 being consecutive: size 3 gives FLOAT1 + 2, which is
// FLOAT3. Callers keep the size between 0 and 4.
int declarationTypeForSize(int size)
{
    return size == 0 ? D3DDECLTYPE_UNUSED : D3DDECLTYPE_FLOAT1 + (size - 1);
}

// Keeps the first of the entries with the same version and condition text,
// in one pass: a file may list very many.
void removeDuplicateVersions(std::vector<ShaderVersion>& versions)
{
    // The first entry with a key inserts it and is kept; later entries find the key present and
    // are removed. The '\0' separator keeps version "a" with condition "bc" distinct from "ab"
    // with "c".
    std::unordered_set<std::string> seen;
    seen.reserve(versions.size());
    const auto repeated = [&seen](const ShaderVersion& v) {
        std::string key = v.version;
        key += '\0';
        key += v.condition.text;
        return !seen.insert(std::move(key)).second;
    };
    versions.erase(std::remove_if(versions.begin(), versions.end(), repeated), versions.end());
}

} // namespace

// Reads one file into a LoadShader: sections, version lists, fragments and
// the variables the script part's interface sets.
class ShaderFileReader {
public:
    // The reader keeps references only. readRegions must run before readScript, because it fills
    // m_scriptText.
    ShaderFileReader(LoadShader& shader, Malvor& interpreter, MyScholar& scholar)
        : m_shader(shader), m_interpreter(interpreter), m_scholar(scholar)
    {
    }

    void readRegions();
    void readScript();

private:
    enum class Mode { Script, Vertex, Pixel, Fragment };

    bool readHeader(const std::string& word);
    bool parseVersionList(std::vector<ShaderVersion>& target, const std::vector<std::string>& allowed,
                          const std::string& preset);
    ShaderCondition makeCondition(const std::string& text);
    std::string& modeText();

    void readName();
    void readParameters();
    void readParameter(const Variable& element);
    void readTextures();
    void readVertexInputs();
    void readInterpolators();
    void buildVertexLayout();

    LoadShader& m_shader;
    Malvor& m_interpreter;
    MyScholar& m_scholar;
    // Chooses which text receives the tokens readRegions reads; it starts in the script part.
    Mode m_mode = Mode::Script;
    std::string m_scriptText;
};

// Empty text returns at once, so valid and condition keep their defaults. Otherwise the expression
// is parsed against the interpreter, and the condition is kept even when parsing fails, so the
// caller can report it.
ShaderCondition ShaderFileReader::makeCondition(const std::string& text)
{
    ShaderCondition condition;
    condition.text = text;
    if (text.empty()) {
        return condition;
    }
    auto parsed = std::make_shared<ExpressionCondition>(m_interpreter);
    condition.valid = parsed->parse(text, &m_interpreter);
    condition.condition = std::move(parsed);
    return condition;
}

// In fragment mode the text goes to the last fragment, which readHeader has just appended.
std::string& ShaderFileReader::modeText()
{
    switch (m_mode) {
    case Mode::Vertex:
        return m_shader.vertexSectionText;
    case Mode::Pixel:
        return m_shader.pixelSectionText;
    case Mode::Fragment:
        return m_shader.fragments.back().text;
    default:
        return m_scriptText;
    }
}

// Each token is appended with the whitespace before it, so the sections keep their original
// layout. "interface" switches to the script part and is itself kept in the script text. "vs" and
// "ps" count as headers only when the whitespace before them ends a line, so such a word inside a
// line stays text. The header's own tokens are consumed by readHeader and land in no text. A
// header error stops all reading.
void ShaderFileReader::readRegions()
{
    std::string whitespace;
    for (std::string token = m_scholar.next(&whitespace); !token.empty(); token = m_scholar.next(&whitespace)) {
        if (token == "interface") {
            m_mode = Mode::Script;
        }
        const bool lineStart = !whitespace.empty() && whitespace.back() == '\n';
        if (lineStart && (token == "vs" || token == "ps")) {
            if (!readHeader(token)) {
                return;
            }
            continue;
        }
        modeText() += whitespace + token;
    }
}

bool ShaderFileReader::readHeader(const std::string& word)
{
    // "vs (" or "ps (" starts a fragment. The header word is the first version, and only stage
    // words are allowed as versions.
    if (m_scholar.peek() == "(") {
        m_shader.fragments.emplace_back();
        m_mode = Mode::Fragment;
        return parseVersionList(m_shader.fragments.back().versions, {"vs", "ps"}, word);
    }
    const bool vertex = word == "vs";
    std::vector<ShaderVersion>& versions = vertex ? m_shader.vertexVersions : m_shader.pixelVersions;
    const std::vector<std::string> allowed =
        vertex ? std::vector<std::string>{"1_1", "2_0"} : std::vector<std::string>{"1_1", "1_4", "2_0"};
    // A repeated section header adds to the same version list, and duplicates are then dropped.
    if (!parseVersionList(versions, allowed, "")) {
        return false;
    }
    removeDuplicateVersions(versions);
    std::string& text = vertex ? m_shader.vertexSectionText : m_shader.pixelSectionText;
    // Cuts the section's trailing blank lines to one line break, so text under a repeated header
    // follows the earlier text on the next line.
    trimLineBreaks(text, false);
    m_mode = vertex ? Mode::Vertex : Mode::Pixel;
    return true;
}

// Reads version [ "(" condition ")" ] { "," version [ ... ] }. For "1_1 (a), 2_0" it adds {1_1,
// "a"} and {2_0, no condition}.
bool ShaderFileReader::parseVersionList(std::vector<ShaderVersion>& target, const std::vector<std::string>& allowed,
                                        const std::string& preset)
{
    // A fragment passes its header word as the preset, because readRegions already consumed that
    // word as a token.
    std::string version = preset.empty() ? m_scholar.next() : preset;
    for (;;) {
        if (std::find(allowed.begin(), allowed.end(), version) == allowed.end()) {
            m_interpreter.error("unknown shader version '%s'", version.c_str());
            return false;
        }
        std::string condition;
        if (m_scholar.peek() == "(") {
            m_scholar.next();
            // The depth counts nested parentheses, so in "(a && (b))" only the last ")" ends the
            // condition. The inner ones are kept in its text.
            int depth = 0;
            for (;;) {
                std::string whitespace;
                const std::string token = m_scholar.next(&whitespace);
                if (token.empty()) {
                    // A message is only raised when none is flagged yet, so an earlier error is
                    // not hidden.
                    if (!m_interpreter.errorFlag) {
                        m_interpreter.error("unexpected end of file in shader conditional");
                    }
                    return false;
                }
                if (token == ")" && depth == 0) {
                    break;
                }
                depth += token == "(" ? 1 : token == ")" ? -1 : 0;
                condition += whitespace + token;
            }
        }
        ShaderVersion entry{makeCondition(condition), version};
        const bool valid = entry.condition.valid;
        // An invalid entry is still stored before the error is raised.
        target.push_back(std::move(entry));
        if (!valid) {
            m_interpreter.error("invalid expression '%s'", condition.c_str());
            return false;
        }
        if (m_scholar.peek() != ",") {
            return true;
        }
        m_scholar.next();
        version = m_scholar.next();
    }
}

void ShaderFileReader::readScript()
{
    // Does nothing more if compiling fails or flags an error. Everything after this reads the
    // interpreter's variables.
    std::unique_ptr<StatementList> program = m_interpreter.compile("", m_scriptText, m_shader.fileName);
    if (!program || m_interpreter.errorFlag) {
        return;
    }
    readName();
    // A missing name has already raised an error through readName, so the constructor will mark
    // the load as failed.
    if (m_shader.name == 0) {
        return;
    }
    if (auto defines = convertedList(m_interpreter, "defines")) {
        fillDefineTable(*defines, m_shader.defines);
    }
    const VariableMap& variables = m_interpreter.variables;
    m_shader.baseColor = variables.getFloat(StringToken("base_color"), m_shader.baseColor);
    m_shader.baseAlpha =
        variables.getFloat(StringToken("base_alpha"), m_shader.baseColor >= 0.0f ? 1.0f : m_shader.baseAlpha);
    readParameters();
    readTextures();
    readVertexInputs();
    readInterpolators();
    // Must come last: it reads the stream elements and vertex inputs that readVertexInputs fills.
    buildVertexLayout();
}

void ShaderFileReader::readName()
{
    const std::string name = m_interpreter.variables.getString(StringToken("name"), "");
    m_shader.name = StringToken(name).id();
    // Any name whose token id is 0 counts as missing.
    if (m_shader.name == 0) {
        m_interpreter.error("no shader name");
    }
}

void ShaderFileReader::readParameters()
{
    const auto list = convertedList(m_interpreter, "params");
    for (int i = 0; list && i < list->size(); ++i) {
        readParameter(*list->at(i));
    }
}

// The element's text is the parameter name and its label the description. A list variable with the
// same name, if any, holds the options.
void ShaderFileReader::readParameter(const Variable& element)
{
    const std::string name = element.toString();
    const std::string description = StringToken::textOf(element.label.id());
    ShaderParameter parameter;
    // A name that is not a source name gives kind 0, which is handled below as a parameter with
    // its own descriptor.
    parameter.sourceKind = parseEnumName(name, shaderSourceNames(), 0, false);
    const ListVariable* const options = listVariable(m_interpreter, name);
    const std::string stageTexts[2] = {optionText(options, "vs"), optionText(options, "ps")};
    // With no vs or ps option, the parameter uses a float register in the vertex program only.
    parameter.vertexUse.registerType = 1;
    parameter.pixelUse.registerType = 0;
    if (!stageTexts[0].empty() || !stageTexts[1].empty()) {
        const int declared = parseEnumName(optionText(options, "type"), registerTypeNames(), 1, true);
        ShaderStageUse* const uses[2] = {&parameter.vertexUse, &parameter.pixelUse};
        // For each stage, an empty option means no register. A boolean word gives the declared
        // type or none. A register type name gives that type. Any other text gives the declared
        // type under that text as a condition. For example, vs: true and ps: some expression give
        // both stages the declared type, but the pixel stage only where the expression holds.
        for (int stage = 0; stage < 2; ++stage) {
            const std::string& text = stageTexts[stage];
            bool flag = false;
            const int named = parseEnumName(text, registerTypeNames(), -1, false);
            if (text.empty()) {
                uses[stage]->registerType = 0;
            } else if (parseBooleanWord(text, flag)) {
                uses[stage]->registerType = flag ? declared : 0;
            } else if (named >= 0) {
                uses[stage]->registerType = named;
            } else {
                uses[stage]->registerType = declared;
                uses[stage]->condition = makeCondition(text);
            }
        }
    }
    // The source defaults to 1 for a mappable parameter (the default) and 2 otherwise. Without
    // options, the source is 1 and the descriptor is a bool.
    if (parameter.sourceKind == 0) {
        const StringToken nameToken(name);
        std::unique_ptr<LumParameter> descriptor;
        if (options) {
            const int fallback = options->getBool(StringToken("mappable"), true) ? 1 : 2;
            parameter.sourceKind = parseEnumName(optionText(options, "source"), shaderSourceNames(), fallback, true);
            descriptor = options->makeLumParameter(nameToken, description);
        } else {
            parameter.sourceKind = 1;
            descriptor = std::make_unique<BoolLumParameter>(nameToken, StringToken(), description);
        }
        // The shader owns the descriptor through ownedParameters; the parameter keeps a raw
        // pointer, which stays null when makeLumParameter gives none.
        parameter.parameter = descriptor.get();
        if (descriptor) {
            m_shader.ownedParameters.push_back(std::move(descriptor));
        }
    }
    m_shader.parameters.push_back(std::move(parameter));
}

void ShaderFileReader::readTextures()
{
    const auto list = convertedList(m_interpreter, "textures");
    for (int i = 0; list && i < list->size(); ++i) {
        const std::string name = list->at(i)->toString();
        const ListVariable* const options = listVariable(m_interpreter, name);
        ShaderTexture texture;
        texture.name = StringToken(name).id();
        std::string vs = optionText(options, "vs");
        std::string ps = optionText(options, "ps");
        // With no options, a texture is used in the pixel program only. With only a vs option it
        // is used in the vertex program only.
        texture.vertexUse.use = !vs.empty();
        texture.pixelUse.use = !ps.empty() || vs.empty();
        if (options) {
            texture.type = parseEnumName(optionText(options, "type"), textureTypeNames(), 0, true);
            texture.mappable = options->getBool(StringToken("mappable"), true);
            bool flag = false;
            // A boolean word sets the use directly and is cleared, so makeCondition adds no
            // condition. Any other text stays and becomes the stage's condition.
            if (parseBooleanWord(vs, flag)) {
                texture.vertexUse.use = flag;
                vs.clear();
            }
            if (parseBooleanWord(ps, flag)) {
                texture.pixelUse.use = flag;
                ps.clear();
            }
            texture.vertexUse.condition = makeCondition(vs);
            texture.pixelUse.condition = makeCondition(ps);
        }
        // The list "<name>_requirements" adds defines the texture requires.
        if (const ListVariable* const requirements = listVariable(m_interpreter, name + "_requirements")) {
            fillDefineTable(*requirements, texture.requirements);
        }
        m_shader.textures.push_back(std::move(texture));
    }
}

void ShaderFileReader::readVertexInputs()
{
    const auto list = convertedList(m_interpreter, "vertex");
    // The loop ends as soon as an error is flagged.
    for (int i = 0; list && i < list->size() && !m_interpreter.errorFlag; ++i) {
        const std::string name = list->at(i)->toString();
        const ListVariable* const options = listVariable(m_interpreter, name);
        VertexInput input;
        input.name = StringToken(name).id();
        input.size = unlabelledInt(options, 1);
        if (options) {
            input.texture = options->getInt(StringToken("texture"), 0);
            input.tangent = options->getBool(StringToken("tangent"), false);
            input.min = options->getFloat(StringToken("min"), 0.0f);
            input.max = options->getFloat(StringToken("max"), 1.0f);
        }
        // An input with a bad size is not added, and the error stops reading further inputs.
        if (input.size < 0 || input.size > 4) {
            m_interpreter.error("vertex input '%s' has %d floats; 0 to 4 are allowed", name.c_str(), input.size);
            return;
        }
        const int usage = optionText(options, "usage") == "color" ? D3DDECLUSAGE_COLOR : D3DDECLUSAGE_TEXCOORD;
        m_shader.vertexInputs.push_back(input);
        m_shader.streamElements.push_back({input.name, declarationTypeForSize(input.size), usage});
        // The tangent and binormal elements follow their input directly, which buildVertexLayout
        // checks by position.
        if (input.tangent) {
            m_shader.streamElements.push_back(
                {StringToken(name + "_tangent").id(), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD});
            m_shader.streamElements.push_back(
                {StringToken(name + "_binormal").id(), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD});
        }
    }
}

void ShaderFileReader::readInterpolators()
{
    const auto list = convertedList(m_interpreter, "interpolators");
    for (int i = 0; list && i < list->size(); ++i) {
        const std::string name = list->at(i)->toString();
        const ListVariable* const options = listVariable(m_interpreter, name);
        ShaderInterpolator interpolator;
        interpolator.name = StringToken(name).id();
        // A color interpolator has size 0. Any other interpolator takes its first unlabelled
        // number, 0 by default.
        interpolator.size = optionText(options, "usage") == "color" ? 0 : unlabelledInt(options, 0);
        interpolator.enable = makeCondition(optionText(options, "enable"));
        m_shader.interpolators.push_back(std::move(interpolator));
    }
}

void ShaderFileReader::buildVertexLayout()
{
    const std::vector<StreamElement>& elements = m_shader.streamElements;
    // Every element advances the offset, including the ones left out of the layout, so each entry
    // keeps its true position in the vertex.
    int offset = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const StreamElement& element = elements[i];
        const int elementOffset = offset;
        offset += declTypeSize(element.declarationType);
        // FLOAT1 to FLOAT3 give kinds 1 to 3. FLOAT4 and UNUSED fall outside that range and are
        // skipped.
        const int kind = element.declarationType - D3DDECLTYPE_FLOAT1 + 1;
        if (kind < 1 || kind > 3) {
            continue;
        }
        const auto input = std::find_if(m_shader.vertexInputs.begin(), m_shader.vertexInputs.end(),
                                        [&](const VertexInput& v) { return v.name == element.name; });
        // Only elements that match a vertex input of the same size get an entry, so the tangent
        // and binormal elements never get one of their own.
        if (input == m_shader.vertexInputs.end() || input->size != kind) {
            continue;
        }
        if (!input->tangent) {
            m_shader.vertexLayout.push_back({element.name, kind, elementOffset});
            continue;
        }
        const std::string& base = StringToken::textOf(element.name);
        const auto isFrame = [&](size_t at, const std::string& suffix) {
            return at < elements.size() && elements[at].name == StringToken(base + suffix).id() &&
                   elements[at].declarationType == D3DDECLTYPE_FLOAT3;
        };
        // A two-float input followed by its tangent and binormal becomes one kind-8 entry, and the
        // loop steps past the frame. For the inputs uv (2 floats, tangent) then color (3 floats),
        // uv gets offset 0 and color gets size(FLOAT2) + 3 × size(FLOAT3).
        if (kind == 2 && isFrame(i + 1, "_tangent") && isFrame(i + 2, "_binormal")) {
            m_shader.vertexLayout.push_back({element.name, 8, elementOffset});
            offset += 2 * declTypeSize(D3DDECLTYPE_FLOAT3);
            i += 2;
        }
    }
    // Sorted by name token id; stable, so entries with equal ids keep their stream order.
    std::stable_sort(m_shader.vertexLayout.begin(), m_shader.vertexLayout.end(),
                     [](const VertexLayoutEntry& a, const VertexLayoutEntry& b) { return a.name < b.name; });
}

namespace {

Malvor* makeInterpreter()
{
    // The caller owns the interpreter, from the factory or made here.
    if (renderSystem.interpreterFactory) {
        return renderSystem.interpreterFactory();
    }
    auto* const interpreter = new Malvor("", nullptr, false);
    interpreter->runInterfaceBlocks = true;
    return interpreter;
}

} // namespace

LoadShader::LoadShader(const std::string& file, bool showErrors) : Shader(0), fileName(file)
{
    // The interpreter's messages pass through output, which keeps the last one for the error box
    // and forwards each to the previous output. The previous output is restored at the end.
    std::unique_ptr<Malvor> interpreter(makeInterpreter());
    MyMessageOutput output;
    output.forward = interpreter->messageOutput;
    MessageOutput* const previous = interpreter->messageOutput;
    interpreter->messageOutput = &output;
    {
        MyScholar scholar(*interpreter, fileName);
        ShaderFileReader reader(*this, *interpreter, scholar);
        if (!interpreter->errorFlag) {
            reader.readRegions();
        }
        if (!interpreter->errorFlag) {
            trimLineBreaks(vertexSectionText, true);
            trimLineBreaks(pixelSectionText, true);
            // Trims leading and trailing blank lines, so each text starts at its first line and
            // ends in a single line break.
            for (ShaderFragment& fragment : fragments) {
                trimLineBreaks(fragment.text, true);
            }
            // Copied before readScript, so only the files opened while splitting the regions are
            // recorded for reloading.
            sourceFiles = scholar.files;
            reader.readScript();
        }
    }
    if (interpreter->errorFlag) {
        // A name of 0 marks a failed load, which loadShaders and reloadIfChanged check.
        name = 0;
        if (showErrors) {
            const std::string text = "Error loading " + fileName + "\n\n" + output.lastMessage;
            Core::messageBox("Shader Error", text.c_str());
        }
    }
    interpreter->messageOutput = previous;
}

LoadShader::~LoadShader() = default;

// A fragment is included when any of its versions evaluates to the stage word. Fragments come in
// file order, separated by a blank line, with the section text last.
std::string LoadShader::assembleSource(const DefineTable& defines, const char* stage,
                                       const std::string& sectionText) const
{
    std::string result;
    for (const ShaderFragment& fragment : fragments) {
        const auto counts = std::find_if(fragment.versions.begin(), fragment.versions.end(),
                                         [&](const ShaderVersion& v) { return v.evaluate(defines) == stage; });
        if (counts == fragment.versions.end()) {
            continue;
        }
        if (!result.empty()) {
            result += "\n\n";
        }
        result += fragment.text;
    }
    if (!sectionText.empty()) {
        if (!result.empty()) {
            result += "\n\n";
        }
        result += sectionText;
    }
    return result;
}

std::string LoadShader::vertexSource(const DefineTable& defines, const ShaderKey* key, int index) const
{
    std::string result = assembleSource(defines, "vs", vertexSectionText);
    // With no fragment and no section text for the stage, the base shader's source is used.
    return result.empty() ? Shader::vertexSource(defines, key, index) : result;
}

std::string LoadShader::pixelSource(const DefineTable& defines, const ShaderKey* key, int index) const
{
    std::string result = assembleSource(defines, "ps", pixelSectionText);
    return result.empty() ? Shader::pixelSource(defines, key, index) : result;
}

namespace {

// The first entry whose evaluation is not empty gives the version. The result is empty when none
// holds.
std::string firstVersion(const std::vector<ShaderVersion>& versions, const DefineTable& defines)
{
    for (const ShaderVersion& version : versions) {
        std::string text = version.evaluate(defines);
        if (!text.empty()) {
            return text;
        }
    }
    return {};
}

// Rebuilds a header list such as "2_0 (x), 1_1".
std::string versionListText(const std::vector<ShaderVersion>& versions)
{
    std::string text;
    for (const ShaderVersion& version : versions) {
        if (!text.empty()) {
            text += ", ";
        }
        text += version.version;
        if (!version.condition.text.empty()) {
            text += " (" + version.condition.text + ")";
        }
    }
    return text;
}

} // namespace

std::string LoadShader::vertexVersion(const DefineTable& defines, const ShaderKey*, int) const
{
    return firstVersion(vertexVersions, defines);
}

std::string LoadShader::pixelVersion(const DefineTable& defines, const ShaderKey*, int) const
{
    return firstVersion(pixelVersions, defines);
}

std::string LoadShader::vertexText() const
{
    return "vs " + versionListText(vertexVersions) + "\n\n" + vertexSectionText;
}

std::string LoadShader::pixelText() const
{
    return "ps " + versionListText(pixelVersions) + "\n\n" + pixelSectionText;
}

std::string LoadShader::fragmentText() const
{
    std::string text;
    for (const ShaderFragment& fragment : fragments) {
        if (!text.empty()) {
            text += "\n\n";
        }
        text += versionListText(fragment.versions) + "\n\n" + fragment.text;
    }
    return text;
}

std::unique_ptr<LoadShader> LoadShader::reloadIfChanged()
{
    // An unreadable file gives null, so nothing reloads while a file is missing.
    for (ShaderSourceFile& file : sourceFiles) {
        ShaderSourceFile now;
        if (!readSourceFileStatus(file.path, now)) {
            return nullptr;
        }
        if (now == file) {
            continue;
        }
        // The first changed file triggers a reload of the whole shader file, without an error box.
        auto replacement = std::make_unique<LoadShader>(fileName, false);
        // Only a load with the same name replaces the shader; a failed load has name 0.
        if (replacement->name == name) {
            return replacement;
        }
        // Records the new status so the same failed change is not reloaded on every call. The
        // statuses of later files stay as they were.
        file = now;
        return nullptr;
    }
    return nullptr;
}

namespace {

std::vector<std::unique_ptr<LoadShader>>& shaderList()
{
    // Built on first use; it owns every loaded shader.
    static std::vector<std::unique_ptr<LoadShader>> list;
    return list;
}

} // namespace

const std::vector<std::unique_ptr<LoadShader>>& loadedShaders()
{
    return shaderList();
}

void loadShaders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        const bool hasPrefix = folder.find('|') != std::string::npos;
        const std::string pattern = folder + (hasPrefix ? "/" : "|") + "*.shader";
        const std::string prefix = folder.substr(0, folder.find('|'));
        FileFinder finder(pattern.c_str());
        for (const char* found = finder.next(); found; found = finder.next()) {
            const std::string file = prefix + "|" + found;
            auto shader = std::make_unique<LoadShader>(file, true);
            // Failed loads are dropped, after the constructor has shown their error.
            if (shader->name == 0) {
                continue;
            }
            registerShader(shader.get());
            shaderList().push_back(std::move(shader));
        }
    }
}

bool reloadChangedShaders()
{
    auto& list = shaderList();
    // Deleted once the holders of their parameter descriptors let go.
    std::vector<std::unique_ptr<LoadShader>> replaced;
    // A replaced shader leaves its slot and its replacement goes to the end, so --i revisits the
    // slot. From 0 the unsigned wrap is undone by ++i. The replacement is checked again when the
    // loop reaches the end, and its fresh statuses normally show no change.
    for (size_t i = 0; i < list.size(); ++i) {
        std::unique_ptr<LoadShader> replacement = list[i]->reloadIfChanged();
        if (!replacement) {
            continue;
        }
        unregisterShader(list[i].get());
        registerShader(replacement.get());
        replaced.push_back(std::move(list[i]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        list.push_back(std::move(replacement));
        --i;
    }
    if (replaced.empty()) {
        return false;
    }
    // Runs while the old shaders are still alive in replaced; they are destroyed when the function
    // returns.
    shadersRetiring();
    return true;
}

void unloadShaders()
{
    auto& list = shaderList();
    // An empty list returns without calling shadersRetiring.
    if (list.empty()) {
        return;
    }
    for (const auto& shader : list) {
        unregisterShader(shader.get());
    }
    // Runs after every shader is unregistered and before clearing the list destroys them.
    shadersRetiring();
    list.clear();
}
