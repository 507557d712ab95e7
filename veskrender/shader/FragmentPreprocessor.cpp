/*
 * Rewrites one fragment's shader source so it can sit beside other fragments in a single combined
 * program. preprocessFragment first expands the import and export metafunctions, which are lines
 * that findMetafunction comments out and follows with generated statements. It then replaces words
 * by the given pairs, turns "$" and "shaderN" into fragment prefixes, and puts the fragment's
 * prefix before its program names and bound constant names. Exports pass from fragment to fragment
 * through the shared ExportMap; because imports are expanded before the fragment's own exports,
 * they see only names already in the map. replaceWord decides each match by the characters on
 * either side of it.
 */
#include "veskrender/shader/FragmentPreprocessor.h"

#include "veskrender/shader/Shader.h"

#include <cctype>
#include <set>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool passes(WordBoundary test, char c)
{
    // The text's edges count as a zero character, so a word at the very start or end passes every
    // boundary test.
    if (c == '\0') {
        return true;
    }
    const bool alphanumeric = std::isalnum(static_cast<unsigned char>(c)) != 0;
    switch (test) {
    case WordBoundary::NotNameOrDot:
        return !alphanumeric && c != '_' && c != '.';
    case WordBoundary::NotName:
        return !alphanumeric && c != '_';
    case WordBoundary::NotAlphanumeric:
        return !alphanumeric;
    default:
        return true;
    }
}

void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty()) {
        return;
    }
    // The search resumes after the inserted replacement, so a replacement that contains the
    // pattern is not matched again: replacing "a" by "aa" in "a" gives "aa" and stops.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

void insertAt(std::string& text, size_t& position, const std::string& insertion)
{
    text.insert(position, insertion);
    // position moves past the inserted text, so several insertions at the same spot come out in
    // the order they were made.
    position += insertion.size();
}

} // namespace

void replaceWord(std::string& text, const std::string& pattern, const std::string& replacement, ReplaceMode mode,
                 WordBoundary before, WordBoundary after)
{
    if (pattern.empty()) {
        return;
    }
    size_t position = 0;
    while (position < text.size()) {
        if (text.compare(position, pattern.size(), pattern) != 0) {
            ++position;
            continue;
        }
        const size_t end = position + pattern.size();
        const char previous = position > 0 ? text[position - 1] : '\0';
        const char next = end < text.size() ? text[end] : '\0';
        // A match that fails a boundary test skips its whole length, so a match that begins inside
        // it is never tried.
        if (!passes(before, previous) || !passes(after, next)) {
            position = end;
            continue;
        }
        if (mode == ReplaceMode::Replace) {
            text.replace(position, pattern.size(), replacement);
            position += replacement.size();
        } else {
            // InsertBefore puts the replacement ahead of the word and moves past both: inserting
            // "fog2_" before "color" gives "fog2_color", and the scan resumes after it, so the
            // word is not matched again.
            text.insert(position, replacement);
            position += replacement.size() + pattern.size();
        }
    }
}

std::string readMetaArgument(const std::string& text, size_t& position)
{
    const size_t start = position;
    int depth = 0;
    // depth keeps commas and closing parentheses inside nested calls within one argument, so "f(a,
    // b), c" reads "f(a, b)". position is left on the "," or ")" that ended the argument. Trailing
    // blanks are trimmed here; leading blanks are skipped by the caller.
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '\n') {
            return {};
        }
        if (depth == 0 && (c == ',' || c == ')')) {
            size_t end = position;
            while (end > start && isBlank(text[end - 1])) {
                --end;
            }
            return text.substr(start, end - start);
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    return {};
}

