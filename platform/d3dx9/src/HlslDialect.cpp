/*
 * Rewrites Direct3D 9 HLSL into text glslang accepts and places every uniform constant and sampler
 * in registers. A masked copy, in which comments, strings and directives are blanked to spaces at
 * the same offsets, lets the scanner find top-level statements, blocks and function signatures.
 * From these it finds globals that function bodies write, gives the remaining uniforms registers
 * (explicit ones first, then first fit) and plans text edits. All edits refer to offsets in the
 * original source and are applied back to front at the end. The result is the text, the placed
 * slots in declaration order and any errors.
 */
#include "HlslDialect.h"

#include "d3d9shaderblob.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace d3dx9 {

namespace {

// Register counts per set; setSize chooses the float and sampler sizes by stage.
constexpr unsigned kVertexFloatRegisters = 256;
constexpr unsigned kPixelFloatRegisters = 224;
constexpr unsigned kIntRegisters = 16;
constexpr unsigned kBoolRegisters = 16;
constexpr unsigned kPixelSamplers = 16;
constexpr unsigned kVertexSamplers = 4;

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A copy of the text with comments, string literals and preprocessor lines
// blanked out (line feeds kept), so offsets match the original.
std::string maskText(std::string_view text)
{
    std::string out(text);
    size_t i = 0;
    bool lineStart = true;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        // Only the first character of a line, or one after leading white space, starts a
        // directive, because lineStart stays true over spaces.
        if (lineStart && c == '#') {
            while (i < out.size() && out[i] != '\n') {
                // a backslash before the line feed continues the directive
                if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
                    out[i] = ' ';
                    i += 2;
                    continue;
                }
                out[i++] = ' ';
            }
            continue;
        }
        if (!isSpace(c)) {
            lineStart = false;
        }
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') {
                out[i++] = ' ';
            }
            continue;
        }
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
                if (out[i] != '\n') {
                    out[i] = ' ';
                }
                ++i;
            }
            for (int k = 0; k < 2 && i < out.size(); ++k) {
                out[i++] = ' ';
            }
            continue;
        }
        if (c == '"') {
            out[i++] = ' ';
            while (i < out.size() && out[i] != '"' && out[i] != '\n') {
                out[i++] = ' ';
            }
            if (i < out.size() && out[i] == '"') {
                out[i++] = ' ';
            }
            continue;
        }
        ++i;
    }
    return out;
}

struct Token {
    std::string text;
    size_t begin;
    size_t end;
};

