/*
 * Builds LUM files byte by byte and checks which ones the loader accepts, returning a root, and
 * which it rejects with null. Helpers write little-endian ints, records (tag, kid count, payload
 * size, payload, kids) and a file header (magic, version, revision, total size). Other helpers
 * then corrupt the total or cut the file short. Each named case is one parameter of a single test.
 */
#include "SceneTestUtil.h"

#include "scene/model/ChunkTag.h"
#include "scene/lum/LumFile.h"
#include "scene/model/RootChunk.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

void putInt(Bytes& out, int32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void putFloat(Bytes& out, float value) {
    int32_t bits;
    memcpy(&bits, &value, 4);
    putInt(out, bits);
}

// Kids follow the payload and are not counted in its size. kidCount is written as given, so it can
// disagree with the kids actually appended.
Bytes record(const char* tag, int32_t kidCount, const Bytes& data, const Bytes& kids = {}) {
    Bytes out;
    putInt(out, makeChunkTag(tag));
    putInt(out, kidCount);
    putInt(out, static_cast<int32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), kids.begin(), kids.end());
    return out;
}

// The 16-byte header holds the magic, four version bytes, revision 7 and a total size that
// includes the header itself.
Bytes file(const Bytes& top, const char* version = "001\n") {
    Bytes out = {'L', 'U', 'M', '\n'};
    out.insert(out.end(), version, version + 4);
    putInt(out, 7);
    putInt(out, static_cast<int32_t>(16 + top.size()));
    out.insert(out.end(), top.begin(), top.end());
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes ints(std::initializer_list<int32_t> values) {
    Bytes out;
    for (const int32_t v : values)
        putInt(out, v);
    return out;
}

// Places the given kid under a NODE with a zeroed 48-byte payload, which sits under ROOT.
Bytes rootWith(const Bytes& nodeKid) { return record("ROOT", 1, {}, record("NODE", 1, Bytes(48, 0), nodeKid)); }

// A node with three vertices before the given kid, so faces can attach.
Bytes rootWithVerts(const Bytes& nodeKid) {
    Bytes kids = record("VERT", 0, Bytes(3 * 12, 0));
    kids.insert(kids.end(), nodeKid.begin(), nodeKid.end());
    return record("ROOT", 1, {}, record("NODE", 2, Bytes(48, 0), kids));
}

// Stacks depth TOOL records, each the only kid of the next, under ROOT. For example, depth 3 gives
// ROOT, TOOL, TOOL, TOOL.
Bytes nested(int depth) {
    Bytes inner = record("TOOL", 0, {'t', 0});
    for (int i = 1; i < depth; ++i)
        inner = record("TOOL", 1, {'t', 0}, inner);
    return file(record("ROOT", 1, {}, inner));
}

// name becomes the test's suffix through the name generator passed at the end of the
// instantiation.
struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool loads;
};

class SceneLumMalformed : public ::testing::TestWithParam<Case> {};

// Writes each case's bytes to a fresh temp file and expects a root exactly when loads is true.
TEST_P(SceneLumMalformed, LoadsOrIsRejected) {
    SceneTempDir dir;
    const std::string path = dir.file("case.lum");
    writeBytes(path, GetParam().make());
    RefCount<RootChunk> root(loadLumFile(path.c_str()));
    EXPECT_EQ(root.get() != nullptr, GetParam().loads);
}

const Bytes plainRoot = record("ROOT", 0, {});

// Overwrites the total at offset 12 in host byte order with the byte count plus delta. Delta 0
// makes the total right again after the bytes were edited.
Bytes withTotal(Bytes bytes, int delta) {
    const int32_t total = static_cast<int32_t>(bytes.size()) + delta;
    memcpy(bytes.data() + 12, &total, 4);
    return bytes;
}

