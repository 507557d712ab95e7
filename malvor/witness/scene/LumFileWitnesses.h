#pragma once

#include "malvor/witness/scene/SceneWitness.h"

#include "scene/base/RefCount.h"

#include <functional>
#include <vector>

class Chunk;

// "CountChunks": the number of visible chunks of one type.
class CountChunksWitness : public ChunkTypeWitness {
public:
    explicit CountChunksWitness(Malvor& owner);
    const char* name() const override { return "CountChunks"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);
    static int invoke(Malvor& owner, const lumVariable& lum, const std::string& type);

protected:
    void work() override;

private:
    TypedVariable<int> m_result;
};

// "DeleteChunks": removes every visible chunk of one type from its parent.
class DeleteChunksWitness : public ChunkTypeWitness {
public:
    explicit DeleteChunksWitness(Malvor& owner);
    const char* name() const override { return "DeleteChunks"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const std::string& type);

protected:
    void work() override;
};

// "ForEachChunk": runs the block once per visible chunk of one type, with
// every other chunk of that type hidden.
class ForeachChunkWitness : public ChunkTypeWitness {
public:
    explicit ForeachChunkWitness(Malvor& owner);
    const char* name() const override { return "ForEachChunk"; }
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    std::vector<RefCount<Chunk>> m_chunks;
};

// What "GetNum" and "GetString" share: the attribute read from the one
// visible chunk of a type.
class ChunkAttributeReader : public ChunkAttributeWitness {
protected:
    using ChunkAttributeWitness::ChunkAttributeWitness;

    // Calls `read` with each visible chunk of the type and the attribute
    // named by the third parameter; any count but one is the error
    // "<keyword> saw %d %s chunks".
    void readTheOneChunk(const char* keyword, const std::function<void(Chunk*, StringToken)>& read);
};

// "GetNum": a number attribute of the one visible chunk of a type.
class GetNumWitness : public ChunkAttributeReader {
public:
    explicit GetNumWitness(Malvor& owner);
    const char* name() const override { return "GetNum"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedVariable<float> m_result;
};

// "GetString": a string attribute of the one visible chunk of a type.
class GetStringWitness : public ChunkAttributeReader {
public:
    explicit GetStringWitness(Malvor& owner);
    const char* name() const override { return "GetString"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    stringVariable m_result;
};

// "LoadLUM": a LUM file from the first search-path entry that loads.
class LoadLUMWitness : public SceneLoadWitness {
public:
    explicit LoadLUMWitness(Malvor& owner);
    const char* name() const override { return "LoadLUM"; }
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
};
