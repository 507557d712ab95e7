/*
 * Keeps one process-wide factory that decides how each face edge is subdivided and builds a
 * tesselator for a face. Choosers turn an edge into an EdgeChoice, and a selected index says which
 * chooser is current. Tesselator functions are tried in registration order until one accepts the
 * choices. Each registration also ORs flags into per-tag sorted tables of attribute keys, so
 * callers can ask whether an attribute matters to choosing or to tesselating.
 */
#include "scene/mesh/TessFactory.h"

#include "scene/model/ChunkTag.h"
#include "scene/chunks/EdgeChunk.h"
#include "scene/mesh/Tesselator.h"

#include <algorithm>

// tessGeneration rises on any chooser selection or tesselator change, tesselatorGeneration only
// when the factory or its tesselator set changes, and tesselatorRequests counts createTesselator
// calls.
int32_t tessGeneration = 0;
int32_t tesselatorGeneration = 0;
int32_t tesselatorRequests = 0;

namespace {

TessFactory* s_current = nullptr;

const int32_t s_dependencyTags[4] = {ChunkTag::EDGE, ChunkTag::FACE, ChunkTag::NODE, ChunkTag::ROOT};

// Built before the entry point, as the chunk types are.
const struct TessFactoryStartup {
    // initTessFactory returns early once a factory exists, so this call and any later ones make at
    // most one standard factory.
    TessFactoryStartup() { initTessFactory(); }
} s_startup;

}  // namespace

// The label is also the chooser's name, so selectChooser("4 steps") picks FixedChooser(4); the
// EDGE dependency gives the tesselation key the chooser flag.
FixedChooser::FixedChooser(int32_t stepCount) : steps(stepCount), label(std::to_string(stepCount) + " steps") {
    dependencies[ChunkTag::EDGE].stringKeys.push_back(tokTesselation);
}

EdgeChoice FixedChooser::choose(EdgeChunk* edge) {
    return EdgeChoice{edge ? edge->getStringAttr(tokTesselation).id() : 0, steps};
}

TessFactory::TessFactory() {
    // Only one factory is current: the old one is destroyed first, its destructor clears
    // s_current, and then this one takes its place.
    delete s_current;
    ++tessGeneration;
    ++tesselatorGeneration;
    s_current = this;
}

TessFactory::~TessFactory() {
    if (s_current == this)
        s_current = nullptr;
    for (TessChooser* const chooser : m_choosers)
        delete chooser;
}

// No range check: an index outside the list makes current() return null. Selection starts at 0,
// which initTessFactory makes the NullChooser.
void TessFactory::selectChooserIndex(int32_t index) {
    m_currentChooser = index;
    ++tessGeneration;
}

void TessFactory::selectChooser(const std::string& name) {
    for (size_t i = 0; i < m_choosers.size(); ++i) {
        if (m_choosers[i]->name() == name) {
            selectChooserIndex(static_cast<int32_t>(i));
            return;
        }
    }
}

TessChooser* TessFactory::current() const {
    if (m_currentChooser < 0 || m_currentChooser >= chooserCount())
        return nullptr;
    return m_choosers[static_cast<size_t>(m_currentChooser)];
}

void TessFactory::addChooser(TessChooser* chooser) {
    m_choosers.push_back(chooser);
    mergeDependencies(chooser->dependencies, tessChooserFlag);
}

void TessFactory::addTesselator(TesselatorFunction function, const TessDependencies& dependencies) {
    m_tesselatorFactories.push_back(function);
    ++tessGeneration;
    ++tesselatorGeneration;
    mergeDependencies(dependencies, tessTesselatorFlag);
}

Tesselator* TessFactory::createTesselator(const EdgeChoice* choices, FaceChunk* face) {
    ++tesselatorRequests;
    for (const TesselatorFunction function : m_tesselatorFactories)
        if (Tesselator* const made = function(choices, face))
            return made;
    return nullptr;
}

int TessFactory::tableIndex(int32_t tag) {
    for (int i = 0; i < 4; ++i)
        if (s_dependencyTags[i] == tag)
            return i;
    return -1;
}

// Only the four known tags are read, and keys under any other tag are ignored. Flags OR together,
// so a key read by both a chooser and a tesselator ends with 3.
void TessFactory::mergeDependencies(const TessDependencies& dependencies, int32_t flag) {
    for (int i = 0; i < 4; ++i) {
        const auto found = dependencies.find(s_dependencyTags[i]);
        if (found == dependencies.end())
            continue;
        for (const StringToken key : found->second.stringKeys)
            orFlag(m_stringDependencies[i], key, flag);
        for (const StringToken key : found->second.numberKeys)
            orFlag(m_numberDependencies[i], key, flag);
    }
}

// The table stays sorted by token id. Example: from {(5,1)}, id 5 with flag 2 gives {(5,3)}, then
// id 3 with flag 2 gives {(3,2),(5,3)}.
void TessFactory::orFlag(FlagTable& table, StringToken name, int32_t flag) {
    const auto it = std::lower_bound(table.begin(), table.end(), name.id(),
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    if (it != table.end() && it->first == name.id())
        it->second |= flag;
    else
        table.insert(it, {name.id(), flag});
}

int32_t TessFactory::flagOf(const FlagTable& table, StringToken name) {
    const auto it = std::lower_bound(table.begin(), table.end(), name.id(),
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    return it != table.end() && it->first == name.id() ? it->second : 0;
}

int32_t TessFactory::stringFlags(int32_t tag, StringToken name) const {
    const int row = tableIndex(tag);
    return row < 0 ? 0 : flagOf(m_stringDependencies[row], name);
}

int32_t TessFactory::numberFlags(int32_t tag, StringToken name) const {
    const int row = tableIndex(tag);
    return row < 0 ? 0 : flagOf(m_numberDependencies[row], name);
}

TessFactory* tessFactory() { return s_current; }

void initTessFactory() {
    if (s_current)
        return;
    auto* const factory = new TessFactory;
    factory->addChooser(new NullChooser);
    for (const int32_t steps : {2, 3, 4, 5, 6, 8, 12, 16})
        factory->addChooser(new FixedChooser(steps));
    // Order matters: patch is tried first, then strip, then polygon. PolyTess::create always
    // accepts, so it is the fallback, and any tesselator appended after it is never reached.
    factory->addTesselator(&PatchTess::create, TessDependencies());
    factory->addTesselator(&StripTess::create, TessDependencies());
    factory->addTesselator(&PolyTess::create, TessDependencies());
}

int32_t tessStringFlags(int32_t tag, StringToken name) {
    return s_current ? s_current->stringFlags(tag, name) : 0;
}

int32_t tessNumberFlags(int32_t tag, StringToken name) {
    return s_current ? s_current->numberFlags(tag, name) : 0;
}
