// The attribute undo record: oldest values survive, undo yields redo, merge,
// emptiness, and chunks that left the tree stay valid.
#include "vesklib/views/UndoAttrib.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const StringToken colour("colour");
const StringToken weight("weight");

TEST(UndoAttrib, KeepsOldestValueAndRestoresAbsence)
{
    RefCount<FaceChunk> face(new FaceChunk);
    face->setNumberAttr(weight, 1.0f, false);
    UndoAttrib undo;
    undo.recordNumber(face, weight);
    face->setNumberAttr(weight, 2.0f, true);
    undo.recordNumber(face, weight);
    face->setNumberAttr(weight, 3.0f, true);
    undo.recordString(face, colour); // absent
    face->setStringAttr(colour, StringToken("red"), true);
    EXPECT_FALSE(undo.isEmpty());

    const int before = face->changeCount();
    std::unique_ptr<Undo> redo(undo.undo());
    EXPECT_EQ(face->getNumberAttr(weight), 1.0f);
    EXPECT_EQ(face->getStringAttr(colour), StringToken());
    EXPECT_EQ(face->stringAttributes()->find(colour.id(), nullptr), nullptr);
    EXPECT_GT(face->changeCount(), before);

    std::unique_ptr<Undo> again(redo->undo());
    EXPECT_EQ(face->getNumberAttr(weight), 3.0f);
    EXPECT_EQ(face->getStringAttr(colour), StringToken("red"));
}

TEST(UndoAttrib, EmptyWhenSetBackAndEditTypeMerges)
{
    RefCount<FaceChunk> a(new FaceChunk);
    RefCount<FaceChunk> b(new FaceChunk);
    UndoAttrib undo;
    EXPECT_EQ(undo.editType().flags, 0);
    undo.recordNumber(a, weight);
    a->setNumberAttr(weight, 5.0f, true);
    EditType one = undo.editType();
    EXPECT_EQ(one.flags, EditType::attributes);
    EXPECT_EQ(one.type, ChunkTag::FACE);
    EXPECT_EQ(one.object, a.get());
    a->setNumberAttr(weight, 0.0f, true);
    EXPECT_TRUE(undo.isEmpty());

    auto* other = new UndoAttrib;
    other->recordNumber(b, weight);
    other->recordNumber(a, weight); // a already recorded: the older value stays
    EXPECT_TRUE(undo.merge(other));
    delete other;
    EXPECT_EQ(undo.entries().size(), 2u);
    EditType both = undo.editType();
    EXPECT_EQ(both.type, ChunkTag::FACE);
    EXPECT_EQ(both.object, nullptr);

    class Other : public Undo {
        EditType editType() const override { return {}; }
        Undo* undo() override { return nullptr; }
    } foreign;
    EXPECT_FALSE(undo.merge(&foreign));
}

// The chunk leaves the tree and its last outside reference goes: the record
// keeps it alive, so undo and redo write a live chunk (checked by ASan).
TEST(UndoAttrib, ChunkRemovedFromTreeStaysValid)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* node = new NodeChunk;
    root->addKid(node);
    auto* face = new FaceChunk;
    node->addKid(face);
    auto undo = std::make_unique<UndoAttrib>();
    undo->recordNumber(face, weight);
    face->setNumberAttr(weight, 4.0f, true);
    node->removeKid(face); // the tree's reference is gone
    root->removeKid(node);

    std::unique_ptr<Undo> redo(undo->undo());
    EXPECT_EQ(face->getNumberAttr(weight), 0.0f);
    std::unique_ptr<Undo> again(redo->undo());
    EXPECT_EQ(face->getNumberAttr(weight), 4.0f);
    undo.reset();
    redo.reset();
    again.reset(); // the last reference frees the face here
}

} // namespace
