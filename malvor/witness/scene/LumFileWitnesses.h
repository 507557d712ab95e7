#pragma once

#include "malvor/witness/scene/SceneWitness.h"

#include "scene/base/RefCount.h"

#include <vector>

class Chunk;

// "CountChunks": the number of visible chunks of one type.
class CountChunksWitness : public SceneWitness {
public:
    explicit CountChunksWitness(Malvor& owner);
    const char* name() const override { return "CountChunks"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);
    static int invoke(Malvor& owner, const lumVariable& lum, const std::string& type);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to examine"};
    TypedParameter<stringVariable> m_type{"type", "What type of chunks should we count? (MAT, TEX, FACE, etc)"};
    int m_count = 0;
    TypedVariable<int> m_result;
};

// "DeleteChunks": removes every visible chunk of one type from its parent.
class DeleteChunksWitness : public SceneWitness {
public:
    explicit DeleteChunksWitness(Malvor& owner);
    const char* name() const override { return "DeleteChunks"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const std::string& type);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to edit"};
    TypedParameter<stringVariable> m_type{"type", "What type of chunks should we delete? (MAT, TEX, FACE, etc)"};
    int m_count = 0;
};

// "ForEachChunk": runs the block once per visible chunk of one type, with
// every other chunk of that type hidden.
class ForeachChunkWitness : public SceneWitness {
public:
    explicit ForeachChunkWitness(Malvor& owner);
    const char* name() const override { return "ForEachChunk"; }
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<lumVariable> m_lum{"lum", "LUM file containing the chunks to iterate over"};
    TypedParameter<stringVariable> m_type{"type", "Type of chunks to iterate over (MAT, TEX, etc)"};
    std::vector<RefCount<Chunk>> m_chunks;
};

// "GetNum": a number attribute of the one visible chunk of a type.
class GetNumWitness : public SceneWitness {
public:
    explicit GetNumWitness(Malvor& owner);
    const char* name() const override { return "GetNum"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to read"};
    TypedParameter<stringVariable> m_type{"type", "What type of chunks should we look at? (MAT, TEX, FACE, etc)"};
    TypedParameter<stringVariable> m_var{"var", "Name of the attribute to read"};
    int m_count = 0;
    TypedVariable<float> m_result;
};

// "GetString": a string attribute of the one visible chunk of a type.
class GetStringWitness : public SceneWitness {
public:
    explicit GetStringWitness(Malvor& owner);
    const char* name() const override { return "GetString"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to read"};
    TypedParameter<stringVariable> m_type{"type", "What type of chunks should we look at? (MAT, TEX, FACE, etc)"};
    TypedParameter<stringVariable> m_var{"var", "Name of the attribute to read"};
    int m_count = 0;
    stringVariable m_result;
};

// "LoadLUM": a LUM file from the first search-path entry that loads.
class LoadLUMWitness : public SceneWitness {
public:
    explicit LoadLUMWitness(Malvor& owner);
    const char* name() const override { return "LoadLUM"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_filename{"filename", "The filename for the LUM file"};
    TypedParameter<stringListVariable> m_searchpath{
        "searchpath", "A list of directories to look for the LUM file in", stringListVariable()};
    TypedParameter<TypedVariable<bool>> m_createNew{
        "create_new", "Should we create the file if it does not already exist?", TypedVariable<bool>(false)};
    TypedParameter<TypedVariable<bool>> m_dump{
        "dump", "If set, file contents will be dumped to the output while it is loaded", TypedVariable<bool>(false)};
    TypedParameter<TypedVariable<bool>> m_fatalErrors{
        "fatal_errors", "Should we call fatal() if there is an error, or just return a NULL LUM variable?",
        TypedVariable<bool>(true)};
    lumVariable m_result;
};