bool findMetafunction(std::string& text, std::vector<std::string>& arguments, size_t& position,
                      const std::string& keyword, std::string& indentation)
{
    while (position < text.size()) {
        const size_t at = text.find(keyword, position);
        if (at == std::string::npos) {
            return false;
        }
        size_t lineStart = at;
        // The keyword may only have blanks before it on its line. A match on the first line of the
        // text is passed over, since a line feed must come before the line.
        while (lineStart > 0 && isBlank(text[lineStart - 1]) && text[lineStart - 1] != '\n') {
            --lineStart;
        }
        if (lineStart == 0 || text[lineStart - 1] != '\n') {
            position = at + 1;
            continue;
        }
        size_t i = at + keyword.size();
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        // The keyword must be followed, after optional blanks, by "(", which also rejects longer
        // words such as "imports".
        if (i >= text.size() || text[i] != '(') {
            position = i;
            continue;
        }
        ++i;
        arguments.clear();
        bool abandoned = false;
        for (;;) {
            // Every argument, and the closing ")", must lie on the call's line; reaching a line
            // feed first abandons the call.
            while (i < text.size() && isBlank(text[i]) && text[i] != '\n') {
                ++i;
            }
            if (i >= text.size()) {
                return false;
            }
            if (text[i] == '\n') {
                abandoned = true;
                break;
            }
            if (text[i] == ')') {
                size_t j = i + 1;
                // After ")", only blanks and semicolons may follow on the line. The line must end
                // with a line feed; a call that ends the text is not found.
                while (j < text.size() && text[j] != '\n' && (isBlank(text[j]) || text[j] == ';')) {
                    ++j;
                }
                if (j >= text.size()) {
                    return false;
                }
                if (text[j] != '\n') {
                    i = j;
                    abandoned = true;
                    break;
                }
                static const std::string marker = "// metafunction: ";
                // The blanks before the keyword become the indentation that callers give their
                // generated lines.
                indentation = text.substr(lineStart, at - lineStart);
                text.insert(at, marker);
                // j was the line feed's index before the marker went in, so adding the marker's
                // length and one leaves position at the start of the next line, where callers
                // insert.
                position = j + marker.size() + 1;
                return true;
            }
            const std::string argument = readMetaArgument(text, i);
            // An empty argument, such as the one between two commas, abandons the call.
            if (argument.empty()) {
                abandoned = true;
                break;
            }
            arguments.push_back(argument);
            if (i < text.size() && text[i] == ',') {
                ++i;
            }
        }
        if (abandoned) {
            // Resuming at least one past the keyword ensures the search always moves forward.
            position = std::max(i, at + 1);
        }
    }
    return false;
}

void expandImports(std::string& text, const ExportMap& exports)
{
    size_t position = 0;
    std::vector<std::string> arguments;
    std::string indentation;
    while (findMetafunction(text, arguments, position, "import", indentation)) {
        // A call with the wrong number of arguments keeps its commented line and gets an #error
        // line after it; a name missing from exports gets nothing.
        if (arguments.size() != 2 && arguments.size() != 3) {
            insertAt(text, position, indentation + "#error import metafunction wants two or three arguments\n");
            continue;
        }
        const auto found = exports.find(arguments[0]);
        if (found == exports.end()) {
            continue;
        }
        for (size_t k = 0; k < found->second.size(); ++k) {
            const ExportRecord& record = found->second[k];
            // The first exported record uses argument 1, and later records use argument 2 when
            // there is one. With import(c, x = c, x += c) and records v0 and v1, the lines are "x
            // = v0;" and "x += v1;".
            std::string expression = k == 0 ? arguments[1] : arguments[arguments.size() == 3 ? 2 : 1];
            replaceAll(expression, arguments[0], record.variable);
            replaceAll(expression, "$", record.annotation);
            insertAt(text, position, indentation + expression + ";\n");
        }
    }
}