// A run of name characters may also contain '.', so "a.b" and "0.5f" are single tokens. Every
// other non-space character is a token of its own, so "<<=" is three tokens. Offsets are relative
// to the string passed in.
std::vector<Token> tokenize(std::string_view masked, size_t begin, size_t end)
{
    std::vector<Token> tokens;
    size_t i = begin;
    while (i < end) {
        if (isSpace(masked[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        if (isNameChar(masked[i])) {
            while (i < end && (isNameChar(masked[i]) || masked[i] == '.')) {
                ++i;
            }
        } else {
            ++i;
        }
        tokens.push_back({std::string(masked.substr(start, i - start)), start, i});
    }
    return tokens;
}

// Replaces [begin, end) of the original source with text.
struct Edit {
    size_t begin;
    size_t end;
    std::string text;
};

struct Declarator {
    std::string name;
    std::string arraySuffix;  // "[4]" as written, or empty
    std::string annotations;  // ": SEMANTIC" parts other than register
    std::string initializer;  // "= ..." as written, or empty
    std::string registerName; // "c3", "s0", ... when given
    // 1 for a plain name; an array size that is not a number from 1 to 4096 gives 0, which
    // rewriteGlobals reports.
    unsigned elements = 1;
};

// One top-level statement ending in ';' that parsed as a declaration of one or more names.
struct GlobalStatement {
    size_t begin;
    size_t end; // one past the ';'
    std::vector<std::string> qualifiers;
    std::string type;
    std::vector<Declarator> declarators;
};

// One flag per parameter, true for out or inout, in order.
struct FunctionSignature {
    std::vector<bool> outParameters;
};

struct TypeInfo {
    bool numeric = false;
    bool sampler = false;
    bool texture = false;
    ScalarType scalar = ScalarType::Float;
    unsigned rows = 1;
    unsigned columns = 1;
    bool matrix = false;
    ConstantKind samplerKind = ConstantKind::Sampler2D;
    bool untypedSampler = false;
};

// Sorts a type name into sampler, texture or numeric. For numeric types the trailing digits and
// 'x' are stripped and the rest must be a known scalar. "float4x3" gives a matrix of 4 rows and 3
// columns, "half2" a float vector of 2 columns and "int" a scalar. Names such as structure types,
// or "float5", are none of these and keep every flag false.
TypeInfo classifyType(const std::string& type)
{
    TypeInfo info;
    if (type == "sampler" || type == "sampler_state") {
        info.sampler = true;
        info.untypedSampler = true;
        return info;
    }
    static const std::map<std::string, ConstantKind> samplers = {
        {"sampler1D", ConstantKind::Sampler1D}, {"sampler2D", ConstantKind::Sampler2D},
        {"sampler3D", ConstantKind::Sampler3D}, {"samplerCUBE", ConstantKind::SamplerCube},
        {"samplerCube", ConstantKind::SamplerCube}};
    if (const auto it = samplers.find(type); it != samplers.end()) {
        info.sampler = true;
        info.samplerKind = it->second;
        return info;
    }
    if (type == "texture" || type == "texture1D" || type == "texture2D" || type == "texture3D" ||
        type == "textureCUBE" || type == "Texture") {
        info.texture = true;
        return info;
    }
    static const std::map<std::string, ScalarType> scalars = {
        {"bool", ScalarType::Bool}, {"int", ScalarType::Int},     {"uint", ScalarType::Int},
        {"dword", ScalarType::Int}, {"half", ScalarType::Float},  {"float", ScalarType::Float},
        {"double", ScalarType::Float}};
    size_t digits = type.size();
    while (digits > 0 && (std::isdigit(static_cast<unsigned char>(type[digits - 1])) || type[digits - 1] == 'x')) {
        --digits;
    }
    const auto it = scalars.find(type.substr(0, digits));
    if (it == scalars.end()) {
        return info;
    }
    const std::string dims = type.substr(digits);
    info.scalar = it->second;
    if (dims.empty()) {
        info.numeric = true;
        return info;
    }
    if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
        info.numeric = true;
        info.columns = static_cast<unsigned>(dims[0] - '0');
        return info;
    }
    if (dims.size() == 3 && dims[1] == 'x' && dims[0] >= '1' && dims[0] <= '4' && dims[2] >= '1' && dims[2] <= '4') {
        info.numeric = true;
        info.matrix = true;
        info.rows = static_cast<unsigned>(dims[0] - '0');
        info.columns = static_cast<unsigned>(dims[2] - '0');
    }
    return info;
}

// Words that handleStatement collects before the type name.
const std::set<std::string>& qualifierWords()
{
    static const std::set<std::string> words = {"uniform", "extern",  "static",      "const",     "shared",
                                                "volatile", "row_major", "column_major", "nointerpolation",
                                                "precise",  "groupshared", "inline"};
    return words;
}

// Single use: run performs the passes in an order they depend on. scanTopLevel fills globals_ and
// functions_, findMutableGlobals reads both to fill mutable_, and rewriteGlobals needs mutable_ to
// decide which globals get registers.
class Rewriter {
public:
    Rewriter(std::string_view source, bool vertexStage, const SamplerTypes& samplerTypes)
        : source_(source), masked_(maskText(source)), vertexStage_(vertexStage), samplerTypes_(samplerTypes)
    {
    }

    DialectResult run()
    {
        // This pass works on the raw source line by line and only adds edits, so it does not
        // depend on the scan that follows.
        rewriteBooleanDefines();
        scanTopLevel();
        findMutableGlobals();
        rewriteGlobals();
        DialectResult result;
        result.constants = std::move(constants_);
        result.messages = std::move(messages_);
        result.text = applyEdits();
        return result;
    }

private:
    // Errors collect in messages_ and never stop the passes, so one run reports all of them.
    void error(const std::string& message) { messages_ += "error: " + message + "\n"; }

    // "#define X true" reads as 1 in #if tests, as it does for Direct3D's compiler.
    void rewriteBooleanDefines()
    {
        // A line matches only when it has exactly four tokens: '#', "define", a name and true or
        // false. "#define USE_FOG true" has its "true" replaced by "1". The offsets come from the
        // line, so lineBegin is added to place the edit in the source.
        size_t lineBegin = 0;
        while (lineBegin < source_.size()) {
            size_t lineEnd = source_.find('\n', lineBegin);
            if (lineEnd == std::string_view::npos) {
                lineEnd = source_.size();
            }
            const std::string line(source_.substr(lineBegin, lineEnd - lineBegin));
            const std::vector<Token> tokens = tokenize(line, 0, line.size());
            if (tokens.size() == 4 && tokens[0].text == "#" && tokens[1].text == "define" &&
                (tokens[3].text == "true" || tokens[3].text == "false")) {
                edits_.push_back({lineBegin + tokens[3].begin, lineBegin + tokens[3].end,
                                  tokens[3].text == "true" ? "1" : "0"});
            }
            lineBegin = lineEnd + 1;
        }
    }

    // Returns one past the '}' that matches the brace at open, or the end of the text when braces
    // never balance. Braces inside comments and strings are already blanked.
    size_t skipBlock(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < masked_.size(); ++i) {
            if (masked_[i] == '{') {
                ++depth;
            } else if (masked_[i] == '}' && --depth == 0) {
                return i + 1;
            }
        }
        return masked_.size();
    }

    // A statement runs from statementBegin to a ';' outside parentheses. A '{' outside parentheses
    // is handed whole to handleBlock and skipped. Afterwards a ';' is taken as part of the block
    // only for a structure. For a sampler_state block, statementBegin is kept, so the declaration,
    // its block and the next ';' reach handleStatement as one statement.
    void scanTopLevel()
    {
        size_t statementBegin = 0;
        size_t i = 0;
        int parens = 0;
        while (i < masked_.size()) {
            const char c = masked_[i];
            if (c == '(') {
                ++parens;
            } else if (c == ')') {
                --parens;
            } else if (c == '{' && parens == 0) {
                const size_t close = skipBlock(i);
                handleBlock(statementBegin, i, close);
                i = close;
                // "struct S { } ;" and "sampler s = sampler_state { } ;" end at the ';'
                size_t next = i;
                while (next < masked_.size() && isSpace(masked_[next])) {
                    ++next;
                }
                if (next < masked_.size() && masked_[next] == ';' && blockNeedsSemicolon_) {
                    i = next + 1;
                }
                if (!blockContinues_) {
                    statementBegin = i;
                }
                continue;
            } else if (c == ';' && parens == 0) {
                handleStatement(statementBegin, i + 1);
                statementBegin = i + 1;
            }
            ++i;
        }
    }

    // Resets both flags, which scanTopLevel reads right after this call. Technique and pass blocks
    // are blanked out. Structure, cbuffer and tbuffer blocks are left in place, and their members
    // are not scanned. A block after "sampler_state" continues its declaration. Otherwise the
    // token before the first '(' names a function whose signature is recorded, and any other block
    // is left alone.
    void handleBlock(size_t begin, size_t open, size_t close)
    {
        blockNeedsSemicolon_ = false;
        blockContinues_ = false;
        const std::vector<Token> tokens = tokenize(masked_, begin, open);
        if (tokens.empty()) {
            return;
        }
        const std::string& first = tokens.front().text;
        if (first == "technique" || first == "technique10" || first == "pass") {
            blankRange(begin, close);
            return;
        }
        if (first == "struct") {
            blockNeedsSemicolon_ = true;
            return;
        }
        if (first == "cbuffer" || first == "tbuffer") {
            return;
        }
        const bool samplerState = std::any_of(tokens.begin(), tokens.end(),
                                              [](const Token& t) { return t.text == "sampler_state"; });
        if (samplerState) {
            // Keep the declaration, drop "= sampler_state { ... }".
            (void)close;
            blockContinues_ = true;
            return;
        }
        const auto paren = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.text == "("; });
        if (paren == tokens.end() || paren == tokens.begin()) {
            return;
        }
        recordFunction(std::prev(paren)->text, begin, open);
    }

    // Counts parameters at depth 1 between the first '(' and its match. For "void f(float a, out
    // float b, inout float3 c)" this gives {false, true, true}. An empty list such as "f()" still
    // gives one false entry. A later definition with the same name replaces the earlier signature.
    void recordFunction(const std::string& name, size_t begin, size_t open)
    {
        const std::vector<Token> tokens = tokenize(masked_, begin, open);
        FunctionSignature signature;
        bool inside = false;
        bool out = false;
        int depth = 0;
        for (const Token& t : tokens) {
            if (t.text == "(") {
                if (depth++ == 0) {
                    inside = true;
                    continue;
                }
            } else if (t.text == ")") {
                if (--depth == 0) {
                    if (inside) {
                        signature.outParameters.push_back(out);
                    }
                    break;
                }
            }
            if (!inside || depth != 1) {
                continue;
            }
            if (t.text == ",") {
                signature.outParameters.push_back(out);
                out = false;
            } else if (t.text == "out" || t.text == "inout") {
                out = true;
            }
        }
        functions_[name] = signature;
    }

    // Keeps only the line feeds, so the text keeps its line count.
    void blankRange(size_t begin, size_t end)
    {
        std::string blank;
        for (size_t i = begin; i < end; ++i) {
            if (source_[i] == '\n') {
                blank += '\n';
            }
        }
        edits_.push_back({begin, end, blank});
    }

    // Parses qualifiers, a type name and comma-separated declarators, each with optional array
    // sizes, ": register(x)", other semantics and an initializer. "uniform float4x4 W :
    // register(c0), V;" gives W with register "c0" and V. Statements of fewer than three tokens,
    // prototypes, and anything starting with struct, typedef or return are skipped. A declarator
    // that does not start with a name drops the whole statement.
    void handleStatement(size_t begin, size_t end)
    {
        const std::vector<Token> tokens = tokenize(masked_, begin, end);
        if (tokens.size() < 3) {
            return;
        }
        // From its first token: a rewrite must not swallow the directives and comments before it.
        GlobalStatement statement{tokens.front().begin, end, {}, {}, {}};
        size_t t = 0;
        while (t < tokens.size() && qualifierWords().count(tokens[t].text)) {
            statement.qualifiers.push_back(tokens[t++].text);
        }
        if (t >= tokens.size() || !isNameChar(tokens[t].text[0])) {
            return;
        }
        const std::string& type = tokens[t].text;
        if (type == "struct" || type == "typedef" || type == "return") {
            return;
        }
        statement.type = type;
        ++t;
        while (t < tokens.size()) {
            Declarator declarator;
            if (!isNameChar(tokens[t].text[0])) {
                return; // not a declaration we understand
            }
            declarator.name = tokens[t++].text;
            while (t < tokens.size() && tokens[t].text != "," && tokens[t].text != ";") {
                const Token& token = tokens[t];
                if (token.text == "(") {
                    return; // a function prototype
                }
                if (token.text == "[") {
                    size_t close = t;
                    while (close < tokens.size() && tokens[close].text != "]") {
                        ++close;
                    }
                    if (close >= tokens.size()) {
                        return;
                    }
                    declarator.arraySuffix = std::string(source_.substr(token.begin, tokens[close].end - token.begin));
                    // The size is read from the single token after '['. "[4]" gives 4, while "[N]"
                    // or "[]" give 0 from strtoul and so elements 0.
                    const std::string count = t + 1 < close ? tokens[t + 1].text : "";
                    const unsigned long elements = std::strtoul(count.c_str(), nullptr, 10);
                    declarator.elements = elements >= 1 && elements <= 4096 ? static_cast<unsigned>(elements) : 0;
                    t = close + 1;
                    continue;
                }
                if (token.text == ":" && t + 1 < tokens.size()) {
                    const Token& what = tokens[t + 1];
                    // Matches only the five-token form ": register ( c3 )". packoffset is dropped
                    // from the output, and register keeps its name for placement.
                    if ((what.text == "register" || what.text == "packoffset") && t + 4 < tokens.size() &&
                        tokens[t + 2].text == "(" && tokens[t + 4].text == ")") {
                        if (what.text == "register") {
                            declarator.registerName = tokens[t + 3].text;
                        }
                        t += 5;
                        continue;
                    }
                    // Any other semantic, such as ": POSITION", is kept as written in
                    // rewriteStatement.
                    declarator.annotations += " : " + what.text;
                    t += 2;
                    continue;
                }
                if (token.text == "=") {
                    size_t stop = t + 1;
                    int depth = 0;
                    while (stop < tokens.size()) {
                        const std::string& s = tokens[stop].text;
                        if (s == "(" || s == "{") {
                            ++depth;
                        } else if (s == ")" || s == "}") {
                            --depth;
                        } else if ((s == "," || s == ";") && depth == 0) {
                            break;
                        }
                        ++stop;
                    }
                    // Copied from the source text, from '=' through the last token before the ','
                    // or ';' at depth 0. Nested braces and parentheses in a sampler_state block or
                    // a constructor do not end it.
                    declarator.initializer = std::string(source_.substr(token.begin, tokens[stop - 1].end - token.begin));
                    t = stop;
                    continue;
                }
                ++t;
            }
            statement.declarators.push_back(declarator);
            if (t < tokens.size() && tokens[t].text == ",") {
                ++t;
                continue;
            }
            break;
        }
        if (!statement.declarators.empty()) {
            globals_.push_back(statement);
        }
    }

    // Text of the function bodies only, so global initialisers do not count as assignments.
    std::string bodyText() const
    {
        // Positions outside any braces become spaces, so offsets still match masked_ and the
        // source.
        std::string bodies(masked_.size(), ' ');
        int depth = 0;
        for (size_t i = 0; i < masked_.size(); ++i) {
            const char c = masked_[i];
            if (c == '{') {
                ++depth;
            }
            if (depth > 0) {
                bodies[i] = c;
            }
            if (c == '}') {
                --depth;
            }
        }
        return bodies;
    }

    // Moves past ".member" and "[...]" after a name. For "g[i].x = 1" it stops just before " =",
    // so a write to part of a global still counts.
    static size_t skipSelectors(const std::string& text, size_t i)
    {
        for (;;) {
            size_t j = i;
            while (j < text.size() && isSpace(text[j])) {
                ++j;
            }
            if (j < text.size() && text[j] == '.') {
                ++j;
                while (j < text.size() && isSpace(text[j])) {
                    ++j;
                }
                while (j < text.size() && isNameChar(text[j])) {
                    ++j;
                }
                i = j;
                continue;
            }
            if (j < text.size() && text[j] == '[') {
                int depth = 0;
                while (j < text.size()) {
                    if (text[j] == '[') {
                        ++depth;
                    } else if (text[j] == ']' && --depth == 0) {
                        break;
                    }
                    ++j;
                }
                // An unclosed '[' ends at the end of the text.
                i = std::min(j + 1, text.size());
                continue;
            }
            return i;
        }
    }

    // True for "++", "--", a compound assignment or a single '='; "g == 1" gives false because a
    // second '=' follows.
    static bool assignedAfter(const std::string& text, size_t i)
    {
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        if (i + 1 < text.size() && ((text[i] == '+' && text[i + 1] == '+') || (text[i] == '-' && text[i + 1] == '-'))) {
            return true;
        }
        static const char* const operators[] = {"<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
        for (const char* op : operators) {
            if (text.compare(i, std::char_traits<char>::length(op), op) == 0) {
                return true;
            }
        }
        return i < text.size() && text[i] == '=' && !(i + 1 < text.size() && text[i + 1] == '=');
    }

    static bool incrementedBefore(const std::string& text, size_t i)
    {
        while (i > 0 && isSpace(text[i - 1])) {
            --i;
        }
        return i >= 2 && ((text[i - 1] == '+' && text[i - 2] == '+') || (text[i - 1] == '-' && text[i - 2] == '-'));
    }

    // Collects every global name and then checks each word in the function bodies that starts at a
    // word boundary and does not follow a '.'. A global becomes mutable when an assignment follows
    // it, when "++" or "--" comes before it, or when it is the first word of an argument passed to
    // an out parameter. Such globals stay as static variables and get no register.
    void findMutableGlobals()
    {
        std::set<std::string> names;
        for (const GlobalStatement& statement : globals_) {
            for (const Declarator& d : statement.declarators) {
                names.insert(d.name);
            }
        }
        const std::string bodies = bodyText();
        size_t i = 0;
        while (i < bodies.size()) {
            if (!isNameChar(bodies[i]) || (i > 0 && (isNameChar(bodies[i - 1]) || bodies[i - 1] == '.'))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < bodies.size() && isNameChar(bodies[end])) {
                ++end;
            }
            const std::string word = bodies.substr(i, end - i);
            if (names.count(word) && (assignedAfter(bodies, skipSelectors(bodies, end)) || incrementedBefore(bodies, i))) {
                mutable_.insert(word);
            }
            // A call written as ".f(" is not taken as a function call.
            if (const auto f = functionWithOutputs(word); f && !(i > 0 && bodies[i - 1] == '.')) {
                markOutArguments(bodies, end, *f, names);
            }
            i = end;
        }
    }

    // User functions are looked up before the three intrinsics, so a user function named sincos
    // hides the built-in entry. For sincos(x, s, c) the s and c arguments are outputs, and for
    // modf and frexp the second argument is.
    const FunctionSignature* functionWithOutputs(const std::string& name) const
    {
        static const std::map<std::string, FunctionSignature> intrinsics = {
            {"sincos", {{false, true, true}}}, {"modf", {{false, true}}}, {"frexp", {{false, true}}}};
        if (const auto it = functions_.find(name); it != functions_.end()) {
            return &it->second;
        }
        if (const auto it = intrinsics.find(name); it != intrinsics.end()) {
            return &it->second;
        }
        return nullptr;
    }

    // Splits the call's arguments at top-level commas and checks only the first word of each, so
    // "g.x" and "g[0]" both mark g. An expression such as "a + g" checks only a. The walk stops at
    // the ')' that closes the call.
    void markOutArguments(const std::string& text, size_t i, const FunctionSignature& f, const std::set<std::string>& names)
    {
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        if (i >= text.size() || text[i] != '(') {
            return;
        }
        size_t argument = 0;
        int depth = 0;
        bool atStart = true;
        for (++i; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '(' || c == '[') {
                ++depth;
            } else if ((c == ')' || c == ']') && depth-- == 0) {
                return;
            } else if (c == ',' && depth == 0) {
                ++argument;
                atStart = true;
                continue;
            }
            if (atStart && isNameChar(c)) {
                size_t end = i;
                while (end < text.size() && isNameChar(text[end])) {
                    ++end;
                }
                const std::string word = text.substr(i, end - i);
                if (argument < f.outParameters.size() && f.outParameters[argument] && names.count(word)) {
                    mutable_.insert(word);
                }
                atStart = false;
                i = end - 1;
                continue;
            }
            if (!isSpace(c)) {
                atStart = false;
            }
        }
    }

    // Searches the whole masked text for tex1D, tex2D, tex3D or texCUBE, with any letters after
    // them (such as tex2Dlod), then '(' and this sampler as the first argument. A prefix inside a
    // longer name is skipped. Finding no use gives Sampler2D. Uses of two dimensions are reported,
    // and the lowest-ordered kind in the set is returned.
    ConstantKind samplerKindFromLookups(const std::string& name)
    {
        static const std::pair<const char*, ConstantKind> lookups[] = {
            {"tex1D", ConstantKind::Sampler1D}, {"tex2D", ConstantKind::Sampler2D},
            {"tex3D", ConstantKind::Sampler3D}, {"texCUBE", ConstantKind::SamplerCube}};
        std::set<ConstantKind> found;
        for (const auto& [prefix, kind] : lookups) {
            const size_t length = std::char_traits<char>::length(prefix);
            size_t at = 0;
            while ((at = masked_.find(prefix, at)) != std::string::npos) {
                const bool inName = at > 0 && isNameChar(masked_[at - 1]);
                size_t i = at + length;
                at = i;
                if (inName) {
                    continue;
                }
                while (i < masked_.size() && std::isalpha(static_cast<unsigned char>(masked_[i]))) {
                    ++i; // tex2Dlod, texCUBEbias, ...
                }
                while (i < masked_.size() && isSpace(masked_[i])) {
                    ++i;
                }
                if (i >= masked_.size() || masked_[i] != '(') {
                    continue;
                }
                ++i;
                while (i < masked_.size() && isSpace(masked_[i])) {
                    ++i;
                }
                if (masked_.compare(i, name.size(), name) == 0 &&
                    (i + name.size() >= masked_.size() || !isNameChar(masked_[i + name.size()]))) {
                    found.insert(kind);
                }
            }
        }
        if (found.size() > 1) {
            error("sampler '" + name + "' is used with lookups of different dimensions");
        }
        return found.empty() ? ConstantKind::Sampler2D : *found.begin();
    }

    // A type given by the caller wins over the kind found from lookups.
    ConstantKind untypedSamplerKind(const std::string& name)
    {
        if (const auto it = samplerTypes_.find(name); it != samplerTypes_.end()) {
            return it->second;
        }
        return samplerKindFromLookups(name);
    }

    // Sampler2D and any kind not listed give "sampler2D".
    static const char* samplerTypeName(ConstantKind kind)
    {
        switch (kind) {
        case ConstantKind::Sampler1D:
            return "sampler1D";
        case ConstantKind::Sampler3D:
            return "sampler3D";
        case ConstantKind::SamplerCube:
            return "samplerCUBE";
        default:
            return "sampler2D";
        }
    }

    unsigned setSize(RegisterSet set) const
    {
        switch (set) {
        case RegisterSet::Bool:
            return kBoolRegisters;
        case RegisterSet::Int4:
            return kIntRegisters;
        case RegisterSet::Sampler:
            return vertexStage_ ? kVertexSamplers : kPixelSamplers;
        default:
            return vertexStage_ ? kVertexFloatRegisters : kPixelFloatRegisters;
        }
    }

    static char setLetter(RegisterSet set)
    {
        switch (set) {
        case RegisterSet::Bool:
            return 'b';
        case RegisterSet::Int4:
            return 'i';
        case RegisterSet::Sampler:
            return 's';
        default:
            return 'c';
        }
    }

    // All or nothing: it fails when the range passes the set's size or any register in it is
    // already taken, and in both cases marks nothing. Each set's table grows to full size on first
    // use. In a pixel program, claiming 8 float registers from c220 fails because 228 > 224.
    bool claim(RegisterSet set, unsigned first, unsigned count)
    {
        std::vector<bool>& used = used_[static_cast<int>(set)];
        used.resize(setSize(set), false);
        if (first + count > used.size()) {
            return false;
        }
        for (unsigned r = first; r < first + count; ++r) {
            if (used[r]) {
                return false;
            }
        }
        std::fill(used.begin() + first, used.begin() + first + count, true);
        return true;
    }

    // First fit from register 0 up. With c0–c3 taken, a 4-register float4x4 lands at c4.
    bool allocate(ConstantSlot& slot)
    {
        for (unsigned first = 0; first + slot.registerCount <= setSize(slot.set); ++first) {
            if (claim(slot.set, first, slot.registerCount)) {
                slot.registerIndex = first;
                return true;
            }
        }
        return false;
    }

    // One uniform waiting for a register, found by its statement and declarator index; placed is
    // true once a register is claimed.
    struct Pending {
        size_t statement;
        size_t declarator;
        ConstantSlot slot;
        bool placed = false;
    };

    // Texture globals are blanked out, and static or const globals are left untouched. Each
    // remaining numeric or sampler declarator that no body writes gets a slot. Explicit registers
    // are claimed before any automatic allocation, so an automatic one cannot take a register that
    // a later declaration names. A declarator whose explicit register fails is reported and not
    // moved elsewhere. Every statement is then rewritten, and only placed slots are returned, in
    // declaration order.
    void rewriteGlobals()
    {
        std::vector<Pending> pending;
        for (size_t s = 0; s < globals_.size(); ++s) {
            const GlobalStatement& statement = globals_[s];
            const auto has = [&](const char* q) {
                return std::find(statement.qualifiers.begin(), statement.qualifiers.end(), q) != statement.qualifiers.end();
            };
            const TypeInfo type = classifyType(statement.type);
            if (type.texture) {
                blankRange(statement.begin, statement.end);
                continue;
            }
            if (has("static") || has("const")) {
                continue;
            }
            for (size_t d = 0; d < statement.declarators.size(); ++d) {
                const Declarator& declarator = statement.declarators[d];
                if (mutable_.count(declarator.name) || (!type.numeric && !type.sampler)) {
                    continue;
                }
                if (declarator.elements == 0) {
                    error("array size of '" + declarator.name + "' must be a number from 1 to 4096");
                    continue;
                }
                pending.push_back({s, d, makeSlot(statement, declarator, type, has("row_major"))});
            }
        }
        // Explicit registers first, then the rest in declaration order.
        for (Pending& p : pending) {
            const std::string& reg = globals_[p.statement].declarators[p.declarator].registerName;
            if (reg.empty()) {
                continue;
            }
            // The register letter must match the set: c for float, i for int, b for bool and s for
            // samplers. The digits after the letter are the index, so "c12" gives 12 and an int at
            // "c3" is refused.
            const unsigned long index = std::strtoul(reg.c_str() + 1, nullptr, 10);
            if (std::tolower(static_cast<unsigned char>(reg[0])) != setLetter(p.slot.set) || index > 4096 ||
                !claim(p.slot.set, static_cast<unsigned>(index), p.slot.registerCount)) {
                error("register " + reg + " cannot hold '" + p.slot.name + "'");
                continue;
            }
            p.slot.registerIndex = static_cast<unsigned>(index);
            p.placed = true;
        }
        for (Pending& p : pending) {
            if (!p.placed && globals_[p.statement].declarators[p.declarator].registerName.empty()) {
                p.placed = allocate(p.slot);
                if (!p.placed) {
                    error("too many constants: no room for '" + p.slot.name + "'");
                }
            }
        }
        for (size_t s = 0; s < globals_.size(); ++s) {
            rewriteStatement(s, pending);
        }
        for (Pending& p : pending) {
            if (p.placed) {
                constants_.push_back(p.slot);
            }
        }
    }

    // A sampler takes one s register per array element. A numeric type picks its set from its
    // scalar type. A matrix is column-major unless row_major is given. Column-major uses one
    // register per column and row-major one per row: a float4x3 array of 2 takes 3 * 2 = 6
    // registers column-major and 4 * 2 = 8 row-major. Vectors and scalars take one register per
    // element.
    ConstantSlot makeSlot(const GlobalStatement& statement, const Declarator& declarator, const TypeInfo& type,
                          bool rowMajor)
    {
        ConstantSlot slot;
        slot.name = declarator.name;
        slot.elements = declarator.elements;
        if (type.sampler) {
            slot.set = RegisterSet::Sampler;
            slot.kind = type.untypedSampler ? untypedSamplerKind(declarator.name) : type.samplerKind;
            slot.registerCount = declarator.elements;
            return slot;
        }
        (void)statement;
        slot.type = type.scalar;
        slot.set = type.scalar == ScalarType::Bool  ? RegisterSet::Bool
                   : type.scalar == ScalarType::Int ? RegisterSet::Int4
                                                    : RegisterSet::Float4;
        slot.rows = type.rows;
        slot.columns = type.columns;
        if (type.matrix) {
            slot.kind = rowMajor ? ConstantKind::MatrixRows : ConstantKind::MatrixColumns;
            slot.registerCount = (rowMajor ? type.rows : type.columns) * declarator.elements;
        } else {
            slot.kind = type.columns > 1 ? ConstantKind::Vector : ConstantKind::Scalar;
            slot.registerCount = declarator.elements;
        }
        return slot;
    }

    // Texture statements are skipped because they are already blanked, and static or const ones
    // keep their text. Each declarator is written again without uniform or extern. A mutable one
    // becomes static and keeps its initializer, while a uniform one drops it. An untyped sampler
    // gets its resolved type. A placed slot gets an explicit register: s plus the index for
    // samplers, otherwise c plus uniformRegister, so the int and bool sets map into the float
    // register numbering.
    void rewriteStatement(size_t s, const std::vector<Pending>& pending)
    {
        const GlobalStatement& statement = globals_[s];
        const TypeInfo type = classifyType(statement.type);
        if (type.texture) {
            return;
        }
        const bool keep = std::any_of(statement.qualifiers.begin(), statement.qualifiers.end(),
                                      [](const std::string& q) { return q == "static" || q == "const"; });
        if (keep) {
            return;
        }
        std::string prefix;
        for (const std::string& q : statement.qualifiers) {
            if (q != "uniform" && q != "extern") {
                prefix += q + " ";
            }
        }
        std::string text;
        for (size_t d = 0; d < statement.declarators.size(); ++d) {
            const Declarator& declarator = statement.declarators[d];
            const auto slot = std::find_if(pending.begin(), pending.end(),
                                           [&](const Pending& p) { return p.statement == s && p.declarator == d; });
            std::string typeName = statement.type;
            if (slot != pending.end() && slot->slot.set == RegisterSet::Sampler) {
                typeName = samplerTypeName(slot->slot.kind);
            }
            const bool isMutable = mutable_.count(declarator.name) != 0;
            text += (isMutable ? "static " : "") + prefix + typeName + " " + declarator.name + declarator.arraySuffix +
                    declarator.annotations;
            if (slot != pending.end() && slot->placed) {
                const unsigned reg = slot->slot.set == RegisterSet::Sampler ? slot->slot.registerIndex
                                                                            : uniformRegister(slot->slot);
                text += std::string(" : register(") + (slot->slot.set == RegisterSet::Sampler ? 's' : 'c') +
                        std::to_string(reg) + ")";
            }
            if (isMutable) {
                text += declarator.initializer.empty() ? "" : " " + declarator.initializer;
            }
            text += "; ";
        }
        // The statement's line feeds are appended so the line count stays the same.
        for (size_t i = statement.begin; i < statement.end; ++i) {
            if (source_[i] == '\n') {
                text += '\n';
            }
        }
        edits_.push_back({statement.begin, statement.end, text});
    }

    // Edits are applied from the highest start down, so earlier offsets stay valid. An edit that
    // reaches past the start of the edit applied before it overlaps that edit and is skipped.
    std::string applyEdits()
    {
        std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
        std::string text(source_);
        size_t limit = text.size();
        for (const Edit& edit : edits_) {
            if (edit.end > limit) {
                continue; // overlaps an edit already applied
            }
            text.replace(edit.begin, edit.end - edit.begin, edit.text);
            limit = edit.begin;
        }
        return text;
    }

    std::string_view source_;
    // Always the same length as source_, so offsets work in both.
    std::string masked_;
    bool vertexStage_;
    // Held by reference; rewriteHlsl keeps the caller's map alive for the whole run.
    const SamplerTypes& samplerTypes_;
    std::vector<Edit> edits_;
    std::vector<GlobalStatement> globals_;
    std::map<std::string, FunctionSignature> functions_;
    std::set<std::string> mutable_;
    std::vector<ConstantSlot> constants_;
    // One used-register table per register set, indexed by the set's enum value.
    std::vector<bool> used_[4];
    std::string messages_;
    // Set by handleBlock and read by scanTopLevel right after the same block.
    bool blockNeedsSemicolon_ = false;
    bool blockContinues_ = false;
};

} // namespace

// Float registers keep their index. Int and bool registers are shifted by kIntRegisterBase and
// kBoolRegisterBase into the same uniform numbering. rewriteStatement writes this number as a c
// register, and bindConstants expects the member at this number times 16 bytes. An int at i2
// becomes kIntRegisterBase + 2.
unsigned uniformRegister(const ConstantSlot& slot)
{
    switch (slot.set) {
    case RegisterSet::Int4:
        return d3d9gl::kIntRegisterBase + slot.registerIndex;
    case RegisterSet::Bool:
        return d3d9gl::kBoolRegisterBase + slot.registerIndex;
    default:
        return slot.registerIndex;
    }
}

// Builds a fresh Rewriter for each call, so no state carries over between sources.
DialectResult rewriteHlsl(std::string_view source, bool vertexStage, const SamplerTypes& samplerTypes)
{
    return Rewriter(source, vertexStage, samplerTypes).run();
}

} // namespace d3dx9
