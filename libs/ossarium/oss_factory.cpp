/*
 * Keeps a fixed table of registered file-system factories, picks one by the text before a name's
 * first "(" or "|", and turns names of the form prefix(options)|path into native paths.
 * Translation copies the factory's base folder, appends the path part given by ossSplitName, then
 * normalisePath rewrites separators and "." and ".." elements in place. nativeName repeats the
 * translation in a doubled buffer until the result fits with a spare byte, and ossNativePath keeps
 * the last result in one static string. Table order is lookup order, and registering a prefix
 * again replaces its entry, so each prefix appears at most once.
 */
#include "oss_factory.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "oss_base.h"
#include "oss_internal.h"

namespace {

// Pointers are stored, not owned; only the first gFactoryCount slots are set.
OssFactory* gFactories[OSS_MAX_FACTORIES];
int gFactoryCount = 0;

int prefixLength(const char* name)
{
    // "smart(ro)|a" and "smart|a" both give 5; a name with neither character gives 0, the empty
    // prefix, because strcspn then stops at the terminator.
    const size_t length = std::strcspn(name, "|(");
    return name[length] ? int(length) : 0;
}

bool isOptionGap(char c)
{
    return c == ' ' || c == ',' || c == ';';
}

bool endsOptions(char c)
{
    return c == '\0' || c == ')' || c == '|';
}

// Writes the option list, cutting it at a whole option when it does not
// fit; the list always ends with two terminators.
void parseOptions(const char* text, char* out, int outSize)
{
    // An output of size 1 gets only a terminator; a null output or size 0 gets nothing.
    if (!out || outSize < 2) {
        if (out && outSize == 1)
            out[0] = '\0';
        return;
    }
    int used = 0;
    const char* p = text;
    for (;;) {
        while (isOptionGap(*p))
            ++p;
        if (endsOptions(*p))
            break;
        const char* const start = p;
        while (!endsOptions(*p) && !isOptionGap(*p))
            ++p;
        const int length = int(p - start);
        // Room is needed for the option, its terminator and the final terminator: "a, bb)" with
        // outSize 8 stores "a" (used 2), then "bb" (2+2+2 = 6 fits, used 5), and closes at 5. A
        // text with no options leaves a single terminator.
        if (used + length + 2 > outSize)
            break;
        std::memcpy(out + used, start, size_t(length));
        used += length;
        out[used++] = '\0';
    }
    out[used] = '\0';
}

void copyBounded(char* out, int outSize, const char* text, size_t length)
{
    if (!out || outSize < 1)
        return;
    // At most outSize-1 bytes are copied, so the text may be cut but is always terminated.
    const size_t room = size_t(outSize - 1);
    const size_t count = length < room ? length : room;
    std::memcpy(out, text, count);
    out[count] = '\0';
}

}  // namespace

void ossCopyText(char* destination, const char* source, int size)
{
    copyBounded(destination, size, source ? source : "", source ? std::strlen(source) : 0);
}

OssFactory::OssFactory(const char* prefix, const char* baseFolder, char separator)
    : mPrefix(prefix ? prefix : ""), mBaseFolder(baseFolder), mSeparator(separator)
{
}

std::string OssFactory::nativeName(const char* name, char* options, int optionsSize)
{
    std::string native(std::strlen(name) + OSS_NAME_SIZE, '\0');
    for (;;) {
        translateName(name, native.data(), int(native.size()), options, optionsSize);
        // Translation writes at most size-1 characters, so a length of size-1 may be a cut result;
        // only a spare byte proves the name complete, otherwise the buffer doubles and translation
        // runs again.
        if (std::strlen(native.c_str()) + 1 < native.size())
            break;
        native.assign(native.size() * 2, '\0');
    }
    native.resize(std::strlen(native.c_str()));
    return native;
}

void OssFactory::translateName(const char* name, char* native, int nativeSize, char* options,
                               int optionsSize)
{
    if (!native || nativeSize < 1)
        return;
    int used = 0;
    // A base folder longer than the buffer fills it, leaving one byte, so the path part becomes
    // empty.
    if (mBaseFolder) {
        ossCopyText(native, mBaseFolder, nativeSize);
        used = int(std::strlen(native));
    }
    // The prefix is split off but not used here.
    char prefix[64];
    ossSplitName(name, native + used, nativeSize - used, options, optionsSize, prefix,
                 sizeof prefix);
    // Normalising covers the base folder too, so its slashes also become the separator.
    normalisePath(native);
}

// Each create method of the base factory returns null, meaning the operation is not served unless
// a derived factory overrides it.
OssLoader* OssFactory::createLoader(OssWrapper<OssLoader>*)
{
    return nullptr;
}

OssSaver* OssFactory::createSaver(OssWrapper<OssSaver>*)
{
    return nullptr;
}

OssFinder* OssFactory::createFinder(OssWrapper<OssFinder>*)
{
    return nullptr;
}

OssRemover* OssFactory::createRemover(OssWrapper<OssRemover>*)
{
    return nullptr;
}