void expandExports(std::string& text, const Fragments& fragments, int index, ExportMap& exports)
{
    const std::string prefix = fragmentPrefix(fragments, index);
    std::set<std::string> declared;
    size_t position = 0;
    std::vector<std::string> arguments;
    std::string indentation;
    while (findMetafunction(text, arguments, position, "export", indentation)) {
        const size_t count = arguments.size();
        if (count < 3 || count > 5) {
            insertAt(text, position,
                     indentation + "#error export metafunction wants three, four or five arguments\n");
            continue;
        }
        // Three arguments give type, name and value. With four or five, the name is argument 2,
        // and the type and value depend on whether exports already has the name: a new name takes
        // arguments 0 and 3, a known one takes argument 1 and either 3 or, with five arguments, 4.
        const size_t t = count == 3 ? 0 : 1;
        const std::string& name = arguments[t + 1];
        const bool first = exports.find(name) == exports.end();
        const std::string& typeArgument = first ? arguments[0] : arguments[t];
        const std::string& value = first ? arguments[t + 2] : arguments[count == 5 ? 4 : t + 2];
        // Text after the first colon of the type argument is the annotation that imports put in
        // place of "$".
        const size_t colon = typeArgument.find(':');
        const std::string type = typeArgument.substr(0, colon);
        const std::string annotation = colon == std::string::npos ? std::string() : typeArgument.substr(colon + 1);
        const std::string variable = prefix + "_export_" + name;
        if (!declared.count(name)) {
            // Each name is declared once per fragment, at the top of the text. The first
            // declaration inserted ends up last, so its blank lines separate the block from the
            // code. position moves by the inserted size so it stays just after the call.
            const std::string declaration = type + " " + variable + ";\n" + (declared.empty() ? "\n\n" : "");
            text.insert(0, declaration);
            position += declaration.size();
            declared.insert(name);
            // The record is added only with the declaration, so one fragment contributes at most
            // one record per name, and later exports of the name in the same fragment only assign.
            exports[name].push_back({variable, annotation});
        }
        // Every call, repeated or not, gets an assignment such as "fog2_export_tint = value;"
        // after its commented line.
        insertAt(text, position, indentation + variable + " = " + value + ";\n");
    }
}

std::string HighLevelShader::preprocessFragment(const std::string& fragmentText, const Fragments& fragments, int index,
                                                const std::vector<std::string>& programNames,
                                                const std::vector<ReplacementPair>& pairs, ExportMap& exports) const
{
    std::string text = fragmentText;
    const std::string prefix = fragmentPrefix(fragments, index);
    // Imports run before this fragment's exports are added, and both run before "$" is replaced,
    // so "$" inside import expressions has already become an annotation.
    expandImports(text, exports);
    expandExports(text, fragments, index, exports);
    for (const ReplacementPair& pair : pairs) {
        // A pattern preceded by a dot is not replaced, so member accesses with the same name keep
        // it.
        replaceWord(text, pair.pattern, pair.replacement, ReplaceMode::Replace, WordBoundary::NotNameOrDot,
                    WordBoundary::NotName);
    }
    replaceWord(text, "$", prefix + "_", ReplaceMode::Replace, WordBoundary::Any, WordBoundary::Any);
    for (size_t k = 0; k < fragments.size(); ++k) {
        // A boundary after the number that rejects alphanumerics means "shader1" matches in
        // "shader1_x" but not in "shader12", so each index replaces only its own references.
        replaceWord(text, "shader" + std::to_string(k), fragmentPrefix(fragments, static_cast<int>(k)),
                    ReplaceMode::Replace, WordBoundary::NotName, WordBoundary::NotAlphanumeric);
    }
    const auto insertPrefix = [&](const std::string& name) {
        replaceWord(text, name, prefix + "_", ReplaceMode::InsertBefore, WordBoundary::NotNameOrDot,
                    WordBoundary::NotName);
    };
    for (const std::string& name : programNames) {
        insertPrefix(name);
    }
    const size_t slot = static_cast<size_t>(index);
    // textureBindings and drawBindings are filled by writeTextures and writeParameters; a fragment
    // index beyond them just gets no constant prefixes.
    if (slot < textureBindings.size()) {
        for (const ConstantBinding& binding : textureBindings[slot]) {
            insertPrefix(StringToken::textOf(binding.name));
        }
    }
    if (slot < drawBindings.size()) {
        for (const ConstantBinding& binding : drawBindings[slot]) {
            insertPrefix(StringToken::textOf(binding.name));
        }
    }
    return text;
}