Bytes truncated(Bytes bytes, size_t keep) {
    bytes.resize(keep);
    // Below 16 bytes there is no whole total field to rewrite, so the original total stays. From
    // 16 bytes up the total is made to match, so only the cut is wrong.
    return keep >= 16 ? withTotal(bytes, 0) : bytes;
}

// Five count bytes 1, 1, 1, 0, 0 followed by indices 0, 1, 2.
const Bytes faceOk = [] {
    Bytes data = {1, 1, 1, 0, 0};
    const Bytes idx = ints({0, 1, 2});
    data.insert(data.end(), idx.begin(), idx.end());
    return data;
}();

// A face in a node of three vertices; its indices cycle through them.
Bytes faceWithCounts(std::initializer_list<uint8_t> counts) {
    // For counts {3, 1, 3, 1, 0} the sum is 8, giving indices 0, 1, 2, 0, 1, 2, 0, 1.
    Bytes data(counts);
    int total = 0;
    for (const uint8_t c : counts)
        total += c;
    for (int p = 0; p < total; ++p)
        putInt(data, p % 3);
    return file(rootWithVerts(record("FACE", 0, data)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLumMalformed,
    ::testing::Values(
        Case{"plain", [] { return file(plainRoot); }, true},
        Case{"version002", [] { return file(plainRoot, "002\n"); }, true},
        Case{"version000", [] { return file(plainRoot, "000\n"); }, false},
        Case{"version01a", [] { return file(plainRoot, "01a\n"); }, false},
        Case{"carriageReturn", [] { return file(plainRoot, "001\r"); }, false},
        Case{"badMagic", [] { Bytes b = file(plainRoot); b[0] = 'X'; return b; }, false},
        Case{"sizeOneShort", [] { return withTotal(file(plainRoot), -1); }, false},
        Case{"sizeOneLong", [] { return withTotal(file(plainRoot), 1); }, false},
        Case{"trailingGarbage", [] { Bytes b = file(plainRoot); b.push_back(0); return withTotal(b, 0); }, false},
        Case{"topLevelNode", [] { return file(record("NODE", 0, Bytes(48, 0))); }, false},
        Case{"twoTopRecords", [] { Bytes b = file(plainRoot); b.insert(b.end(), plainRoot.begin(), plainRoot.end()); return withTotal(b, 0); }, false},
        Case{"emptyBody", [] { return file({}); }, false},
        Case{"headerOnly", [] { return truncated(file(plainRoot), 10); }, false},
        Case{"cutInsideRecordHeader", [] { return truncated(file(plainRoot), 22); }, false},
        Case{"cutInsideKid", [] { Bytes b = file(rootWith(record("ANIM", 0, Bytes(48, 0)))); return truncated(b, b.size() - 5); }, false},
        Case{"negativeDataSize", [] { Bytes r = record("ROOT", 0, {}); memcpy(r.data() + 8, "\xff\xff\xff\xff", 4); return file(r); }, false},
        Case{"dataBeyondFile", [] { Bytes r = record("ROOT", 0, {}); putInt(r, 0); memcpy(r.data() + 8, "\x40\x00\x00\x00", 4); return file(r); }, false},
        Case{"negativeKidCount", [] { return file(record("ROOT", -1, {})); }, false},
        Case{"hugeKidCount", [] { return file(record("ROOT", 0x7fffffff, {}, record("ID", 0, {'a', 0}))); }, false},
        Case{"stringWithoutZero", [] { return file(record("ROOT", 1, {}, record("TEX", 0, {'a', 'b'}))); }, false},
        Case{"shortPayloadSkipped", [] { return file(record("ROOT", 2, {}, concat(record("ID", 0, {'a', 0, 'x', 'y'}), record("ID", 0, {'b', 0})))); }, true},
        Case{"anim50Bytes", [] { return file(rootWith(record("ANIM", 0, Bytes(50, 0)))); }, false},
        Case{"anim24Floats", [] { return file(rootWith(record("ANIM", 0, Bytes(96, 0)))); }, true},
        Case{"vertNotMultipleOf12", [] { return file(rootWith(record("VERT", 0, Bytes(13, 0)))); }, false},
        Case{"faceTriangle", [] { return file(rootWithVerts(record("FACE", 0, faceOk))); }, true},
        Case{"faceStrip", [] { return faceWithCounts({3, 1, 3, 1, 0}); }, true},
        Case{"facePatch", [] { return faceWithCounts({3, 3, 3, 3, 4}); }, true},
        Case{"faceEdgeOfZero", [] { return faceWithCounts({0, 1, 1, 0, 0}); }, false},
        Case{"faceEdgeOfTwo", [] { return faceWithCounts({1, 2, 1, 0, 0}); }, false},
        Case{"faceEdgeOfFive", [] { return faceWithCounts({1, 1, 5, 0, 0}); }, false},
        Case{"faceFourthEdgeOfTwo", [] { return faceWithCounts({1, 1, 1, 2, 0}); }, false},
        Case{"faceAllZero", [] { return faceWithCounts({0, 0, 0, 0, 0}); }, false},
        Case{"faceWithoutVerts", [] { return file(rootWith(record("FACE", 0, faceOk))); }, false},
        Case{"faceNegativeCount", [] { Bytes d = faceOk; d[3] = 0xff; return file(rootWithVerts(record("FACE", 0, d))); }, false},
        Case{"faceCountsOver16", [] { Bytes d = {8, 8, 1, 0, 0}; Bytes idx(17 * 4, 0); d.insert(d.end(), idx.begin(), idx.end()); return file(rootWith(record("FACE", 0, d))); }, false},
        Case{"faceHugeCountsShortData", [] { return file(rootWith(record("FACE", 0, {127, 127, 127, 127, 127}))); }, false},
        Case{"edgeTwoInts", [] { return file(rootWith(record("EDGE", 0, ints({1, 2})))); }, true},
        Case{"edgeThreeInts", [] { return file(rootWith(record("EDGE", 0, ints({1, 2, 3})))); }, false},
        Case{"edgeFiveInts", [] { return file(rootWith(record("EDGE", 0, ints({1, 2, 3, 4, 5})))); }, false},
        Case{"garbHugeCount", [] {
            // Payload: the string "m", an int 0, the string "uv", then a count of 0x10000000 with
            // no values after it.
            Bytes d = {'m', 0};
            putInt(d, 0);
            d.push_back('u'); d.push_back('v'); d.push_back(0);
            putInt(d, 0x10000000);
            return file(rootWithVerts(record("FACE", 1, faceOk, record("GARB", 0, d))));
        }, false},
        Case{"garbNegativeCount", [] {
            // Same layout with the string "u" and a count of -3.
            Bytes d = {'m', 0};
            putInt(d, 0);
            d.push_back('u'); d.push_back(0);
            putInt(d, -3);
            return file(rootWithVerts(record("FACE", 1, faceOk, record("GARB", 0, d))));
        }, false},
        Case{"garbOk", [] {
            // A count of 1 followed by three floats, including NaN and 1e38. The case must load,
            // so such values are not rejected.
            Bytes d = {'m', 0};
            putInt(d, 0);
            d.push_back('u'); d.push_back(0);
            putInt(d, 1);
            putFloat(d, 0.5f); putFloat(d, NAN); putFloat(d, 1e38f);
            return file(rootWithVerts(record("FACE", 1, faceOk, record("GARB", 0, d))));
        }, true},
        Case{"nestingAtLimit", [] { return nested(1999); }, true},
        Case{"nestingTooDeep", [] { return nested(5000); }, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A missing file and a null name both give null.
TEST(SceneLumMalformedFile, MissingFileAndNullName) {
    EXPECT_EQ(loadLumFile("/nonexistent/folder/none.lum"), nullptr);
    EXPECT_EQ(loadLumFile(nullptr), nullptr);
}

}  // namespace
