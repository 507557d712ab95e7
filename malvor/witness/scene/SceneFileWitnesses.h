#pragma once

#include "malvor/witness/scene/SceneWitness.h"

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

// "SetNum": sets a number attribute on every visible chunk of a type.
class SetNumWitness : public ChunkAttributeWitness {
public:
    explicit SetNumWitness(Malvor& owner);
    const char* name() const override { return "SetNum"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { apply(); }

private:
    void apply();

    TypedParameter<TypedVariable<float>> m_value{"value", "Value to set it to"};
    StringToken m_attribute;
};

// "SetString": sets a string attribute on every visible chunk of a type.
class SetStringWitness : public ChunkAttributeWitness {
public:
    explicit SetStringWitness(Malvor& owner);
    const char* name() const override { return "SetString"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { apply(); }

private:
    void apply();

    TypedParameter<stringVariable> m_value{"value", "Value to set it to"};
    StringToken m_attribute;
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
