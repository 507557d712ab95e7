#pragma once

#include "malvor/Witness.h"

class RootChunk;

// LoadImage(filename, wrap_u=true, wrap_v=true): a new LUM file with one
// material, texture and texture box per image file. The files are read when
// a texture's image is first asked for.
class LoadImageWitness : public Witness {
public:
    explicit LoadImageWitness(Malvor& owner);
    const char* name() const override { return "LoadImage"; }
    void execute(StatementList* block) override;
    Variable* result() override { return &m_result; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static lumVariable invoke(Malvor& owner, const stringListVariable& fileNames, const TypedVariable<bool>& wrapU,
                              const TypedVariable<bool>& wrapV);

    RefCount<RootChunk> buildLum() const;

private:
    TypedParameter<stringListVariable> m_filename{"filename", "Filenames of the image files to read"};
    TypedParameter<TypedVariable<bool>> m_wrapU{"wrap_u", "Whether the image should be set to wrap horizontally",
                                                TypedVariable<bool>(true)};
    TypedParameter<TypedVariable<bool>> m_wrapV{"wrap_v", "Whether the image should be set to wrap vertically",
                                                TypedVariable<bool>(true)};
    lumVariable m_result;
};
