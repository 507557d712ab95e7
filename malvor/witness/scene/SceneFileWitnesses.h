#pragma once

#include "malvor/witness/scene/SceneWitness.h"

#include <functional>

// "LoadOVM": imports a legacy OVM model as a LUM file.
class LoadOVMWitness : public SceneLoadWitness {
public:
    explicit LoadOVMWitness(Malvor& owner);
    const char* name() const override { return "LoadOVM"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { load(); }

private:
    void load();

    TypedParameter<stringVariable> m_filename{"filename", "The filename for the OVM file"};
};

// "SaveLUM": writes a LUM file (through a temporary file renamed over the
// old one, so a failed save leaves the old file whole).
class SaveLUMWitness : public LumWitness {
public:
    explicit SaveLUMWitness(Malvor& owner);
    const char* name() const override { return "SaveLUM"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { save(); }

private:
    void save();

    TypedParameter<stringVariable> m_filename{"filename", "The filename to save the file to"};
};

// What "SetNum" and "SetString" share: the attribute written to every
// visible chunk of a type, counted and reported.
class ChunkAttributeSetter : public ChunkAttributeWitness {
protected:
    using ChunkAttributeWitness::ChunkAttributeWitness;

    // Calls `set` on each visible chunk of the type, with m_attribute named by
    // the third parameter; an unknown type is the error "Invalid <keyword>
    // chunk type".
    void setOnVisibleChunks(const char* keyword, const std::function<void(Chunk*)>& set);

    StringToken m_attribute;
};

// "SetNum": sets a number attribute on every visible chunk of a type.
class SetNumWitness : public ChunkAttributeSetter {
public:
    explicit SetNumWitness(Malvor& owner);
    const char* name() const override { return "SetNum"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { apply(); }

private:
    void apply();

    TypedParameter<TypedVariable<float>> m_value{"value", "Value to set it to"};
};

// "SetString": sets a string attribute on every visible chunk of a type.
class SetStringWitness : public ChunkAttributeSetter {
public:
    explicit SetStringWitness(Malvor& owner);
    const char* name() const override { return "SetString"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { apply(); }

private:
    void apply();

    TypedParameter<stringVariable> m_value{"value", "Value to set it to"};
    StringToken m_valueToken;
};

// "GetTesselation": the name of the current tessellation chooser.
class GetTesselationWitness : public SceneWitness {
public:
    using SceneWitness::SceneWitness;
    const char* name() const override { return "GetTesselation"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { currentName(); }

private:
    void currentName();

    stringVariable m_result;
};

// "SetTesselation": makes the chooser of that name current.
class SetTesselationWitness : public SceneWitness {
public:
    explicit SetTesselationWitness(Malvor& owner);
    const char* name() const override { return "SetTesselation"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { select(); }

private:
    void select();

    TypedParameter<stringVariable> m_tess{
        "tess", "Selected tesselation mode in the same format returned by the relevant TessChooser::name(), eg. '6 "
                "steps'"};
};
