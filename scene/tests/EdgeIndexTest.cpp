#include "MeshTestUtil.h"
#include "SceneTestUtil.h"

#include "scene/chunks/EdgeIndex.h"
#include "scene/lum/LumFile.h"
#include "scene/model/FilteredIterator.h"
#include "scene/model/KidWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace {

using Key = std::array<int32_t, 4>;

Key keyOf(const EdgeDesc& desc) { return Key{desc.indices[0], desc.indices[1], desc.indices[2], desc.indices[3]}; }

EdgeDesc descOf(const Key& key) {
    EdgeDesc desc;
    std::copy(key.begin(), key.end(), desc.indices);
    desc.count = key[2] < 0 ? 2 : 4;
    return desc;
}

RefCount<EdgeChunk> makeEdge(const Key& key) {
    RefCount<EdgeChunk> edge(new EdgeChunk);
    edge->setDesc(descOf(key));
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

// An iterator over a node's edges hands out only edges still in the node:
// one removed ahead of it is skipped, even once another node's new edge has
// taken its memory, and one added ahead of it is met in its place.
TEST(SceneEdgeIndex, IteratorHandsOutOnlyEdgesStillInTheNode) {
    MeshFixture mesh(gridPositions(0));
    auto* const other = new NodeChunk;
    mesh.root->addKid(other);
    for (int32_t a = 0; a < 8; ++a)
        mesh.node->addKid(makeEdge(Key{a, a + 1, -1, -1}).get());
    std::vector<Key> visited;
    for (FilteredSetIterator<EdgeIndex> it(mesh.node->edges(), acceptAllCondition); it; ++it) {
        EdgeChunk* const edge = it.get();
        ASSERT_EQ(edge->parent(), mesh.node);
        ASSERT_TRUE(mesh.node->edges().contains(edge));
        visited.push_back(keyOf(edge->desc()));
        if (visited.back() == Key{1, 2, -1, -1}) {
            EdgeChunk* const gone = mesh.node->findEdge(descOf(Key{3, 4, -1, -1}));
            mesh.node->removeKid(gone);
            const RefCount<EdgeChunk> stranger = makeEdge(Key{50, 51, -1, -1});
            other->addKid(stranger.get());
#ifndef VESK_CHUNK_POOLS_BYPASSED
            // The pool gives the freed block straight back.
            ASSERT_EQ(stranger.get(), gone);
#endif
            mesh.node->addKid(makeEdge(Key{4, 9, -1, -1}).get());
            mesh.node->addKid(makeEdge(Key{0, 5, -1, -1}).get());
        }
        // The edge it stands on may go too.
        if (visited.back() == Key{5, 6, -1, -1})
            mesh.node->removeKid(edge);
    }
    EXPECT_EQ(visited, (std::vector<Key>{{0, 1, -1, -1},
                                         {1, 2, -1, -1},
                                         {2, 3, -1, -1},
                                         {4, 5, -1, -1},
                                         {4, 9, -1, -1},
                                         {5, 6, -1, -1},
                                         {6, 7, -1, -1},
                                         {7, 8, -1, -1}}));
}

// Edges as a walk saw them while they were an ordered set: each edge has an
// identity, so that an edge removed and made again is another edge.
struct OrderedEdges {
    std::map<Key, int> ids;
    std::set<int> hidden;
    int made = 0;

    std::vector<Key> keys() const {
        std::vector<Key> keys;
        for (const auto& entry : ids)
            keys.push_back(entry.first);
        return keys;
    }
};

// What a handler does to the edges on a visit, drawn from the random numbers
// alone so that two walks that agree so far do the same.
struct EdgeChange {
    enum Kind { Remove, Add, Hide } kind;
    Key key;
};

std::vector<EdgeChange> drawChanges(std::mt19937& random, const std::vector<Key>& keys, const Key& current) {
    uint32_t draws[6];
    for (uint32_t& draw : draws)
        draw = random();
    std::vector<EdgeChange> changes;
    if (draws[0] % 4 == 0)
        changes.push_back({EdgeChange::Remove, current});
    if (draws[1] % 3 == 0 && !keys.empty())
        changes.push_back({EdgeChange::Remove, keys[draws[2] % keys.size()]});
    if (draws[3] % 3 == 0) {
        const int32_t a = static_cast<int32_t>(draws[4] % 60);
        changes.push_back({EdgeChange::Add, Key{a, a + 1 + static_cast<int32_t>(draws[4] / 60 % 5), -1, -1}});
    }
    if (draws[5] % 5 == 0 && !keys.empty())
        changes.push_back({EdgeChange::Hide, keys[draws[5] / 5 % keys.size()]});
    return changes;
}

void applyChanges(OrderedEdges& edges, const std::vector<EdgeChange>& changes) {
    for (const EdgeChange& change : changes) {
        const auto found = edges.ids.find(change.key);
        if (change.kind == EdgeChange::Add && found == edges.ids.end())
            edges.ids.emplace(change.key, ++edges.made);
        else if (change.kind == EdgeChange::Remove && found != edges.ids.end())
            edges.ids.erase(found);
        else if (change.kind == EdgeChange::Hide && found != edges.ids.end())
            edges.hidden.insert(found->second);
    }
}

void applyChanges(NodeChunk* node, const std::vector<EdgeChange>& changes) {
    for (const EdgeChange& change : changes) {
        EdgeChunk* const found = node->findEdge(descOf(change.key));
        if (change.kind == EdgeChange::Add && !found)
            node->addKid(makeEdge(change.key).get());
        else if (change.kind == EdgeChange::Remove && found)
            node->removeKid(found);
        else if (change.kind == EdgeChange::Hide && found)
            found->setStringAttr(tokHidden, tokTrue, true);
    }
}

std::vector<Key> keysOf(const NodeChunk* node) {
    std::vector<Key> keys;
    for (const EdgeChunk* edge : node->edges().sorted())
        keys.push_back(keyOf(edge->desc()));
    return keys;
}

// The walk and the iterator against the ordered set they walked before the
// edges were hashed, the handler removing, adding and hiding edges anywhere:
// the walk chooses the next accepted edge before the handler runs and goes
// on from it while it is still in the node; the iterator goes on from the
// edge after its place. Neither hands out an edge that left the node.
TEST(SceneEdgeIndex, WalksWhileEdgesComeAndGoAsOverAnOrderedSet) {
    for (const bool iterator : {false, true}) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE((iterator ? "iterator, seed " : "walk, seed ") + std::to_string(seed));
            std::mt19937 start(seed);
            OrderedEdges ordered;
            MeshFixture mesh(gridPositions(0));
            for (int i = 0; i < 80; ++i) {
                const int32_t a = static_cast<int32_t>(start() % 60);
                const Key key{a, a + 1 + static_cast<int32_t>(start() % 5), -1, -1};
                std::vector<EdgeChange> changes{{EdgeChange::Add, key}};
                if (i % 7 == 3)
                    changes.push_back({EdgeChange::Hide, key});
                applyChanges(ordered, changes);
                applyChanges(mesh.node, changes);
            }
            ASSERT_EQ(keysOf(mesh.node), ordered.keys());

            std::vector<Key> expected;
            std::mt19937 random(seed);
            const auto acceptedFrom = [&](std::map<Key, int>::iterator it) {
                while (it != ordered.ids.end() && ordered.hidden.count(it->second))
                    ++it;
                return it;
            };
            auto it = acceptedFrom(ordered.ids.begin());
            while (it != ordered.ids.end()) {
                const Key current = it->first;
                const auto next = acceptedFrom(std::next(it));
                const bool hasNext = next != ordered.ids.end();
                const std::pair<Key, int> chosen = hasNext ? std::pair<Key, int>(*next) : std::pair<Key, int>();
                expected.push_back(current);
                applyChanges(ordered, drawChanges(random, ordered.keys(), current));
                if (iterator) {
                    it = acceptedFrom(ordered.ids.upper_bound(current));
                    continue;
                }
                if (!hasNext)
                    break;
                it = ordered.ids.find(chosen.first);
                if (it == ordered.ids.end() || it->second != chosen.second)
                    break;
            }

            std::vector<Key> visited;
            std::mt19937 same(seed);
            const auto visit = [&](EdgeChunk* edge) {
                ASSERT_EQ(edge->parent(), mesh.node);
                ASSERT_TRUE(mesh.node->edges().contains(edge));
                visited.push_back(keyOf(edge->desc()));
                applyChanges(mesh.node, drawChanges(same, keysOf(mesh.node), visited.back()));
            };
            if (iterator) {
                for (FilteredSetIterator<EdgeIndex> at(mesh.node->edges(), notHiddenCondition); at; ++at)
                    visit(at.get());
            } else {
                forEachKid<EdgeChunk>(mesh.node, visit, notHiddenCondition);
            }
            EXPECT_EQ(visited, expected);
            EXPECT_EQ(keysOf(mesh.node), ordered.keys());
        }
    }
}

