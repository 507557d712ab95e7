/*
 * Tests ChunkPool block handout and reuse, first under eight threads that allocate and free at
 * once and then for alignment and reuse of a freed block. It also checks that building and freeing
 * a large face grid again and again leaves no live chunks and does not grow the heap. Finally it
 * checks that every FaceChunk index layout keeps its indices through setVertices changes and
 * through a LUM save, load and save, byte for byte.
 */
#include "MeshTestUtil.h"
#include "SceneTestUtil.h"

#include "scene/lum/LumFile.h"
#include "scene/model/ChunkPool.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

TEST(SceneChunkPool, ThreadsAllocatingAndFreeingGetDistinctBlocksAndGiveTheSlabsBack) {
    ChunkPool pool(200, 8);
    constexpr int threads = 8;
    constexpr int blocksPerRound = 3000;
    std::vector<std::thread> workers;
    std::vector<int> faults(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&pool, &faults, t] {
            std::vector<unsigned char*> held;
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < blocksPerRound; ++i) {
                    auto* const block = static_cast<unsigned char*>(pool.allocate());
                    // The fill byte t*16+round ranges from 0 to 115 and is different for every
                    // thread and round. A block handed to two holders at once therefore shows up
                    // as a changed byte.
                    std::memset(block, t * 16 + round, 200);
                    held.push_back(block);
                }
                // Free every other block, then the rest, so that slabs shared
                // between threads empty in a mixed order.
                for (size_t i = 0; i < held.size(); i += 2) {
                    // A fault counts a block in which not all 200 bytes still hold this thread's
                    // fill.
                    faults[t] += std::count(held[i], held[i] + 200, t * 16 + round) != 200;
                    pool.deallocate(held[i]);
                }
                for (size_t i = 1; i < held.size(); i += 2) {
                    faults[t] += std::count(held[i], held[i] + 200, t * 16 + round) != 200;
                    pool.deallocate(held[i]);
                }
                held.clear();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t << " found its blocks overwritten";
    EXPECT_EQ(pool.liveBlocks(), 0u);
    // Once every block is freed, at most one slab may remain.
    EXPECT_LE(pool.slabCount(), 1u) << "only the kept empty slab stays";
}

TEST(SceneChunkPool, BlocksAreAlignedAndReusedAfterAFree) {
    ChunkPool pool(136, 8);
    // 136 is already a multiple of 8, so this checks that the pool does not pad the block size to
    // something that is not a multiple of 8.
    EXPECT_EQ(pool.blockSize() % 8, 0u);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(pool.allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % 8, 0u);
    }
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    // Neighbouring addresses at least 136 bytes apart mean no two blocks overlap.
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(static_cast<char*>(sorted[i]) - static_cast<char*>(sorted[i - 1]), 136);
    void* const freed = blocks[500];
    pool.deallocate(freed);
    // The next allocation must hand back the block that was just freed.
    EXPECT_EQ(pool.allocate(), freed);
    for (void* block : blocks)
        pool.deallocate(block);
    EXPECT_EQ(pool.liveBlocks(), 0u);
}

// A quad grid of side x side faces over (side + 1)^2 vertices.
void buildGrid(MeshFixture& mesh, int side) {
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int32_t a = y * (side + 1) + x;
            // a is the grid's lower-left vertex. For example, with side 2 the first face is 0, 1,
            // 4, 3.
            mesh.addFace({1, 1, 1, 1, 0}, {a, a + 1, a + side + 2, a + side + 1});
        }
    }
}

std::vector<Tallix::cVector3> gridVertices(int side) {
    std::vector<Tallix::cVector3> positions;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            positions.push_back(Tallix::cVector3{static_cast<float>(x), static_cast<float>(y), 0.0f});
    return positions;
}

TEST(SceneChunkPool, BuildingAndFreeingAGridAgainAndAgainDoesNotGrowTheHeap) {
    // Each cycle builds 120 * 120 = 14400 quad faces over 121 * 121 vertices.
    constexpr int side = 120;
    const int32_t liveBefore = Chunk::liveCount();
    size_t heapAfterFirst = 0;
    for (int cycle = 0; cycle < 5; ++cycle) {
        {
            MeshFixture mesh(gridVertices(side));
            buildGrid(mesh, side);
            ASSERT_EQ(mesh.node->faces().count(), side * side);
        }
        // Leaving the fixture's scope must free every chunk the cycle made.
        EXPECT_EQ(Chunk::liveCount(), liveBefore) << "cycle " << cycle;
#ifndef VESK_CHUNK_POOLS_BYPASSED
        EXPECT_EQ(chunkPoolOf<FaceChunk>().liveBlocks(), 0u);
        EXPECT_LE(chunkPoolOf<FaceChunk>().slabCount(), 1u) << "cycle " << cycle;
        EXPECT_LE(chunkPoolOf<EdgeChunk>().slabCount(), 1u) << "cycle " << cycle;
        // Free memory is trimmed before uordblks is read. The first cycle sets the baseline, and
        // later cycles may exceed it by at most 64 KiB.
        malloc_trim(0);
        const size_t heap = mallinfo2().uordblks;
        if (cycle == 0)
            heapAfterFirst = heap;
        else
            EXPECT_LE(heap, heapAfterFirst + 64 * 1024) << "cycle " << cycle;
#endif
    }
    (void)heapAfterFirst;
}

struct LayoutCase {
    const char* name;
    // The counts for the four edges, followed by the centre count.
    int32_t counts[5];
};

