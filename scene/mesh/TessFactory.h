#pragma once

#include "scene/base/StringToken.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class EdgeChunk;
class FaceChunk;
class Tesselator;

// How one face edge is subdivided: kind 0 straight or "bezier", and segments.
struct EdgeChoice {
    int32_t kind = 0;
    int32_t steps = 1;

    friend bool operator==(const EdgeChoice& a, const EdgeChoice& b) { return a.kind == b.kind && a.steps == b.steps; }
};

// Per chunk tag: the string and number attribute keys an owner reads.
struct TessDependencyKeys {
    std::vector<StringToken> stringKeys;
    std::vector<StringToken> numberKeys;
};
using TessDependencies = std::map<int32_t, TessDependencyKeys>;

class TessChooser {
public:
    virtual ~TessChooser() = default;
    virtual EdgeChoice choose(EdgeChunk* edge) = 0;
    virtual std::string name() const = 0;

    TessDependencies dependencies;
};

class NullChooser : public TessChooser {
public:
    EdgeChoice choose(EdgeChunk*) override { return EdgeChoice{0, 1}; }
    std::string name() const override { return "no tesselation"; }
};

// The edge's "tesselation" kind with a fixed number of steps.
class FixedChooser : public TessChooser {
public:
    explicit FixedChooser(int32_t steps);
    EdgeChoice choose(EdgeChunk* edge) override;
    std::string name() const override { return label; }

    int32_t steps;
    std::string label;
};

using TesselatorFunction = Tesselator* (*)(const EdgeChoice* choices, FaceChunk* face);

// Flags of an attribute: 1 a chooser reads it, 2 a tesselator reads it.
inline constexpr int32_t tessChooserFlag = 1;
inline constexpr int32_t tessTesselatorFlag = 2;

class TessFactory {
public:
    TessFactory();
    virtual ~TessFactory();
    TessFactory(const TessFactory&) = delete;
    TessFactory& operator=(const TessFactory&) = delete;

    virtual void selectChooserIndex(int32_t index);
    virtual void addChooser(TessChooser* chooser);
    virtual void addTesselator(TesselatorFunction function, const TessDependencies& dependencies);
    virtual Tesselator* createTesselator(const EdgeChoice* choices, FaceChunk* face);

    // Selects the first chooser of that name; an unknown name changes nothing.
    void selectChooser(const std::string& name);
    int32_t stringFlags(int32_t tag, StringToken name) const;
    int32_t numberFlags(int32_t tag, StringToken name) const;

    int32_t chooserCount() const { return static_cast<int32_t>(m_choosers.size()); }
    TessChooser* chooser(int32_t index) const { return m_choosers[static_cast<size_t>(index)]; }
    int32_t currentChooser() const { return m_currentChooser; }
    TessChooser* current() const;

private:
    using FlagTable = std::vector<std::pair<int32_t, int32_t>>;
    void mergeDependencies(const TessDependencies& dependencies, int32_t flag);
    static void orFlag(FlagTable& table, StringToken name, int32_t flag);
    static int32_t flagOf(const FlagTable& table, StringToken name);
    static int tableIndex(int32_t tag);

    std::vector<TessChooser*> m_choosers;
    int32_t m_currentChooser = 0;
    std::vector<TesselatorFunction> m_tesselatorFactories;
    // Rows in the order EDGE, FACE, NODE, ROOT.
    FlagTable m_stringDependencies[4];
    FlagTable m_numberDependencies[4];
};

extern int32_t tessGeneration;
extern int32_t tesselatorGeneration;
extern int32_t tesselatorRequests;

TessFactory* tessFactory();
// Builds the standard factory unless one exists.
void initTessFactory();
// Flags of an attribute change for a chunk tag; 0 without a factory.
int32_t tessStringFlags(int32_t tag, StringToken name);
int32_t tessNumberFlags(int32_t tag, StringToken name);