// A walk puts the edges in order once, whatever its handler adds or removes.
TEST(SceneEdgeIndex, WalkSortsOnceWhileTheHandlerChangesTheEdges) {
    MeshFixture mesh(gridPositions(0));
    for (int32_t a = 0; a < 2000; ++a)
        mesh.node->addKid(makeEdge(Key{a, a + 1, -1, -1}).get());
    uint64_t before = EdgeIndex::sortsMade();
    int visits = 0;
    forEachKid<EdgeChunk>(
        mesh.node,
        [&](EdgeChunk* edge) {
            // A new edge behind the walk and one ahead of it.
            if (++visits <= 2000) {
                mesh.node->addKid(makeEdge(Key{edge->indices[0], edge->indices[1] + 1, -1, -1}).get());
                mesh.node->addKid(makeEdge(Key{edge->indices[0] + 5000, 0, -1, -1}).get());
            }
        },
        acceptAllCondition);
    EXPECT_EQ(EdgeIndex::sortsMade() - before, 1u);
    EXPECT_EQ(visits, 4000);
    EXPECT_EQ(mesh.node->edges().size(), 6000u);

    before = EdgeIndex::sortsMade();
    visits = 0;
    forEachKid<EdgeChunk>(
        mesh.node,
        [&](EdgeChunk* edge) {
            ++visits;
            mesh.node->removeKid(edge);
        },
        acceptAllCondition);
    EXPECT_EQ(EdgeIndex::sortsMade() - before, 1u);
    EXPECT_EQ(visits, 6000);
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
