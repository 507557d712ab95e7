/*
 * Declares the alpha classification and the LUM-file filter commands. Each command derives from
 * LumFilter, which owns the LUM parameter and calls the pure filter with the file's root;
 * subclasses hold their own parameters and working sets, register the parameters in their
 * constructors, call undoOnDelete in their destructors, and expose makeInfo and a static invoke
 * for direct calls.
 */
#pragma once

#include "malvor/witness/scene/FilterBase.h"

#include "scene/base/LayerId.h"

#include <set>

class Image;
class MatChunk;
class RootChunk;
class TexChunk;

// Alpha content of an image: solid, masked, zero, trans, or none when no
// pixel was looked at.
enum class AlphaState { Solid = 0, Masked = 1, Zero = 2, Trans = 3, None = 4 };
// Scans every pixel and returns the combined state; a null image gives None.
AlphaState alphaStateOf(Image* image);

// A filter over the chunks of a LUM-file argument.
class LumFilter : public FilterBase {
public:
    explicit LumFilter(Malvor& owner);

protected:
    void applyFilter() override;
    // Called only with a non-null root.
    virtual void filter(RootChunk* root) = 0;

    // The direct call of a filter whose one parameter is the LUM file.
    template <class F>
    static void invokeOnLum(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum) {
        // Sets only the LUM parameter, for filters that have no other.
        invokeFilter<F>(owner, slot, [&](LumFilter& filter) { filter.m_lum.assign(lum); });
    }

    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to filter"};
};

// "FilterMatByTex": hides materials whose textures are hidden.
class FilterMatByTexWitness : public LumFilter {
public:
    explicit FilterMatByTexWitness(Malvor& owner);
    ~FilterMatByTexWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterMatByTex"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum, bool all,
                       bool textureless);

protected:
    void filter(RootChunk* root) override;

private:
    // Defaults to true, so by default every texture must be visible.
    TypedParameter<TypedVariable<bool>> m_all{
        "all",
        "If set, only accept the material if all its textures are visible. Otherwise accept it if any of the "
        "textures are visible",
        TypedVariable<bool>(true)};
    // Defaults to false, so materials without any textured box are hidden.
    TypedParameter<TypedVariable<bool>> m_textureless{
        "textureless", "Should we accept materials that don't have any textures at all?", TypedVariable<bool>(false)};
};

// "FilterTexByMat": hides textures no visible material uses.
class FilterTexByMatWitness : public LumFilter {
public:
    explicit FilterTexByMatWitness(Malvor& owner);
    ~FilterTexByMatWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterTexByMat"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum);

protected:
    void filter(RootChunk* root) override;

private:
    // Textures referred to by visible materials' boxes; filled by filter and not cleared there.
    std::set<const TexChunk*> m_used;
};

// "FilterGarbByMat": hides garbs whose material is hidden or unresolved.
class FilterGarbByMatWitness : public LumFilter {
public:
    explicit FilterGarbByMatWitness(Malvor& owner);
    ~FilterGarbByMatWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterGarbByMat"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum);

protected:
    void filter(RootChunk* root) override;

private:
    // Visible materials gathered before the garbs are tested.
    std::set<const MatChunk*> m_visible;
};

// "FilterGarbChannels": keeps (or hides) the garbs of the named layers.
class FilterGarbChannelsWitness : public LumFilter {
public:
    explicit FilterGarbChannelsWitness(Malvor& owner);
    ~FilterGarbChannelsWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterGarbChannels"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                       const stringListVariable& channels, bool hide);

protected:
    void filter(RootChunk* root) override;

private:
    struct LayerLess {
        // Group first, then index; e.g. (1, 5) sorts before (2, 0).
        bool operator()(const LayerId& a, const LayerId& b) const {
            return a.group != b.group ? a.group < b.group : a.index < b.index;
        }
    };

    // Each entry is parsed with parseLayerId when the filter runs.
    TypedParameter<stringListVariable> m_channels{
        "channels",
        "List of channels, in group.index format, where group can be either numeric or a GarbSorter group name or "
        "shader string (eg. color.2 for the third channel of gouraud data)"};
    TypedParameter<TypedVariable<bool>> m_hide{
        "hide",
        "By default (false) means leave only the named channels. If true, invert the test and hide only the named "
        "channels",
        TypedVariable<bool>(false)};
    // The parsed channel list, keyed by group and index; filled by filter and not cleared there.
    std::set<LayerId, LayerLess> m_layers;
};

// "FilterTexByAlpha": keeps textures whose first image has one of the
// chosen alpha states.
class FilterTexByAlphaWitness : public LumFilter {
public:
    explicit FilterTexByAlphaWitness(Malvor& owner);
    ~FilterTexByAlphaWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterTexByAlpha"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                       const stringListVariable& mode);

protected:
    void filter(RootChunk* root) override;

private:
    TypedParameter<stringListVariable> m_mode{
        "mode",
        "The alpha states to keep: options are 'solid' (alpha entirely on), 'masked' (mixture of entirely on and "
        "entirely off), 'zero' (entirely off), and 'trans' (includes fractional values)"};
    // One bit per AlphaState to keep; rebuilt from the mode words at each run.
    int m_mask = 0;
};

// "FilterTexByType": keeps textures whose first image's type and format
// satisfy an expression.
class FilterTexByTypeWitness : public LumFilter {
public:
    explicit FilterTexByTypeWitness(Malvor& owner);
    ~FilterTexByTypeWitness() override { undoOnDelete(); }
    const char* name() const override { return "FilterTexByType"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                       const std::string& expression);

protected:
    void filter(RootChunk* root) override;

private:
    // Parsed by ExpressionCondition each time the filter runs; a parse failure leaves every
    // texture untouched.
    TypedParameter<stringVariable> m_expression{
        "expression",
        "Filter expression, using standard ExpressionCondition syntax. This will be run on a made-up attributes list "
        "with type set to the type of the Pixelgrove image, format set to its format descriptor, and also the type "
        "exported directly as a bool attribute. This allows you to use expressions such as '!DXT1', or "
        "'type==RGBA32 && format==[R8G8B8A8, A8B8G8R8]'"};
};
