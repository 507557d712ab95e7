/*
 * Registers the scene commands with one Malvor interpreter. A fixed table of info builders is
 * walked in order, each builder makes its command's WitnessInfo for this owner, and
 * registerWitness receives the record.
 */
#include "malvor/witness/scene/SceneWitnesses.h"

#include "malvor/witness/scene/ChunkFilterWitnesses.h"
#include "malvor/witness/scene/FilterWitness.h"
#include "malvor/witness/scene/GarbChannelWitnesses.h"
#include "malvor/witness/scene/GeometryWitnesses.h"
#include "malvor/witness/scene/LumFileWitnesses.h"
#include "malvor/witness/scene/SceneFileWitnesses.h"

void registerSceneWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    // The function-local static holds only function pointers, so it is built once and shared by
    // every call. Adding a command means adding its makeInfo here.
    static const MakeInfo builders[] = {
        CountChunksWitness::makeInfo,        DeleteChunksWitness::makeInfo,
        ForeachChunkWitness::makeInfo,       GetNumWitness::makeInfo,
        GetStringWitness::makeInfo,          LoadLUMWitness::makeInfo,
        LoadOVMWitness::makeInfo,            SaveLUMWitness::makeInfo,
        SetNumWitness::makeInfo,             SetStringWitness::makeInfo,
        GetTesselationWitness::makeInfo,     SetTesselationWitness::makeInfo,
        FilterWitness::makeInfo,             FilterMatByTexWitness::makeInfo,
        FilterTexByMatWitness::makeInfo,     FilterGarbByMatWitness::makeInfo,
        FilterGarbChannelsWitness::makeInfo, FilterTexByAlphaWitness::makeInfo,
        FilterTexByTypeWitness::makeInfo,    AdjustGarbChannelWitness::makeInfo,
        CopyGarbChannelWitness::makeInfo,    RemoveGarbChannelWitness::makeInfo,
        CreatePrimitiveWitness::makeInfo,    TransformVerticesWitness::makeInfo,
    };
    // Each record is built against the malvor passed in, so the one table can serve several
    // interpreters.
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
