#include "MeshTestUtil.h"
#include "SceneTestUtil.h"

#include "scene/chunks/EdgeIndex.h"
#include "scene/lum/LumFile.h"
#include "scene/model/KidWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <random>

namespace {

using Key = std::array<int32_t, 4>;

Key keyOf(const EdgeDesc& desc) { return Key{desc.indices[0], desc.indices[1], desc.indices[2], desc.indices[3]}; }

RefCount<EdgeChunk> makeEdge(const Key& key) {
    RefCount<EdgeChunk> edge(new EdgeChunk);
    EdgeDesc desc;
    std::copy(key.begin(), key.end(), desc.indices);
    desc.count = key[2] < 0 ? 2 : 4;
    edge->setDesc(desc);
    return edge;
}

// The index against an ordered map through random insertions and removals,
// over dense vertex numbers (with fans of many edges at one vertex) and over
// sparse ones, so that both ways of sorting are taken.
TEST(SceneEdgeIndex, AgreesWithAnOrderedSetThroughInsertionsAndRemovals) {
    struct Universe {
        const char* name;
        std::function<Key(std::mt19937&)> draw;
    };
    const Universe universes[] = {
        {"dense", [](std::mt19937& random) {
             const int32_t a = static_cast<int32_t>(random() % 300) - 1;
             const int32_t b = a + 1 + static_cast<int32_t>(random() % 40);
             if (random() % 5 == 0)
                 return Key{a, b, b + 1, b + 2};
             return Key{a, b, -1, -1};
         }},
        {"fan", [](std::mt19937& random) {
             return Key{7, 8 + static_cast<int32_t>(random() % 3000), -1, -1};
         }},
        {"sparse", [](std::mt19937& random) {
             const int32_t a = static_cast<int32_t>(random() % 2000000000u) - 1000000000;
             return Key{a, a / 2 + static_cast<int32_t>(random() % 7), -1, static_cast<int32_t>(random() % 3)};
         }},
    };
    for (const Universe& universe : universes) {
        SCOPED_TRACE(universe.name);
        std::mt19937 random(1234);
        EdgeIndex index;
        std::map<Key, RefCount<EdgeChunk>> reference;
        for (int step = 0; step < 6000; ++step) {
            const Key key = universe.draw(random);
            const auto found = reference.find(key);
            EXPECT_EQ(index.find(makeEdge(key)->desc()), found == reference.end() ? nullptr : found->second.get());
            if (random() % 3 != 0 || reference.empty()) {
                const RefCount<EdgeChunk> edge = makeEdge(key);
                ASSERT_EQ(index.insert(edge.get()), found == reference.end());
                if (found == reference.end())
                    reference.emplace(key, edge);
                EXPECT_EQ(edge->refCount(), found == reference.end() ? 3 : 1);
                continue;
            }
            auto victim = reference.begin();
            std::advance(victim, static_cast<long>(random() % reference.size()));
            const RefCount<EdgeChunk> stranger = makeEdge(victim->first);
            EXPECT_FALSE(index.erase(stranger.get()));
            EXPECT_TRUE(index.contains(victim->second.get()));
            ASSERT_TRUE(index.erase(victim->second.get()));
            EXPECT_FALSE(index.contains(victim->second.get()));
            EXPECT_EQ(victim->second->refCount(), 1);
            reference.erase(victim);
        }
        ASSERT_EQ(index.size(), reference.size());
        std::vector<EdgeChunk*> expected;
        for (const auto& [key, edge] : reference)
            expected.push_back(edge.get());
        EXPECT_EQ(index.sorted(), expected);
        std::vector<EdgeChunk*> visited(index.begin(), index.end());
        std::sort(visited.begin(), visited.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visited, expected);
        for (const auto& [key, edge] : reference)
            EXPECT_EQ(index.find(edge->desc()), edge.get());
    }
}

TEST(SceneEdgeIndex, LetsGoOfItsEdgesWhenDestroyed) {
    const RefCount<EdgeChunk> edge = makeEdge(Key{1, 2, -1, -1});
    {
        EdgeIndex index;
        index.reserve(1000);
        ASSERT_TRUE(index.insert(edge.get()));
        EXPECT_EQ(edge->refCount(), 2);
    }
    EXPECT_EQ(edge->refCount(), 1);
}

// A walk over a node's edges goes in description order and carries on when
// the handler takes the current edge out of the node.
TEST(SceneEdgeIndex, WalkGoesInOrderWhileTheHandlerRemovesEdges) {
    MeshFixture mesh(gridPositions(0));
    std::vector<Key> keys;
    for (int32_t a = 40; a >= 0; a -= 3)
        keys.push_back(Key{a, a + 5, -1, -1});
    for (const Key& key : keys)
        mesh.node->addKid(makeEdge(key).get());
    std::sort(keys.begin(), keys.end());
    std::vector<Key> visited;
    forEachKid<EdgeChunk>(
        mesh.node,
        [&](EdgeChunk* edge) {
            visited.push_back(keyOf(edge->desc()));
            mesh.node->removeKid(edge);
        },
        acceptAllCondition);
    EXPECT_EQ(visited, keys);
    EXPECT_TRUE(mesh.node->edges().empty());
}

// Reads the little-endian int at a record position.
int32_t intAt(const std::string& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Collects the payloads of the EDGE records below a record, in file order.
size_t collectEdges(const std::string& bytes, size_t at, std::vector<Key>& edges) {
    const int32_t kids = intAt(bytes, at + 4);
    const int32_t size = intAt(bytes, at + 8);
    size_t next = at + 12;
    if (intAt(bytes, at) == ChunkTag::EDGE) {
        Key key{-1, -1, -1, -1};
        for (int32_t i = 0; i < size / 4 && i < 4; ++i)
            key[static_cast<size_t>(i)] = intAt(bytes, next + 4 * static_cast<size_t>(i));
        edges.push_back(key);
    }
    next += static_cast<size_t>(size);
    for (int32_t k = 0; k < kids; ++k)
        next = collectEdges(bytes, next, edges);
    return next;
}

// Faces added in a shuffled order still save their edges in description
// order, and so does the loaded file.
TEST(SceneEdgeIndex, SavedEdgesFollowTheDescriptionOrder) {
    const int side = 12;
    std::vector<Tallix::cVector3> positions;
    for (int i = 0; i < (side + 1) * (side + 1); ++i)
        positions.push_back(Tallix::cVector3{static_cast<float>(i % (side + 1)), static_cast<float>(i / (side + 1)), 0});
    MeshFixture mesh(positions);
    std::vector<int> cells(side * side);
    std::iota(cells.begin(), cells.end(), 0);
    std::shuffle(cells.begin(), cells.end(), std::mt19937(99));
    for (const int cell : cells) {
        const int32_t a = cell / side * (side + 1) + cell % side;
        mesh.addFace({1, 1, 1, 1, 0}, {a, a + 1, a + side + 2, a + side + 1});
    }
    ASSERT_EQ(mesh.node->edges().size(), static_cast<size_t>(2 * side * (side + 1)));

    SceneTempDir dir;
    ASSERT_TRUE(saveLumFile(mesh.root.get(), dir.file("grid.lum").c_str()));
    std::ifstream in(dir.file("grid.lum"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Key> edges;
    collectEdges(bytes, 16, edges);
    ASSERT_EQ(edges.size(), mesh.node->edges().size());
    EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
    EXPECT_TRUE(std::adjacent_find(edges.begin(), edges.end()) == edges.end());

    const RefCount<RootChunk> loaded(loadLumFile(dir.file("grid.lum").c_str()));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(saveLumFile(loaded.get(), dir.file("again.lum").c_str()));
    std::ifstream again(dir.file("again.lum"), std::ios::binary);
    const std::string bytesAgain((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    std::vector<Key> edgesAgain;
    collectEdges(bytesAgain, 16, edgesAgain);
    EXPECT_EQ(edgesAgain, edges);
}

}  // namespace
