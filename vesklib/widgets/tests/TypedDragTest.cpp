/*
 * Tests TypedDrag<T>, mime data that carries a range of T under a format name specific to T. The
 * payload is a 4-byte header word followed by each element as little-endian 32-bit words.
 * decodeTypedDrag accepts data only if the format matches T and the header matches the one given,
 * which TypedDragHeader::current() sets from the process id. It keeps only whole elements, and
 * decodeSingle additionally requires exactly one element.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/TypedDrag.h"

#include "Tallix/Vector/Vector3.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// The shape of the layers view's layer reference: group, index, channel token id.
struct LayerRefLike {
    int32_t group;
    int32_t index;
    int32_t channel;
};

using ColorDrag = TypedDrag<Tallix::cVector3>;
using LayerDrag = TypedDrag<LayerRefLike>;

// Writes each word low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
QByteArray littleEndianWords(std::initializer_list<uint32_t> words) {
    QByteArray bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>(word >> (8 * i)));
    return bytes;
}

// Copies the float's bytes into an integer to get its exact bit pattern without breaking aliasing
// rules.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

TEST(TypedDrag, RoundTripKeepsElementsInOrder) {
    const std::vector<Tallix::cVector3> colours = {{0.25f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.125f}};
    const ColorDrag drag(colours.begin(), colours.end(), TypedDragHeader::current());
    std::vector<Tallix::cVector3> decoded;
    ASSERT_TRUE(decodeTypedDrag(&drag, decoded, TypedDragHeader::current()));
    ASSERT_EQ(decoded.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(decoded[i].x, colours[i].x);
        EXPECT_EQ(decoded[i].y, colours[i].y);
        EXPECT_EQ(decoded[i].z, colours[i].z);
    }

    const LayerRefLike layers[] = {{3, 7, 0}, {-1, 2, 42}};
    const LayerDrag layerDrag(std::begin(layers), std::end(layers), TypedDragHeader::current());
    std::vector<LayerRefLike> decodedLayers;
    ASSERT_TRUE(decodeTypedDrag(&layerDrag, decodedLayers, TypedDragHeader::current()));
    ASSERT_EQ(decodedLayers.size(), 2u);
    // A channel of 0 and a negative group survive the round trip unchanged.
    EXPECT_EQ(decodedLayers[0].channel, 0);  // no channel stays no channel
    EXPECT_EQ(decodedLayers[1].group, -1);
    EXPECT_EQ(decodedLayers[1].channel, 42);
}

TEST(TypedDrag, PayloadIsPidThenLittleEndianWords) {
    const Tallix::cVector3 colour(0.5f, -2.0f, 3.0f);
    // An explicit header replaces the process id, so the expected bytes can be written out
    // exactly.
    const ColorDrag drag(&colour, &colour + 1, TypedDragHeader{0x01020304u});
    const QByteArray expected =
        littleEndianWords({0x01020304u, floatBits(0.5f), floatBits(-2.0f), floatBits(3.0f)});
    EXPECT_EQ(drag.data(ColorDrag::formatName()), expected);
    // Exactly one format is offered, and each element type has a format name of its own.
    EXPECT_EQ(drag.formats(), QStringList{ColorDrag::formatName()});
    EXPECT_TRUE(ColorDrag::formatName().startsWith("vesklib::TypedDrag<"));
    EXPECT_NE(ColorDrag::formatName(), LayerDrag::formatName());
}

TEST(TypedDrag, RefusesForeignShortAndOtherData) {
    // The case table builds payloads by hand with this process's id as the header, matching
    // TypedDragHeader::current().
    const uint32_t pid = static_cast<uint32_t>(getpid());
    const QString format = LayerDrag::formatName();
    struct Case {
        const char* what;
        QByteArray bytes;
        bool accepted;
        size_t elements;
    };
    const QByteArray element = littleEndianWords({1, 2, 3});
    // A header alone is a valid drag with no elements. A trailing fragment shorter than one
    // element is dropped. A different header, or fewer than four bytes, is refused.
    const Case cases[] = {
        {"own process", littleEndianWords({pid}) + element, true, 1},
        {"header only", littleEndianWords({pid}), true, 0},
        {"trailing partial element", littleEndianWords({pid}) + element + QByteArray(5, 'x'), true, 1},
        {"another process", littleEndianWords({pid + 1}) + element, false, 0},
        {"empty", QByteArray(), false, 0},
        {"one byte", QByteArray(1, char(pid & 0xff)), false, 0},
        {"three bytes", littleEndianWords({pid}).left(3), false, 0},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setData(format, c.bytes);
        // The output starts with one element, so an expected size of 0 for refused data shows that
        // decoding empties the vector even when it fails.
        std::vector<LayerRefLike> out = {{9, 9, 9}};
        EXPECT_EQ(decodeTypedDrag(&data, out, TypedDragHeader::current()), c.accepted) << c.what;
        EXPECT_EQ(out.size(), c.elements) << c.what;
    }

    // The right bytes under another element type's format are not a layer drag.
    QMimeData colourData;
    colourData.setData(ColorDrag::formatName(), littleEndianWords({pid}) + element);
    std::vector<LayerRefLike> out;
    EXPECT_FALSE(decodeTypedDrag(&colourData, out, TypedDragHeader::current()));
    // Null mime data is refused as well.
    EXPECT_FALSE(decodeTypedDrag<LayerRefLike>(nullptr, out, TypedDragHeader::current()));
}

TEST(TypedDrag, SingleNeedsExactlyOneElement) {
    const LayerRefLike one = {1, 2, 3};
    const LayerRefLike two[] = {{1, 2, 3}, {4, 5, 6}};
    const LayerDrag single(&one, &one + 1, TypedDragHeader::current());
    const LayerDrag pair(std::begin(two), std::end(two), TypedDragHeader::current());
    // An empty range still makes a valid drag, but decodeSingle rejects both it and the
    // two-element drag.
    const LayerDrag none(&one, &one, TypedDragHeader::current());
    LayerRefLike out{};
    EXPECT_TRUE(decodeSingle(&single, out, TypedDragHeader::current()));
    EXPECT_EQ(out.index, 2);
    EXPECT_FALSE(decodeSingle(&pair, out, TypedDragHeader::current()));
    EXPECT_FALSE(decodeSingle(&none, out, TypedDragHeader::current()));
}
