#pragma once

#include "vesklib/docs/VeskDoc.h"

#include "scene/base/RefCount.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"

#include <string>
#include <vector>

class TestDoc : public VeskDoc {
public:
    void newDocument() override {}
    bool read(const std::string&) override { return true; }
    bool write(const std::string&) override { return true; }
};

class TestOwner : public ActiveThing {
public:
    bool isActive() const override { return true; }
};

// A root holding one selected node with the given number of faces; faces
// whose index is in selected are selected.
inline RefCount<RootChunk> sceneWithFaces(int faces, std::vector<int> selected, NodeChunk** nodeOut = nullptr)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* node = new NodeChunk;
    root->addKid(node);
    node->setStringAttr(StringToken("sel"), StringToken("sel"), false);
    for (int i = 0; i < faces; ++i) {
        auto* face = new FaceChunk;
        node->addKid(face);
        for (int s : selected)
            if (s == i)
                face->setStringAttr(StringToken("sel"), StringToken("sel"), false);
    }
    if (nodeOut)
        *nodeOut = node;
    return root;
}

// Selects every node of the root and their faces, and the materials whose
// shader is the given one.
inline void selectScene(RootChunk* root, const char* materialShader)
{
    const StringToken sel("sel");
    root->nodes().main().forEach([&](NodeChunk* node) {
        node->setStringAttr(sel, sel, false);
        node->faces().main().forEach([&](FaceChunk* face) { face->setStringAttr(sel, sel, false); });
    });
    root->materials().main().forEach([&](MatChunk* material) {
        if (material->getStringAttr(StringToken("shader")) == StringToken(materialShader))
            material->setStringAttr(sel, sel, false);
    });
}
