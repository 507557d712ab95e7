#pragma once

#include "malvor/witness/scene/SceneWitness.h"

#include "Tallix/Matrix/Matrix43.h"

class GarbChunk;

// The scale, offset and matrix parameters of the commands that transform
// vectors.
struct TransformParameters {
    explicit TransformParameters(const char* scaleHelp) : scale("scale", scaleHelp, floatListVariable()) {}

    TypedParameter<floatListVariable> scale;
    TypedParameter<floatListVariable> offset{"offset", "List of offset values for x, y, and z",
                                             floatListVariable()};
    TypedParameter<floatListVariable> matrix{
        "matrix", "A 4x3 (12 entry) list of floats holding an arbitrary transform matrix", floatListVariable()};
};

// "CopyGarbChannel": copies one channel's values over another on every
// visible garb; a missing source clears the destination.
class CopyGarbChannelWitness : public LumWitness {
public:
    explicit CopyGarbChannelWitness(Malvor& owner);
    const char* name() const override { return "CopyGarbChannel"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const std::string& src, const std::string& dest);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_src{"src", "Name of the source channel"};
    TypedParameter<stringVariable> m_dest{"dest", "Name of the destination channel"};
};

// "RemoveGarbChannel": removes the named channels from every visible garb.
class RemoveGarbChannelWitness : public LumWitness {
public:
    explicit RemoveGarbChannelWitness(Malvor& owner);
    const char* name() const override { return "RemoveGarbChannel"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& channels);

protected:
    void work() override;

private:
    TypedParameter<stringListVariable> m_channels{"channels", "List of channel names to be removed"};
};

// "AdjustGarbChannel": transforms the stored values of the named channels
// of every visible garb by a matrix built from scale, offset and matrix.
class AdjustGarbChannelWitness : public LumWitness {
public:
    explicit AdjustGarbChannelWitness(Malvor& owner);
    const char* name() const override { return "AdjustGarbChannel"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& channels,
                       const floatListVariable& scale, const floatListVariable& offset,
                       const floatListVariable& matrix, int elements, bool force);

protected:
    void work() override { buildTransform(); }

private:
    void buildTransform();
    void adjustGarb(GarbChunk* garb);

    TypedParameter<stringListVariable> m_channels{"channels", "List of channel names to be edited"};
    TransformParameters m_transformParameters{"List of scale values for x, y, and z"};
    TypedParameter<TypedVariable<int>> m_elements{
        "elements",
        "If set, adjust exactly this many vector elements (1, 2, or 3). Otherwise deduce that from existing data",
        TypedVariable<int>(0)};
    TypedParameter<TypedVariable<bool>> m_force{
        "force", "If set, force creation of channel data even if it doesn't already exist", TypedVariable<bool>(false)};
    Tallix::cMatrix43 m_transform = Tallix::cMatrix43::identity;
    int m_elementCount = 0;
};

// The 4x3 matrix of a 12-entry list: three rotation rows, then translation.
Tallix::cMatrix43 matrixFromList(const floatListVariable& list);
