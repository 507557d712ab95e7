#pragma once

#include "malvor/tests/MalvorTestSupport.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace scenetest {

using malvortest::Outcome;
using malvortest::TempDir;

// Runs script lines through the malvor program; leading "msg..." settings
// go before the script on the command line.
inline Outcome runMalvor(const TempDir& dir, std::vector<std::string> lines) {
    size_t settings = 0;
    while (settings < lines.size() && lines[settings].rfind("msg", 0) == 0)
        ++settings;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(settings), "-");
    return malvortest::runProgram(lines, dir);
}

inline bool shows(const Outcome& outcome, const std::string& text) {
    return outcome.output.find(text) != std::string::npos;
}

template <class T>
T* named(const char* name) {
    T* const chunk = new T;
    chunk->setStringAttr(tokName, StringToken(name), true);
    return chunk;
}

// A node holding a vertex list and one quad (or triangle) over it.
inline NodeChunk* meshNode(const char* name, const std::vector<Tallix::cVector3>& positions) {
    NodeChunk* const node = named<NodeChunk>(name);
    auto* const verts = new VertChunk;
    node->addKid(verts);
    for (const Tallix::cVector3& p : positions)
        verts->addVertex(p);
    auto* const face = new FaceChunk;
    const int32_t indices[] = {0, 1, 2, 3};
    face->setVertices(1, 1, 1, positions.size() > 3 ? 1 : 0, 0, indices);
    node->addKid(face);
    return node;
}

inline std::vector<Tallix::cVector3> square(float z) {
    return {{1, 1, 1}, {2, 0, z}, {3, 1, z}, {0, 2, z}};
}

// Three materials m1..m3 (with "kind" a, b, b) and a texture.
inline RefCount<RootChunk> materialScene() {
    RefCount<RootChunk> root(new RootChunk);
    const char* const kinds[] = {"a", "b", "b"};
    const char* const names[] = {"m1", "m2", "m3"};
    for (int i = 0; i < 3; ++i) {
        MatChunk* const material = named<MatChunk>(names[i]);
        material->setStringAttr(StringToken("kind"), StringToken(kinds[i]), true);
        root->addKid(material);
    }
    root->addKid(named<TexChunk>("t1"));
    return root;
}

// Three sibling nodes n1..n3, each with one quad; n1's first vertex is (1, 1, 1).
inline RefCount<RootChunk> nodeScene() {
    RefCount<RootChunk> root(new RootChunk);
    root->addKid(meshNode("n1", square(0)));
    root->addKid(meshNode("n2", square(1)));
    root->addKid(meshNode("n3", square(2)));
    return root;
}

// One node with a quad wearing material m1 with a "uv" channel of
// (0.25, 0.5, 7) per corner.
inline RefCount<RootChunk> garbScene() {
    RefCount<RootChunk> root(new RootChunk);
    MatChunk* const material = named<MatChunk>("m1");
    root->addKid(material);
    NodeChunk* const node = meshNode("n1", square(0));
    root->addKid(node);
    FaceChunk* const face = node->faces().first();
    auto* const garb = new GarbChunk;
    face->addKid(garb);
    garb->setMaterial(material);
    garb->setChannel(StringToken("uv"), std::vector<Tallix::cVector3>(4, Tallix::cVector3(0.25f, 0.5f, 7.0f)));
    return root;
}

inline std::string save(const TempDir& dir, const RefCount<RootChunk>& root, const std::string& name) {
    const std::string path = dir.path + "/" + name;
    EXPECT_TRUE(saveLumFile(root.get(), path.c_str(), ""));
    return path;
}

inline RefCount<RootChunk> load(const std::string& path) {
    return RefCount<RootChunk>(loadLumFile(path.c_str()));
}

}  // namespace scenetest