OssMkdir* OssFactory::createMkdir(OssWrapper<OssMkdir>*)
{
    return nullptr;
}

OssRmdir* OssFactory::createRmdir(OssWrapper<OssRmdir>*)
{
    return nullptr;
}

void OssFactory::normalisePath(char* path) const
{
    const char s = mSeparator;
    for (char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            *p = s;

    // Elements between separators; an empty first element marks an
    // absolute path. "." goes when a separator stands on both sides of it;
    // ".." removes the element before it unless that is the first element
    // of a relative path (which no separator opens) or a kept "..".
    std::vector<std::string_view> elements;
    const std::string_view text(path);
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(s, begin);
        elements.push_back(text.substr(begin, end == std::string_view::npos ? end : end - begin));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    // At least one element is always pushed, so last is a valid index.
    const size_t last = elements.size() - 1;
    std::vector<std::string_view> kept;
    std::vector<bool> removable;
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string_view element = elements[i];
        // A first or last "." stays: "./a/." keeps both, while "a/./b" becomes "a/b".
        if (element == "." && i > 0 && i < last)
            continue;
        // For "/a/../b" the empty root is not removable, "a" is, and ".." pops it, giving "/b".
        if (element == ".." && !kept.empty() && kept.size() > 1 && removable.back()) {
            kept.pop_back();
            removable.pop_back();
            continue;
        }
        // A ".." right after the root of an absolute path is dropped, so "/../a" gives "/a".
        if (element == ".." && kept.size() == 1 && kept[0].empty())
            continue;
        kept.push_back(element);
        // The first element is never removable, so relative "a/../b" stays unchanged; a kept ".."
        // is not removable either, so "../../x" keeps both.
        removable.push_back(element != ".." && !(kept.size() == 1));
    }
    std::string result;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += s;
        result += kept[i];
    }
    // Dropping elements only shortens the text, so the result fits the original storage.
    std::memcpy(path, result.c_str(), result.size() + 1);
}

OssFactory* ossFindFactory(const char* name)
{
    if (!name)
        return nullptr;
    const int length = prefixLength(name);
    // The first match in table order wins.
    for (int i = 0; i < gFactoryCount; ++i) {
        const char* const prefix = gFactories[i]->prefix();
        if (int(std::strlen(prefix)) == length && std::strncmp(prefix, name, size_t(length)) == 0)
            return gFactories[i];
    }
    return nullptr;
}

bool ossRegisterFactory(OssFactory* factory)
{
    if (!factory)
        return false;
    for (int i = 0; i < gFactoryCount; ++i) {
        // A repeated prefix takes over the old index and leaves the count unchanged.
        if (std::strcmp(gFactories[i]->prefix(), factory->prefix()) == 0) {
            gFactories[i] = factory;
            return true;
        }
    }
    if (gFactoryCount >= OSS_MAX_FACTORIES)
        return false;
    gFactories[gFactoryCount++] = factory;
    return true;
}

bool ossHasFactories()
{
    return gFactoryCount > 0;
}

int ossFactoryCount()
{
    return gFactoryCount;
}

OssFactory* ossFactoryAt(int index)
{
    if (index < 0 || index >= gFactoryCount)
        return nullptr;
    return gFactories[index];
}

const char* ossNativePath(const char* name)
{
    // Shared by every call; it grows, so that a long path is never cut into
    // the name of another file.
    static std::string nativePath;
    if (!name)
        name = "";
    OssFactory* const factory = ossFindFactory(name);
    if (!factory) {
        nativePath.assign(name);
        return nativePath.c_str();
    }
    nativePath = factory->nativeName(name, nullptr, 0);
    return nativePath.c_str();
}

void ossSplitName(const char* name, char* path, int pathSize, char* options, int optionsSize,
                  char* prefix, int prefixSize)
{
    if (!name)
        name = "";
    // Everything after the first bar is the path, even if it holds further bars.
    const char* const bar = std::strchr(name, '|');
    if (!bar) {
        ossCopyText(path, name, pathSize);
        parseOptions("", options, optionsSize);
        ossCopyText(prefix, "", prefixSize);
        return;
    }
    ossCopyText(path, bar + 1, pathSize);
    const char* const paren = std::strchr(name, '(');
    // A "(" counts only before the bar; "smart(ro, x)|dir/f" gives prefix "smart", options "ro"
    // and "x", and path "dir/f".
    if (paren && paren < bar) {
        copyBounded(prefix, prefixSize, name, size_t(paren - name));
        parseOptions(paren + 1, options, optionsSize);
        return;
    }
    copyBounded(prefix, prefixSize, name, size_t(bar - name));
    parseOptions("", options, optionsSize);
}

void ossReportUnknownFactory(const char* name)
{
    if (!name)
        name = "";
    // The same cut as prefixLength, except that a name with neither character prints whole.
    const int length = int(std::strcspn(name, "|("));
    ossPrint("Unknown Ossarium filesystem '%.*s'\n", length, name);
}
