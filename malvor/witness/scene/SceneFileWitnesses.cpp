/*
 * Implements OVM import, LUM save, the attribute setters, and reading and setting the tessellation
 * chooser. SetNum and SetString share setOnVisibleChunks, which writes to every chunk of the type
 * that the visibleChunks walk reaches, so inside ForEachChunk only the current chunk changes. The
 * tessellation commands set the TessFactory up before asking it anything. They read or change its
 * current chooser, which no lum parameter picks.
 */
#include "malvor/witness/scene/SceneFileWitnesses.h"

#include "scene/lum/LumFile.h"
#include "scene/mesh/TessFactory.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/ovm/OvmImport.h"

// ---- LoadOVM

LoadOVMWitness::LoadOVMWitness(Malvor& owner) : SceneLoadWitness(owner) {
    addParameter(m_filename);
    addParameter(m_fatalErrors);
}

void LoadOVMWitness::load() {
    // A null root becomes an empty value, so the result is empty whenever the import fails.
    RootChunk* const root = importOvmModel(m_filename.value.c_str());
    m_result = lumVariable(root);
    if (root) {
        root->release();  // the value holds its own reference now
        return;
    }
    // Without fatal_errors, a failed import raises no error, and the empty result is the only sign
    // of it.
    if (m_fatalErrors.value)
        error("Error loading OVM file %s", m_filename.value.c_str());
}

WitnessInfo LoadOVMWitness::makeInfo(Malvor& owner) {
    return sceneInfo<LoadOVMWitness>(owner, "LoadOVM",
                                     "Loads the named OVM file, and returns a reference to it (depreciated: you "
                                     "should be using the newer LUM file format instead!)",
                                     "lum");
}

// ---- SaveLUM

SaveLUMWitness::SaveLUMWitness(Malvor& owner) : LumWitness(owner, "The LUM file to save") {
    addParameter(m_filename);
}

void SaveLUMWitness::save() {
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    // A failure here is always an error, since this command has no fatal_errors parameter.
    if (!saveLumFile(root, m_filename.value.c_str(), ""))
        error("Error saving LUM file %s", m_filename.value.c_str());
}

WitnessInfo SaveLUMWitness::makeInfo(Malvor& owner) {
    return sceneInfo<SaveLUMWitness>(owner, "SaveLUM", "Saves the given LUM file to the given filename", "lum");
}

// ---- SetNum and SetString

void ChunkAttributeSetter::setOnVisibleChunks(const char* keyword, const std::function<void(Chunk*)>& set) {
    // The name token is set before the root check, so m_attribute is current even when no file is
    // given.
    m_attribute = StringToken(m_var.value);
    m_count = 0;
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    ChunkVisitType type(m_type.value);
    chunkVisitor(root, [&](Chunk* chunk) {
        set(chunk);
        ++m_count;
    }, type, visibleChunks());
    // The walk, and with it every `set` call, has already run before the type is checked.
    if (!type.check()) {
        error("Invalid %s chunk type", keyword);
        return;
    }
    printVerbose("set %d %s attribute%s", m_count, m_type.value.c_str(), pluralEnding(m_count));
}

SetNumWitness::SetNumWitness(Malvor& owner) : ChunkAttributeSetter(owner, attributeWriteHelp) {
    addParameter(m_value);
}

void SetNumWitness::apply() {
    setOnVisibleChunks("SetNum", [this](Chunk* chunk) { chunk->setNumberAttr(m_attribute, m_value.value, true); });
}

WitnessInfo SetNumWitness::makeInfo(Malvor& owner) {
    return sceneInfo<SetNumWitness>(owner, "SetNum", "Modifies numeric chunk attributes", "lum");
}

SetStringWitness::SetStringWitness(Malvor& owner) : ChunkAttributeSetter(owner, attributeWriteHelp) {
    addParameter(m_value);
}

void SetStringWitness::apply() {
    // Tokens are numbered as they are made: the name comes first.
    m_attribute = StringToken(m_var.value);
    // The value text is made into a token once, and the lambda reuses that token for every chunk.
    m_valueToken = StringToken(m_value.value);
    setOnVisibleChunks("SetString", [this](Chunk* chunk) { chunk->setStringAttr(m_attribute, m_valueToken, true); });
}

WitnessInfo SetStringWitness::makeInfo(Malvor& owner) {
    return sceneInfo<SetStringWitness>(owner, "SetString", "Modifies string chunk attributes", "lum");
}

// ---- GetTesselation

void GetTesselationWitness::currentName() {
    // Sets the factory up before reading it. With no current chooser, the result is an empty
    // string.
    initTessFactory();
    const TessChooser* const chooser = tessFactory()->current();
    m_result.value = chooser ? chooser->name() : std::string();
}

WitnessInfo GetTesselationWitness::makeInfo(Malvor& owner) {
    return sceneInfo<GetTesselationWitness>(
        owner, "GetTesselation",
        "Returns the current value of TessFactory::instance()->chooser()->name(). The opposite of SetTesselation()",
        "lum");
}

// ---- SetTesselation

SetTesselationWitness::SetTesselationWitness(Malvor& owner) : SceneWitness(owner) {
    addParameter(m_tess);
}

void SetTesselationWitness::select() {
    initTessFactory();
    TessFactory* const factory = tessFactory();
    std::string options;
    // Searches the choosers in index order and selects the first whose name matches exactly. Names
    // passed over are collected for the error message.
    for (int32_t index = 0; index < factory->chooserCount(); ++index) {
        const std::string chooserName = factory->chooser(index)->name();
        if (chooserName == m_tess.value) {
            factory->selectChooserIndex(index);
            return;
        }
        if (!options.empty())
            options += ", ";
        options += "'" + chooserName + "'";
    }
    // Reached only when nothing matched, so the list names every chooser: choosers "A" and "B"
    // give "options are 'A', 'B'". With no choosers the list is empty.
    error("Unknown tesselation type '%s': options are %s", m_tess.value.c_str(), options.c_str());
}

WitnessInfo SetTesselationWitness::makeInfo(Malvor& owner) {
    return sceneInfo<SetTesselationWitness>(
        owner, "SetTesselation",
        "Changes the tesselation mode, by activating a new TessChooser object inside the Lum lib TessFactory. Note "
        "that this doesn't actually create any new geometry: it just affects the tesselated structures that will be "
        "returned to any other code that queries them",
        "lum");
}
