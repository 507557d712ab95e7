#pragma once

#include "malvor/witness/scene/GarbChannelWitnesses.h"

#include "Tallix/Matrix/Matrix43.h"

#include <cstdint>
#include <functional>

class NodeChunk;
class VertChunk;

// The most memory one CreatePrimitive call may build its mesh in.
constexpr int64_t maximumPrimitiveBytes = int64_t(1) << 31;

// "CreatePrimitive": adds a new NODE holding a grid, cube, sphere,
// cylinder, torus or moebius strip, centred on the origin with unit size.
class CreatePrimitiveWitness : public LumWitness {
public:
    // Told about the new node once it is in the tree (program code only).
    using Callback = std::function<void(NodeChunk*)>;

    explicit CreatePrimitiveWitness(Malvor& owner);
    const char* name() const override { return "CreatePrimitive"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const std::string& type, int xseg, int yseg, int zseg,
                       const stringListVariable& attributes, Callback callback);

protected:
    void work() override;

private:
    bool buildShape(NodeChunk* node, VertChunk* verts);

    TypedParameter<stringVariable> m_type{
        "type", "What type of shape should we create? Options are grid, cube, sphere, cylinder, torus, moebius"};
    TypedParameter<TypedVariable<int>> m_xseg{
        "xseg", "Holds the number of mesh subdivisions along the X axis. Zero means use the default",
        TypedVariable<int>(0)};
    TypedParameter<TypedVariable<int>> m_yseg{
        "yseg",
        "Holds the number of mesh subdivisions along the Y axis. Not applicable to spheres. Zero means use the "
        "default",
        TypedVariable<int>(0)};
    TypedParameter<TypedVariable<int>> m_zseg{
        "zseg",
        "Holds the number of mesh subdivisions along the Z axis. Only applies to cubes and torus (torii? what's the "
        "correct plural of that?). Zero means use the default",
        TypedVariable<int>(0)};
    TypedParameter<stringListVariable> m_attributes{
        "attributes", "List of attributes to be set on the created mesh, eg. [ name=hello ]", stringListVariable()};
    Callback m_callback;
};

// "TransformVertices": moves every vertex of the visible nodes by a matrix
// built from scale, offset and matrix.
class TransformVerticesWitness : public LumWitness {
public:
    explicit TransformVerticesWitness(Malvor& owner);
    const char* name() const override { return "TransformVertices"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const floatListVariable& scale,
                       const floatListVariable& offset, const floatListVariable& matrix);

protected:
    void work() override;

private:
    bool buildMatrix(Tallix::cMatrix43& transform);

    TransformParameters m_transformParameters{"List of scale values for x, y, and z (or just 1 for uniform scaling)"};
};
