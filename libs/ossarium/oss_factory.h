#pragma once

// File names ("prefix(options)|path"), the table of mounted file systems
// and the translation of names into native paths.

#include <string>

template <class T> class OssWrapper;
class OssLoader;
class OssSaver;
class OssFinder;
class OssRemover;
class OssMkdir;
class OssRmdir;

constexpr int OSS_MAX_FACTORIES = 32;

class OssFactory {
public:
    // Neither text is copied: both must outlive the factory.
    OssFactory(const char* prefix, const char* baseFolder, char separator);
    OssFactory(const OssFactory&) = delete;
    OssFactory& operator=(const OssFactory&) = delete;
    virtual ~OssFactory() = default;

    virtual void translateName(const char* name, char* native, int nativeSize, char* options,
                               int optionsSize);
    // The whole native name, however long: a name cut short would name
    // another file.
    std::string nativeName(const char* name, char* options, int optionsSize);
    virtual OssLoader* createLoader(OssWrapper<OssLoader>* owner);
    virtual OssSaver* createSaver(OssWrapper<OssSaver>* owner);
    virtual OssFinder* createFinder(OssWrapper<OssFinder>* owner);
    virtual OssRemover* createRemover(OssWrapper<OssRemover>* owner);
    virtual OssMkdir* createMkdir(OssWrapper<OssMkdir>* owner);
    virtual OssRmdir* createRmdir(OssWrapper<OssRmdir>* owner);

    // Rewrites a native path in place: both slash kinds become the
    // separator, "." elements go, and ".." removes the element before it.
    void normalisePath(char* path) const;

    const char* prefix() const { return mPrefix; }
    const char* baseFolder() const { return mBaseFolder; }
    char separator() const { return mSeparator; }

protected:
    const char* mPrefix;
    const char* mBaseFolder;
    char mSeparator;
};

// The registered factory whose prefix equals the text before the name's
// first "(" or "|" (the empty prefix when it has neither), or null.
OssFactory* ossFindFactory(const char* name);
// Replaces a factory of the same prefix or appends; false when the table
// is full (32 entries).
bool ossRegisterFactory(OssFactory* factory);
bool ossHasFactories();
int ossFactoryCount();
OssFactory* ossFactoryAt(int index);
// Registers the default file systems once ("" and "smart") and switches
// error reports off.
void ossInit();

// The native path of a name, in a shared buffer that the next call
// overwrites; a name without a factory comes back unchanged. The path is
// never cut, whatever its length.
const char* ossNativePath(const char* name);

// Splits a name into path, option list (terminated strings closed by an
// empty one) and prefix; any output may be null.
void ossSplitName(const char* name, char* path, int pathSize, char* options, int optionsSize,
                  char* prefix, int prefixSize);

// Prints "Unknown Ossarium filesystem '%.*s'\n" for the prefix of a name.
void ossReportUnknownFactory(const char* name);
