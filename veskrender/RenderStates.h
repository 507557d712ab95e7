// Sorted render-state and sampler-state sets, and the stacks that apply them
// to the device sending only what differs from the device's shadow copy.
#pragma once

#include <climits>
#include <vector>

// Pseudo-states of the render-state stack; they become D3DRS_CULLMODE.
constexpr int RENDERSTATE_CULL_ENABLE = 65537;
constexpr int RENDERSTATE_CULL_SENSE = 65538;

struct StatePair {
    int state;
    int value;
};

// Up to Capacity (state, value) pairs kept sorted by state.
template <int Capacity>
class SortedStateSet {
public:
    static constexpr int capacity = Capacity;

    void clear() { count = 0; }
    // Replaces the value of a present state; inserts a new one unless the set is full.
    void set(int state, int value);
    // Index of the state, or -1.
    int find(int state) const;

    StatePair entries[Capacity];
    int count = 0;

private:
    int lowerBound(int state) const;
};

class RenderStateSet : public SortedStateSet<80> {
public:
    void setDefaults();
    void setBlend(int source, int dest, int operation);
    void setDepth(bool test, bool write, int function);
    void setAlphaTest(int enable, int reference, int function);
    void setColorWrite(bool rgb, bool alpha, int target);
};

class SamplerStateSet : public SortedStateSet<16> {
public:
    void setDefaults();
    // INT_MAX for v or w means "the same as u".
    void setAddress(int u, int v = INT_MAX, int w = INT_MAX);
    // INT_MAX for min means "the same as mag".
    void setFilter(int mag, int min, int mip, int maxAnisotropy);
};

struct RenderState {
    using Set = RenderStateSet;
};

struct SamplerState {
    using Set = SamplerStateSet;
};

// A list of sets, oldest first: after reset the defaults and the working set.
template <class Kind>
class StateStack {
public:
    using Set = typename Kind::Set;

    StateStack();
    virtual ~StateStack() = default;
    StateStack(const StateStack&) = delete;
    StateStack& operator=(const StateStack&) = delete;

    virtual void setState(int state, int value) = 0;
    virtual void commit() {}

    // Back to the defaults; the next apply sends every tracked state.
    void reset();
    void apply();
    void setTop(const Set& set, bool applyNow);
    void setTopAndApply(const Set& set) { setTop(set, true); }

    // The working set, for callers that fill it in place before apply.
    Set& top() { return sets_.back(); }
    const Set& shadow() const { return shadow_; }

private:
    std::vector<Set> sets_;
    std::vector<int> cursors_;
    Set shadow_;
};

class RenderStateStack : public StateStack<RenderState> {
public:
    void setState(int state, int value) override;
    void commit() override;

private:
    int cullEnable_ = 0;
    int cullSense_ = 0;
    bool dirty_ = false;
};

class SamplerStateStack : public StateStack<SamplerState> {
public:
    explicit SamplerStateStack(int sampler) : sampler_(sampler) {}

    void setState(int state, int value) override;
    int sampler() const { return sampler_; }

private:
    int sampler_;
};

constexpr int PIXEL_SAMPLER_COUNT = 8;
constexpr int VERTEX_SAMPLER_COUNT = 4;

extern RenderStateStack renderStateStack;
// Samplers 0 to 7.
extern SamplerStateStack pixelSamplerStacks[PIXEL_SAMPLER_COUNT];
// Samplers D3DVERTEXTEXTURESAMPLER0 to 3.
extern SamplerStateStack vertexSamplerStacks[VERTEX_SAMPLER_COUNT];

// The render-state stack and the twelve sampler-state stacks.
void resetStateStacks();
