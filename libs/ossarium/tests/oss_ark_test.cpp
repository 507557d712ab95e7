/*
 * Tests the archive factory end to end. Each case builds archives with a Python script, packing
 * members or the whole body with the LZSS and LZHUF savers, then reads members by name through
 * registered factories. The fixture mounts an ArkFactory on src/, and mountCache adds a copying
 * factory so archives are copied into cache/ when used. Archive state is global, so
 * arkCloseArchive runs at set-up, at tear-down and before each rebuilt archive. Tear-down
 * registers static factories under "ark" and "copy" before the fixture's own factories are
 * destroyed with it.
 */
#include <gtest/gtest.h>

#include "ark/oss_ark.h"
#include "lzhuf/oss_lzhuf_pack.h"
#include "lzss/oss_lzss_pack.h"
#include "oss_test_util.h"
#include "win/oss_copying_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;

class OssArk : public osstest::MountedFolder {
protected:
    void SetUp() override
    {
        MountedFolder::SetUp();
        // An archive left open by an earlier test is closed before new factories are registered.
        arkCloseArchive();
        arkSetKeepOpen(true);
        mSource = mBase + "src/";
        mCache = mBase + "cache/";
        ASSERT_EQ(mkdir(path("src").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(path("src/levels").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(path("cache").c_str(), 0777), 0);
        mPlain = std::make_unique<ArkFactory>("ark", mSource.c_str(), nullptr, nullptr);
        ossRegisterFactory(mPlain.get());
        // Mixes small random members with long repetitive text that the packers can compress.
        mMembers = {
            {"map.bin", osstest::randomBytes(3000, 1)},
            {"Tex.bin", osstest::randomBytes(10, 2)},
            {"lz1.bin", text(20000)},
            {"lz2.bin", text(30000)},
            {"odd.bin", osstest::randomBytes(5, 3)},
        };
    }
    void TearDown() override
    {
        arkCloseArchive();
        static ArkFactory parked("ark", "/nonexistent-ossarium/", nullptr, nullptr);
        static CopyingFileFactory copies("copy", "/nonexistent-ossarium/");
        ossRegisterFactory(&parked);
        ossRegisterFactory(&copies);
        MountedFolder::TearDown();
    }

    static Bytes text(size_t size)
    {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t("archives keep members "[i % 22] + (i / 700) % 3);
        return bytes;
    }

    template <class PackSaver>
    void packFile(const std::string& from, const std::string& to)
    {
        const Bytes bytes = osstest::readFile(from);
        // Built without a factory or owner and opened on a plain path.
        PackSaver saver(nullptr, nullptr);
        ASSERT_TRUE(saver.open(to.c_str()));
        saver.write(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(saver.close());
    }

    // Members: map stored, Tex type 9, lz1 packed with lzss, lz2 with lzhuf,
    // odd stored.
    void makeArchive(const std::string& archive, int bodyType, const char* corruption = "none")
    {
        const int types[] = {0, 9, 1, 2, 0};
        // The script receives the body path, the body type and the corruption keyword, then
        // name:type:path for each member.
        std::string command = std::string(VESK_PYTHON) + " '" + VESK_TESTDATA_DIR + "/ossarium/make_ark.py' '" +
                              path("body.bin") + "' " + std::to_string(bodyType == 0 ? 0 : bodyType) + " " +
                              corruption;
        for (size_t i = 0; i < mMembers.size(); ++i) {
            const std::string raw = path("member" + std::to_string(i));
            osstest::writeFile(raw, mMembers[i].second);
            std::string stored = raw;
            if (types[i] == 1) {
                stored += ".lzss";
                packFile<LzssSaver>(raw, stored);
            } else if (types[i] == 2) {
                stored += ".lzhuf";
                packFile<LzhufSaver>(raw, stored);
            }
            command += " " + mMembers[i].first + ":" + std::to_string(types[i]) + ":'" + stored + "'";
        }
        osstest::run(command);
        // A stored body is the script's output used as the archive unchanged.
        if (bodyType == 0) {
            ASSERT_EQ(rename(path("body.bin").c_str(), archive.c_str()), 0);
            return;
        }
        if (bodyType == 1)
            packFile<LzssSaver>(path("body.bin"), path("body.packed"));
        else
            packFile<LzhufSaver>(path("body.bin"), path("body.packed"));
        // A packed archive is four header bytes, the first holding the body type, followed by the
        // packed body.
        Bytes file = {uint8_t(bodyType), 0, 0, 0};
        const Bytes packed = osstest::readFile(path("body.packed"));
        file.insert(file.end(), packed.begin(), packed.end());
        osstest::writeFile(archive, file);
    }

    Bytes readMember(const std::string& name, int* error)
    {
        // The Loader opens in its constructor; when it holds no stream, error() returns NOT_OPEN.
        Loader loader(name.c_str());
        *error = loader.error();
        Bytes bytes;
        if (*error != OSS_OK)
            return bytes;
        // bytesLeft is clamped so that a negative value cannot turn into a huge resize.
        bytes.resize(size_t(std::max(loader->bytesLeft(), 0)));
        loader->read(bytes.data(), int(bytes.size()));
        *error = loader.error();
        return bytes;
    }

    void expectAllMembers(const char* prefix)
    {
        for (const auto& [name, bytes] : mMembers) {
            int error = -1;
            EXPECT_EQ(readMember(std::string(prefix) + "levels/l1/" + name, &error), bytes) << name;
            EXPECT_EQ(error, OSS_OK) << name;
        }
    }

    // Archives read through a copying reader that leaves a copy in the cache.
    void mountCache()
    {
        mCopies = std::make_unique<CopyingFileFactory>("copy", mSource.c_str());
        ossRegisterFactory(mCopies.get());
        mTemplate = "copy(" + mCache + "*)|";
        mCached = std::make_unique<ArkFactory>("ark", mSource.c_str(), mCache.c_str(), mTemplate.c_str());
        ossRegisterFactory(mCached.get());
    }

    std::string mSource;
    std::string mCache;
    std::string mTemplate;
    std::unique_ptr<CopyingFileFactory> mCopies;
    std::unique_ptr<ArkFactory> mCached;
    std::unique_ptr<ArkFactory> mPlain;
    std::vector<std::pair<std::string, Bytes>> mMembers;
};

TEST_F(OssArk, StoredAndPackedBodiesServeEveryMember)
{
    // Body types 0, 1 and 2: stored, LZSS-packed and LZHUF-packed.
    for (const int bodyType : {0, 1, 2}) {
        arkCloseArchive();
        makeArchive(path("src/levels/l1.ark"), bodyType);
        expectAllMembers("ark|");
        int error = -1;
        // Member names match regardless of case, and backslashes are accepted as separators.
        EXPECT_EQ(readMember("ark|levels/l1/MAP.BIN", &error), mMembers[0].second) << bodyType;
        EXPECT_EQ(readMember("ark|levels\\l1\\tex.BIN", &error), mMembers[1].second) << bodyType;
        readMember("ark|levels/l1/absent.bin", &error);
        EXPECT_EQ(error, OSS_FILE_NOT_FOUND);
    }
    int error = -1;
    // There is no l2 archive, so the lookup must fail.
    readMember("ark|levels/l2/map.bin", &error);
    EXPECT_EQ(error, OSS_FILE_NOT_FOUND);
}

TEST_F(OssArk, CorruptDirectoriesAreRefused)
{
    // The script interprets each keyword, and every resulting archive must make the read fail.
    for (const char* corruption : {"big", "table", "unterminated", "negative", "long"}) {
        arkCloseArchive();
        makeArchive(path("src/levels/l1.ark"), 0, corruption);
        int error = OSS_OK;
        EXPECT_EQ(readMember("ark|levels/l1/map.bin", &error), Bytes{}) << corruption;
        EXPECT_NE(error, OSS_OK) << corruption;
    }
    // A six-byte archive must also be refused.
    Bytes shortFile = {0, 0, 0, 0, 100, 0};
    arkCloseArchive();
    osstest::writeFile(path("src/levels/l1.ark"), shortFile);
    int error = OSS_OK;
    readMember("ark|levels/l1/map.bin", &error);
    EXPECT_NE(error, OSS_OK);
}

// A packed member whose data ends early claims 2 GiB; it must stop at its own
// last byte instead of reading the next member or zeros past the file's end.
TEST_F(OssArk, CutPackedMembersEndAtTheirOwnBytes)
{
    const Bytes cutLzss = {0xff, 0xff, 0xff, 0x7f, 0xff, 'a', 'b', 'c'};
    const Bytes cutLzhuf = {0xff, 0xff, 0xff, 0x7f, 0x12, 0x34};
    const Bytes next = osstest::randomBytes(40, 4);
    osstest::writeFile(path("cut.lzss"), cutLzss);
    osstest::writeFile(path("cut.lzhuf"), cutLzhuf);
    osstest::writeFile(path("next.bin"), next);
    for (const char* member : {"a.bin:1:", "b.bin:2:"}) {
        SCOPED_TRACE(member);
        arkCloseArchive();
        const std::string packed = member[0] == 'a' ? path("cut.lzss") : path("cut.lzhuf");
        osstest::run(std::string(VESK_PYTHON) + " '" + VESK_TESTDATA_DIR + "/ossarium/make_ark.py' '" +
                     path("src/levels/l1.ark") + "' 0 none " + member + "'" + packed + "' z.bin:0:'" +
                     path("next.bin") + "'");
        // Keeps the archive small, so a read of 1 MiB could only return a large count by reading
        // past the member.
        ASSERT_LT(osstest::readFile(path("src/levels/l1.ark")).size(), 200u);

        // The first five characters give "a.bin" or "b.bin".
        Loader loader((std::string("ark|levels/l1/") + std::string(member, 5)).c_str());
        ASSERT_EQ(loader.error(), OSS_OK);
        Bytes bytes(1 << 20);
        const int got = loader->read(bytes.data(), int(bytes.size()));
        EXPECT_LT(got, 1024);
        EXPECT_EQ(loader.error(), OSS_END_OF_FILE);
        loader.close();

        int error = -1;
        // The member stored after the cut one must still read intact.
        EXPECT_EQ(readMember("ark|levels/l1/z.bin", &error), next);
        EXPECT_EQ(error, OSS_OK);
    }
}

TEST_F(OssArk, HashHitsAreConfirmedByName)
{
    // With the "liar" directory, ghost.bin must not be served, while the real members must still
    // be found.
    makeArchive(path("src/levels/l1.ark"), 0, "liar");
    int error = OSS_OK;
    readMember("ark|levels/l1/ghost.bin", &error);
    EXPECT_EQ(error, OSS_FILE_NOT_FOUND);
    expectAllMembers("ark|");
}

TEST_F(OssArk, ArchivesAreCopiedToTheCacheOnFirstUse)
{
    makeArchive(path("src/levels/l1.ark"), 0);
    mountCache();

    // odd.bin lies after map.bin: reading it first and then map.bin goes
    // backwards, which reopens the archive from the finished copy.
    int error = -1;
    EXPECT_EQ(readMember("ark|levels/l1/odd.bin", &error), mMembers[4].second);
    // The first read leaves no cache copy yet.
    EXPECT_FALSE(osstest::exists(mCache + "levels/l1.ark"));
    EXPECT_EQ(readMember("ark|levels/l1/map.bin", &error), mMembers[0].second);
    EXPECT_EQ(error, OSS_OK);
    EXPECT_EQ(osstest::readFile(mCache + "levels/l1.ark"), osstest::readFile(path("src/levels/l1.ark")));

    // With the cache copy present the source is not needed.
    arkCloseArchive();
    // Deleting the source shows that the members now come from the cache copy.
    ASSERT_EQ(unlink(path("src/levels/l1.ark").c_str()), 0);
    expectAllMembers("ark|");
    arkCloseArchive();
}

TEST_F(OssArk, NocopyReadsWhereTheArchiveLies)
{
    makeArchive(path("src/levels/l1.ark"), 0);
    mountCache();
    // With the nocopy option, reads go to the source archive and leave no copy behind.
    expectAllMembers("ark(nocopy)|");
    arkCloseArchive();
    EXPECT_FALSE(osstest::exists(mCache + "levels/l1.ark"));
}

TEST_F(OssArk, NameHash)
{
    EXPECT_EQ(arkNameHash("abc"), 96354u);
    // The hash ignores case, and an empty name hashes to 0.
    EXPECT_EQ(arkNameHash("ABC"), 96354u);
    EXPECT_EQ(arkNameHash(""), 0u);
}

}  // namespace
