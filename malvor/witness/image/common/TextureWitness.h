#pragma once

#include "malvor/Witness.h"

class TexChunk;

// The shape shared by the texture commands: the LUM file parameter "lum"
// first, the keyword's message section around the work, a walk over the
// visible textures of the root and the nested block afterwards unless an
// error was reported.
class TextureWitness : public Witness {
public:
    void execute(StatementList* block) override;

protected:
    TextureWitness(Malvor& owner, const char* lumDescription);

    // Runs before the walk; false stops the command without touching a texture.
    virtual bool prepare() { return true; }
    virtual void processTexture(TexChunk* texture) = 0;

    // Builds, binds and runs a command from program code: no block, no result.
    template <class W, class... Values>
    static void invokeWith(Malvor& owner, const Values&... values) {
        W witness(owner);
        size_t slot = 0;
        (witness.parameters[slot++]->variable()->assign(&values), ...);
        witness.execute(nullptr);
    }

    TypedParameter<lumVariable> m_lum;
};

// True when the chunk has the string attribute at all.
bool hasStringAttribute(const TexChunk* texture, const char* name);
void setStringAttribute(TexChunk* texture, const char* name, const char* value);
