/*
 * Tests how names of the form prefix(options)|path are split, normalised and translated into
 * native paths through the registered factories. It also covers the bounded factory table, in
 * which registering a prefix again replaces the old entry, as well as option lookup and integer
 * parsing on an open stream, the noassert option's effect on the error hook, error-code names and
 * opens under an unknown prefix. Options come back as one buffer of NUL-terminated strings, and
 * optionList turns that buffer into a vector. Factories and their prefix strings are static
 * because the registry keeps the registered factories after each test returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "oss_test_util.h"
#include "oss_wrapper.h"

namespace {

std::vector<std::string> optionList(const char* list)
{
    std::vector<std::string> options;
    // Each option is followed by its NUL and the list ends at an empty string, so the buffer ends
    // in two NULs.
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        options.emplace_back(p);
    return options;
}

struct SplitCase {
    const char* name;
    const char* prefix;
    std::vector<std::string> options;
    const char* path;
};

TEST(OssNames, SplitNameFollowsTheGrammar)
{
    // The cases set the grammar: parentheses after the bar belong to the path; a missing ')' ends
    // the options at the bar; spaces, commas and semicolons all separate options, and empty ones
    // are dropped; only the first bar splits off the path; a leading bar gives an empty prefix.
    const SplitCase cases[] = {
        {"dir/file.txt", "", {}, "dir/file.txt"},
        {"graphics|tex/a.tga", "graphics", {}, "tex/a.tga"},
        {"smart(endian, hash=7)|x.lum", "smart", {"endian", "hash=7"}, "x.lum"},
        {"data|a(1).txt", "data", {}, "a(1).txt"},
        {"a(b|c", "a", {"b"}, "c"},
        {"p( ;a,,b;c=1 )|x", "p", {"a", "b", "c=1"}, "x"},
        {"p(a|b|c", "p", {"a"}, "b|c"},
        {"|x", "", {}, "x"},
    };
    for (const SplitCase& c : cases) {
        char path[256], options[128], prefix[64];
        ossSplitName(c.name, path, sizeof path, options, sizeof options, prefix, sizeof prefix);
        EXPECT_STREQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(optionList(options), c.options) << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
    }
}

TEST(OssNames, SplitNameBoundsEveryOutput)
{
    const std::string longPath = "p(" + std::string(200, 'o') + ",short)|" + std::string(300, 'x');
    // Each output is cut to fit its own buffer together with its terminator: the path keeps 15 of
    // its 300 characters, and a 2-byte prefix buffer holds "p".
    char path[16], options[128], prefix[2];
    ossSplitName(longPath.c_str(), path, sizeof path, options, sizeof options, prefix, sizeof prefix);
    EXPECT_EQ(std::string(path), std::string(15, 'x'));
    EXPECT_STREQ(prefix, "p");
    // The 200-byte option does not fit the 128-byte area: the list stops
    // before it and stays terminated.
    EXPECT_TRUE(optionList(options).empty());

    const std::string many = "p(" + std::string(60, 'a') + "," + std::string(60, 'b') + ",c)|x";
    // Null outputs with zero size are allowed. The three options need 61 + 61 + 2 bytes plus 1 for
    // the final empty string, 125 in all, which fits in 128.
    ossSplitName(many.c_str(), nullptr, 0, options, sizeof options, nullptr, 0);
    EXPECT_EQ(optionList(options),
              (std::vector<std::string>{std::string(60, 'a'), std::string(60, 'b'), "c"}));
}

TEST(OssNames, NormalisePathTable)
{
    // In these cases ".." removes the component before it except at the start of a relative path
    // (a/../c stays, x/a/b/../../c gives x/c), cannot climb above a root (/../x gives /x), and
    // removes an empty component (a//../c gives a/c). A leading or trailing "." is kept, an inner
    // one is removed, and names that merely contain dots are left as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"a/./b/../c", "a/c"},
        {"/a/../c", "/c"},
        {"a/../c", "a/../c"},
        {"../x", "../x"},
        {"a\\b\\c", "a/b/c"},
        {"x/a/b/../../c", "x/c"},
        {"a/b/..", "a"},
        {"/../x", "/x"},
        {"./a", "./a"},
        {"a/.", "a/."},
        {"a/././b", "a/b"},
        {"a//../c", "a/c"},
        {"dir/name..txt", "dir/name..txt"},
        {"dir/..name/x", "dir/..name/x"},
        {"dir/.../x", "dir/.../x"},
        {"", ""},
    };
    OssFactory slash("", nullptr, '/');
    for (const auto& [input, expected] : cases) {
        char path[256];
        std::strcpy(path, input);
        slash.normalisePath(path);
        EXPECT_STREQ(path, expected) << input;
    }
    // The factory's separator is the one written out, so forward slashes become backslashes as
    // well.
    OssFactory backslash("", nullptr, '\\');
    char path[256] = "a/./b\\..\\c";
    backslash.normalisePath(path);
    EXPECT_STREQ(path, "a\\c");
}

TEST(OssNames, TranslationUsesTheMountedFolder)
{
    ossInit();
    // The registry keeps the pointer after the test ends, so the factory is static.
    static WinFileFactory graphics("graphics", "/app/graphics/");
    ASSERT_TRUE(ossRegisterFactory(&graphics));
    EXPECT_EQ(ossFindFactory("graphics|tex/a.tga"), &graphics);
    EXPECT_STREQ(ossNativePath("graphics|tex\\a.tga"), "/app/graphics/tex/a.tga");
    EXPECT_STREQ(ossNativePath("graphics|sub/../tex/a.tga"), "/app/graphics/tex/a.tga");
    EXPECT_STREQ(ossNativePath("dir\\file.txt"), "dir/file.txt");
    // A name under an unknown prefix comes back unchanged and has no factory, while a name with no
    // prefix goes to the default factory; prefixes are matched case-sensitively.
    EXPECT_STREQ(ossNativePath("notmounted|x.txt"), "notmounted|x.txt");
    EXPECT_EQ(ossFindFactory("notmounted|x.txt"), nullptr);
    EXPECT_EQ(ossFindFactory("plain/path"), ossFindFactory(""));
    EXPECT_EQ(ossFindFactory("Graphics|x"), nullptr);

    char native[256], options[128];
    // The "smart" factory is available after ossInit alone, and translateName splits off its
    // options just as ossSplitName does.
    ossFindFactory("smart")->translateName("smart(endian, hash=7)|x\\y.lum", native, sizeof native,
                                           options, sizeof options);
    EXPECT_STREQ(native, "x/y.lum");
    EXPECT_EQ(optionList(options), (std::vector<std::string>{"endian", "hash=7"}));

    // Long names come back whole: a cut one would name another file.
    const std::string longName = "unmounted|" + std::string(400, 'z');
    // Names longer than a 256-byte buffer are returned in full, with or without a mounted prefix.
    EXPECT_EQ(ossNativePath(longName.c_str()), longName);
    const std::string deepName = std::string(5, 'd') + "/" + std::string(900, 'e') + "\\f.tga";
    EXPECT_EQ(ossNativePath(("graphics|" + deepName).c_str()),
              "/app/graphics/" + std::string(5, 'd') + "/" + std::string(900, 'e') + "/f.tga");
    EXPECT_EQ(ossNativePath(deepName.c_str()), std::string(5, 'd') + "/" + std::string(900, 'e') + "/f.tga");
}

// A file system whose loaders open nothing, to look at options.
class NullLoader : public OssLoader {
public:
    using OssLoader::OssLoader;
    void doOpen(const char* nativeName) override
    {
        // Any native name containing "fail" makes the open fail, which gives the error-hook test a
        // failing stream without touching the disk.
        if (std::strstr(nativeName, "fail"))
            setError(OSS_FILE_NOT_FOUND);
    }
};

class NullFactory : public OssFactory {
public:
    NullFactory() : OssFactory("opt", nullptr, '/') {}
    OssLoader* createLoader(OssWrapper<OssLoader>* owner) override { return new NullLoader(this, owner); }
};

// Registered before the table is filled, so later tests find it.
void registerNullFactory()
{
    ossInit();
    static NullFactory factory;
    ossRegisterFactory(&factory);
}

TEST(OssNames, RegistrationReplacesSamePrefixAndRefusesTheThirtyThird)
{
    registerNullFactory();
    osstest::parkTestPrefixes();
    // All factories and prefix strings stay alive for the rest of the program because the registry
    // keeps the factories it accepts.
    static WinFileFactory first("exe", "/one/");
    static WinFileFactory second("exe", "/two/");
    static WinFileFactory data("data", "/nonexistent-ossarium/");
    ASSERT_TRUE(ossRegisterFactory(&data));
    ASSERT_TRUE(ossRegisterFactory(&first));
    const int count = ossFactoryCount();
    ASSERT_TRUE(ossRegisterFactory(&second));
    // Registering an existing prefix replaces the entry in its slot, so the count does not grow.
    EXPECT_EQ(ossFactoryCount(), count);
    EXPECT_EQ(ossFindFactory("exe|x"), &second);

    static std::string prefixes[40];
    static std::vector<std::unique_ptr<WinFileFactory>> fill;
    int accepted = 0;
    for (int i = 0; i < 40; ++i) {
        prefixes[i] = "fill" + std::to_string(i);
        fill.push_back(std::make_unique<WinFileFactory>(prefixes[i].c_str(), nullptr));
        // Registrations past the table's capacity return false; only the free slots that remain
        // after the earlier entries are filled.
        accepted += ossRegisterFactory(fill.back().get()) ? 1 : 0;
    }
    EXPECT_EQ(ossFactoryCount(), OSS_MAX_FACTORIES);
    EXPECT_EQ(accepted, OSS_MAX_FACTORIES - count);
    EXPECT_EQ(ossFindFactory("fill39|x"), nullptr);
    // Replacing still works on a full table.
    EXPECT_TRUE(ossRegisterFactory(&first));
    EXPECT_EQ(ossFindFactory("exe|x"), &first);
}

TEST(OssNames, OptionLookup)
{
    registerNullFactory();
    // optionInt, as the table below shows, gives 1 for a bare flag, reads 0x1F as hex (31) and 017
    // as octal (15), stops at the first non-digit (12ab gives 12) and gives 0 for a missing
    // option. findOption matches whole names only, so "hash" does not match "hashx" or "hashy",
    // and "end" does not match "endian".
    Loader loader("opt(endian, hash=0x1F, oct=017, dec=12ab, zero=0, hashx=3, last, k=v)|f");
    ASSERT_NE(loader.stream(), nullptr);
    OssLoader& s = *loader.stream();
    EXPECT_STREQ(s.findOption("endian"), "");
    EXPECT_STREQ(s.findOption("hash"), "0x1F");
    EXPECT_EQ(s.findOption("hashy"), nullptr);
    EXPECT_EQ(s.findOption("end"), nullptr);
    EXPECT_STREQ(s.findOption(nullptr), "last");
    const std::pair<const char*, int> ints[] = {
        {"endian", 1}, {"hash", 31}, {"oct", 15}, {"dec", 12}, {"zero", 0}, {"missing", 0}, {"hashx", 3},
    };
    for (const auto& [name, value] : ints)
        EXPECT_EQ(s.optionInt(name), value) << name;
}

int gHookCalls = 0;

TEST(OssNames, NoassertKeepsErrorsFromTheHook)
{
    registerNullFactory();
    ossSetErrorReports(true);
    // The hook counts the reports it receives; the previous hook and the report setting are
    // restored at the end so that other tests are not affected.
    const OssErrorHook previous = ossSetErrorHook([](int) { ++gHookCalls; });
    const std::pair<const char*, int> cases[] = {
        {"opt|fail", 1},
        {"opt(noassert)|fail", 0},
        {"opt(noassert=1)|fail", 0},
        {"opt(noassert=0)|fail", 1},
    };
    for (const auto& [name, calls] : cases) {
        gHookCalls = 0;
        Loader loader(name);
        EXPECT_EQ(loader.error(), OSS_FILE_NOT_FOUND) << name;
        EXPECT_EQ(gHookCalls, calls) << name;
    }
    ossSetErrorHook(previous);
    ossSetErrorReports(false);
}

TEST(OssNames, ErrorNames)
{
    EXPECT_STREQ(ossErrorName(0), "OK");
    EXPECT_STREQ(ossErrorName(4), "FILE_NOT_FOUND");
    EXPECT_STREQ(ossErrorName(16), "BAD_CHECKSUM");
    // Codes 0 to 16 have names; anything outside that range, negative values included, gets the
    // fallback text.
    EXPECT_STREQ(ossErrorName(17), "Eeek! Bogus error code!");
    EXPECT_STREQ(ossErrorName(-1), "Eeek! Bogus error code!");
}

TEST(OssNames, UnknownPrefixFailsWithoutAStream)
{
    ossInit();
    Loader loader("nowhere|x.bin");
    // An unknown prefix creates no stream at all, so the wrapper itself reports the end and
    // OSS_NOT_OPEN, and a second open fails as well.
    EXPECT_EQ(loader.stream(), nullptr);
    EXPECT_TRUE(loader.atEnd());
    EXPECT_EQ(loader.error(), OSS_NOT_OPEN);
    EXPECT_FALSE(loader.open("nowhere|y", 0));

    // A stacked stream whose inner name has no file system fails its open.
    Saver saver("smart|nowhere|x.bin");
    // Here the outer "smart" stream exists, but its open fails because the inner name has no file
    // system.
    ASSERT_NE(saver.stream(), nullptr);
    EXPECT_EQ(saver.error(), OSS_PATH_NOT_FOUND);
    EXPECT_FALSE(saver.stream()->isOpen());
}

}  // namespace