// Triangle, quad, bezier strip and patch; position p holds vertex first - p.
const LayoutCase s_layouts[] = {
    {"triangle", {1, 1, 1, 0, 0}},
    {"quad", {1, 1, 1, 1, 0}},
    {"strip", {3, 1, 3, 1, 0}},
    {"patch", {3, 3, 3, 3, 4}},
};

// The totals are 3 for the triangle, 4 for the quad, 8 for the strip and 16 for the patch.
int32_t totalOf(const LayoutCase& layout) {
    int32_t total = 0;
    for (const int32_t c : layout.counts)
        total += c;
    return total;
}

void expectLayout(const FaceChunk& face, const LayoutCase& layout, int32_t firstIndex) {
    const int32_t total = totalOf(layout);
    ASSERT_EQ(face.indexCount(), total) << layout.name;
    int32_t start = 0;
    for (int e = 0; e < 5; ++e) {
        EXPECT_EQ(face.count(e), layout.counts[e]) << layout.name;
        // start(e) must equal the sum of the earlier counts. Centre positions, where e is 4,
        // report edge -1.
        EXPECT_EQ(face.start(e), start) << layout.name;
        for (int32_t p = start; p < start + layout.counts[e]; ++p)
            EXPECT_EQ(face.edgeOfPosition(p), e < 4 ? e : -1) << layout.name << " position " << p;
        start += layout.counts[e];
    }
    for (int32_t p = 0; p < FaceChunk::maxIndices; ++p) {
        // Positions past the total must read -1 and belong to no edge.
        EXPECT_EQ(face.index(p), p < total ? firstIndex - p : -1) << layout.name << " position " << p;
        if (p >= total) {
            EXPECT_EQ(face.edgeOfPosition(p), -1) << layout.name << " position " << p;
        }
    }
}

bool setLayout(FaceChunk& face, const LayoutCase& layout, int32_t firstIndex) {
    int32_t indices[FaceChunk::maxIndices];
    // All maxIndices slots are filled, although only the layout's total is used.
    for (int32_t p = 0; p < FaceChunk::maxIndices; ++p)
        indices[p] = firstIndex - p;
    const int32_t* const c = layout.counts;
    return face.setVertices(c[0], c[1], c[2], c[3], c[4], indices);
}

TEST(SceneFaceLayout, EveryLayoutKeepsItsIndicesThroughChangesOfLength) {
    // Each layout after each other, so that indices move in and out of the face.
    const RefCount<FaceChunk> face(new FaceChunk);
    // first grows on every pair, so each change of layout also changes every index.
    int32_t first = 20;
    for (const LayoutCase& from : s_layouts) {
        for (const LayoutCase& to : s_layouts) {
            ASSERT_TRUE(setLayout(*face, from, first));
            expectLayout(*face, from, first);
            ASSERT_TRUE(setLayout(*face, to, first + 1));
            expectLayout(*face, to, first + 1);
            ++first;
        }
    }
    // New indices read from the face's own storage.
    for (const LayoutCase& layout : s_layouts) {
        ASSERT_TRUE(setLayout(*face, layout, 40));
        int32_t own[FaceChunk::maxIndices];
        for (int32_t p = 0; p < face->indexCount(); ++p)
            own[p] = face->index(p);
        // expectLayout afterwards shows that the one-argument form keeps the counts and indices
        // even when they come from the face's own storage.
        ASSERT_TRUE(face->setVertices(own));
        expectLayout(*face, layout, 40);
    }
}

// A FACE payload as the file holds it: five count bytes, then each index as
// a little-endian int.
std::vector<uint8_t> facePayload(const LayoutCase& layout, int32_t firstIndex) {
    std::vector<uint8_t> bytes(layout.counts, layout.counts + 5);
    for (int32_t p = 0; p < totalOf(layout); ++p)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(firstIndex - p) >> shift));
    return bytes;
}

bool holds(const std::vector<uint8_t>& file, const std::vector<uint8_t>& part) {
    // The search is for a contiguous run of bytes anywhere in the file.
    return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

TEST(SceneFaceLayout, EveryLayoutRoundTripsThroughLumByteForByte) {
    // The patch uses all 16 vertices, so that saving renumbers none.
    constexpr int32_t first = 15;
    SceneTempDir dir;
    MeshFixture mesh(gridPositions(16));
    for (const LayoutCase& layout : s_layouts) {
        auto* const face = new FaceChunk;
        ASSERT_TRUE(setLayout(*face, layout, first));
        mesh.node->addKid(face);
    }
    const std::string firstFile = dir.file("first.lum");
    const std::string secondFile = dir.file("second.lum");
    ASSERT_TRUE(saveLumFile(mesh.root.get(), firstFile.c_str()));
    const RefCount<RootChunk> loaded(loadLumFile(firstFile.c_str()));
    ASSERT_TRUE(loaded);
    const FaceChunk* face = loaded->nodes().first()->faces().first();
    for (const LayoutCase& layout : s_layouts) {
        ASSERT_TRUE(face) << layout.name;
        // The loaded faces are visited in the order they were added.
        EXPECT_EQ(face->attachState(), FaceChunk::Attached) << layout.name;
        expectLayout(*face, layout, first);
        face = KidList<FaceChunk>::nextOf(face);
    }
    ASSERT_TRUE(saveLumFile(loaded.get(), secondFile.c_str()));
    const std::vector<uint8_t> before = readBytes(firstFile);
    const std::vector<uint8_t> after = readBytes(secondFile);
    for (const LayoutCase& layout : s_layouts) {
        // Both the first save and the re-save must contain each layout's exact payload.
        EXPECT_TRUE(holds(before, facePayload(layout, first))) << layout.name;
        EXPECT_TRUE(holds(after, facePayload(layout, first))) << layout.name;
    }
}

}  // namespace
