/*
 * Caches Direct3D 9 render and sampler states in sorted fixed-size sets and layers them in stacks
 * where newer sets override older ones. Only values that differ from a shadow copy of what the
 * device last got are sent. reset builds the default base set and an empty top; callers fill the
 * top, then apply merges all sets and commit flushes the cull mode. Cull enable and cull sense are
 * two pseudo-states combined into one D3DRS_CULLMODE. Global stacks cover render states, eight
 * pixel samplers and four vertex samplers.
 */
#include "veskrender/RenderStates.h"

#include "veskrender/RenderSystem.h"

#include <bit>
#include <cstdint>

namespace {

// Put into every shadow entry by reset, so the first apply sends each tracked state unless its
// value happens to equal this one.
constexpr int shadowUnknown = -42;

// Float states travel as the DWORD holding the float's bits.
int floatBits(float value) { return std::bit_cast<int>(value); }

} // namespace

template <int Capacity>
int SortedStateSet<Capacity>::lowerBound(int state) const
{
    // Binary search for the first entry whose state is not below the key: for states {3, 7, 9} and
    // key 8 it returns 2; a key above all of them gives count.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (entries[middle].state < state)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

template <int Capacity>
int SortedStateSet<Capacity>::find(int state) const
{
    const int index = lowerBound(state);
    return index < count && entries[index].state == state ? index : -1;
}

template <int Capacity>
void SortedStateSet<Capacity>::set(int state, int value)
{
    const int index = lowerBound(state);
    if (index < count && entries[index].state == state) {
        entries[index].value = value;
        return;
    }
    // A full set drops new states silently; existing ones are still updated above.
    if (count >= Capacity)
        return;
    // Shifts the tail up one place so entries stay sorted by state.
    for (int i = count; i > index; --i)
        entries[i] = entries[i - 1];
    entries[index] = {state, value};
    ++count;
}

// The template bodies live in this file, so only these two capacities can be used from other
// files.
template class SortedStateSet<80>;
template class SortedStateSet<16>;

void RenderStateSet::setDefaults()
{
    // The states listed here are the only ones apply ever sends: reset copies this set into the
    // shadow, and apply walks only the shadow's entries.
    clear();
    set(D3DRS_ZENABLE, 1);
    set(D3DRS_ZWRITEENABLE, 1);
    set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    set(D3DRS_ALPHATESTENABLE, 0);
    set(D3DRS_ALPHAREF, 128);
    set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    set(D3DRS_COLORWRITEENABLE, 15);
    set(D3DRS_COLORWRITEENABLE1, 15);
    set(D3DRS_COLORWRITEENABLE2, 15);
    set(D3DRS_COLORWRITEENABLE3, 15);
    set(RENDERSTATE_CULL_ENABLE, 0);
    set(RENDERSTATE_CULL_SENSE, -1);
    set(D3DRS_ALPHABLENDENABLE, 0);
    set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    set(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    set(D3DRS_SEPARATEALPHABLENDENABLE, 0);
    set(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    set(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    set(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
    set(D3DRS_BLENDFACTOR, 0);
    set(D3DRS_STENCILENABLE, 0);
    set(D3DRS_TWOSIDEDSTENCILMODE, 0);
    set(D3DRS_STENCILREF, 0);
    set(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    set(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    set(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    set(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    set(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    set(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
    set(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
    set(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
    set(D3DRS_STENCILMASK, -1);
    set(D3DRS_STENCILWRITEMASK, -1);
    set(D3DRS_FOGENABLE, 0);
    set(D3DRS_FOGCOLOR, 0);
    set(D3DRS_FOGTABLEMODE, D3DFOG_NONE);

    set(D3DRS_FOGSTART, floatBits(1.0f));
    set(D3DRS_FOGEND, floatBits(0.0f));
    set(D3DRS_FOGDENSITY, floatBits(1.0f));
    set(D3DRS_RANGEFOGENABLE, 0);
    set(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    set(D3DRS_SPECULARENABLE, 0);
    set(D3DRS_FILLMODE, D3DFILL_SOLID);
    set(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    set(D3DRS_LASTPIXEL, 1);
    set(D3DRS_DITHERENABLE, 0);
    set(D3DRS_CLIPPING, 1);
    set(D3DRS_LIGHTING, 0);
    set(D3DRS_CLIPPLANEENABLE, 0);
    set(D3DRS_POINTSPRITEENABLE, 0);
    set(D3DRS_POINTSCALEENABLE, 0);
    set(D3DRS_MULTISAMPLEANTIALIAS, 1);
    set(D3DRS_MULTISAMPLEMASK, -1);
    set(D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE);
    set(D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC);
    set(D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR);
    set(D3DRS_SCISSORTESTENABLE, 0);
    set(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    set(D3DRS_ANTIALIASEDLINEENABLE, 0);
    set(D3DRS_MINTESSELLATIONLEVEL, floatBits(1.0f));
    set(D3DRS_MAXTESSELLATIONLEVEL, floatBits(1.0f));
    set(D3DRS_ADAPTIVETESS_X, floatBits(0.0f));
    set(D3DRS_ADAPTIVETESS_Y, floatBits(0.0f));
    set(D3DRS_ADAPTIVETESS_Z, floatBits(1.0f));
    set(D3DRS_ADAPTIVETESS_W, floatBits(0.0f));
    set(D3DRS_ENABLEADAPTIVETESSELLATION, 0);
    set(D3DRS_SRGBWRITEENABLE, 0);
    set(D3DRS_DEPTHBIAS, 0);
}

// Turns separate alpha blending off so the same factors and operation also blend alpha.
void RenderStateSet::setBlend(int source, int dest, int operation)
{
    set(D3DRS_ALPHABLENDENABLE, 1);
    set(D3DRS_SRCBLEND, source);
    set(D3DRS_DESTBLEND, dest);
    set(D3DRS_BLENDOP, operation);
    set(D3DRS_SEPARATEALPHABLENDENABLE, 0);
}

// Depth writes stay off whenever the test is off.
void RenderStateSet::setDepth(bool test, bool write, int function)
{
    set(D3DRS_ZENABLE, test ? 1 : 0);
    set(D3DRS_ZWRITEENABLE, test && write ? 1 : 0);
    set(D3DRS_ZFUNC, function);
}

void RenderStateSet::setAlphaTest(int enable, int reference, int function)
{
    set(D3DRS_ALPHATESTENABLE, enable);
    set(D3DRS_ALPHAREF, reference);
    set(D3DRS_ALPHAFUNC, function);
}

void RenderStateSet::setColorWrite(bool rgb, bool alpha, int target)
{
    // 7 covers the colour channels and 8 is alpha, so rgb only gives 7 and both give 15; a target
    // outside 0..3 is ignored.
    static constexpr int colorWriteStates[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                                D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    if (target < 0 || target > 3)
        return;
    set(colorWriteStates[target], (rgb ? 7 : 0) + (alpha ? 8 : 0));
}

void SamplerStateSet::setDefaults()
{
    clear();
    set(D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    set(D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    set(D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    set(D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    set(D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    set(D3DSAMP_MAXANISOTROPY, 16);
    set(D3DSAMP_MIPMAPLODBIAS, 0);
    set(D3DSAMP_BORDERCOLOR, 0);
    set(D3DSAMP_MAXMIPLEVEL, 0);
    set(D3DSAMP_SRGBTEXTURE, 0);
    set(D3DSAMP_ELEMENTINDEX, 0);
    set(D3DSAMP_DMAPOFFSET, 0);
}

// INT_MAX for v or w copies u, so a single mode can set all three axes.
void SamplerStateSet::setAddress(int u, int v, int w)
{
    set(D3DSAMP_ADDRESSU, u);
    set(D3DSAMP_ADDRESSV, v == INT_MAX ? u : v);
    set(D3DSAMP_ADDRESSW, w == INT_MAX ? u : w);
}

// INT_MAX for min copies mag.
void SamplerStateSet::setFilter(int mag, int min, int mip, int maxAnisotropy)
{
    set(D3DSAMP_MAGFILTER, mag);
    set(D3DSAMP_MINFILTER, min == INT_MAX ? mag : min);
    set(D3DSAMP_MIPFILTER, mip);
    set(D3DSAMP_MAXANISOTROPY, maxAnisotropy);
}

template <class Kind>
StateStack<Kind>::StateStack()
{
    reset();
}

template <class Kind>
void StateStack<Kind>::reset()
{
    // Layout after reset: set 0 holds the defaults, the shadow mirrors its states with unknown
    // values, and set 1 is an empty top for callers. There is one cursor per set.
    sets_.clear();
    sets_.emplace_back();
    sets_.back().setDefaults();
    shadow_ = sets_.back();
    for (int i = 0; i < shadow_.count; ++i)
        shadow_.entries[i].value = shadowUnknown;
    sets_.emplace_back();
    cursors_.assign(sets_.size(), 0);
}

// One merge pass over the sorted sets: for each tracked state the newest set
// holding it gives the effective value.
template <class Kind>
void StateStack<Kind>::apply()
{
    // Both the shadow and each set are sorted by state, so every cursor only moves forward and the
    // pass touches each entry once.
    const int setCount = static_cast<int>(sets_.size());
    for (int& cursor : cursors_)
        cursor = 0;
    for (int i = 0; i < shadow_.count; ++i) {
        StatePair& tracked = shadow_.entries[i];
        // Newest set first: the first set holding the state wins, and set 0 holds every tracked
        // state, so each one gets a value.
        for (int s = setCount - 1; s >= 0; --s) {
            const Set& set = sets_[s];
            int& cursor = cursors_[s];
            while (cursor < set.count && set.entries[cursor].state < tracked.state)
                ++cursor;
            if (cursor >= set.count || set.entries[cursor].state != tracked.state)
                continue;
            const int value = set.entries[cursor].value;
            ++cursor;
            // Only a value differing from the shadow reaches setState, and the shadow is updated
            // to match.
            if (value != tracked.value) {
                setState(tracked.state, value);
                tracked.value = value;
            }
            break;
        }
    }
    // Runs after the loop so cull changes reach the device as one cull-mode write.
    commit();
}

template <class Kind>
void StateStack<Kind>::setTop(const Set& set, bool applyNow)
{
    top() = set;
    // Without applyNow the new top waits for the next apply.
    if (applyNow)
        apply();
}

template class StateStack<RenderState>;
template class StateStack<SamplerState>;

void RenderStateStack::setState(int state, int value)
{
    // Cull enable and sense have no device state of their own; they are held here and combined in
    // commit.
    if (state == RENDERSTATE_CULL_ENABLE) {
        cullEnable_ = value;
        dirty_ = true;
        return;
    }
    if (state == RENDERSTATE_CULL_SENSE) {
        cullSense_ = value;
        dirty_ = true;
        return;
    }
    if (IDirect3DDevice9* const device = renderSystem.device)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), static_cast<DWORD>(value));
}

void RenderStateStack::commit()
{
    // Only a change to a cull pseudo-state since the last commit writes the cull mode.
    if (!dirty_)
        return;
    dirty_ = false;
    DWORD mode = D3DCULL_NONE;
    // Sense above 0 culls clockwise, otherwise counter-clockwise; the defaults, enable 0 and sense
    // −1, give no culling.
    if (cullEnable_ != 0)
        mode = cullSense_ > 0 ? D3DCULL_CW : D3DCULL_CCW;
    if (IDirect3DDevice9* const device = renderSystem.device)
        device->SetRenderState(D3DRS_CULLMODE, mode);
}

void SamplerStateStack::setState(int state, int value)
{
    // sampler_ is the device sampler index each stack was built with.
    if (IDirect3DDevice9* const device = renderSystem.device)
        device->SetSamplerState(static_cast<DWORD>(sampler_), static_cast<D3DSAMPLERSTATETYPE>(state),
                                static_cast<DWORD>(value));
}

RenderStateStack renderStateStack;
SamplerStateStack pixelSamplerStacks[PIXEL_SAMPLER_COUNT] = {
    SamplerStateStack(0), SamplerStateStack(1), SamplerStateStack(2), SamplerStateStack(3),
    SamplerStateStack(4), SamplerStateStack(5), SamplerStateStack(6), SamplerStateStack(7),
};
// Vertex texture samplers use Direct3D's own sampler indices, not 0..3.
SamplerStateStack vertexSamplerStacks[VERTEX_SAMPLER_COUNT] = {
    SamplerStateStack(D3DVERTEXTEXTURESAMPLER0),
    SamplerStateStack(D3DVERTEXTEXTURESAMPLER1),
    SamplerStateStack(D3DVERTEXTEXTURESAMPLER2),
    SamplerStateStack(D3DVERTEXTEXTURESAMPLER3),
};

void resetStateStacks()
{
    // Each stack returns to defaults with every shadow value unknown, so the next apply resends
    // all tracked states.
    renderStateStack.reset();
    for (SamplerStateStack& stack : pixelSamplerStacks)
        stack.reset();
    for (SamplerStateStack& stack : vertexSamplerStacks)
        stack.reset();
}
