/*
 * Prints two tables of shared records from the scene model for debugging. Each work method walks
 * its table with a visitor, either forEachTokenSet or forEachFaceLayout, and prints every record
 * as a block headed by its reference count, with blank lines between blocks, all inside a section
 * scope. The total number of records is printed after that scope closes. Material entries print as
 * layer group and index, the material's address in hex padded to full pointer width, and the
 * material's shader attribute.
 */
#include "malvor/witness/dump/TokenDumpWitnesses.h"

#include "scene/base/TokenSetWalk.h"
#include "scene/chunks/MatChunk.h"

#include <cstdint>

namespace {

// A material's identity: its address, in as many digits as an address has.
constexpr int addressDigits = static_cast<int>(2 * sizeof(void*));

}  // namespace

WitnessInfo DumpAttribTokensWitness::makeInfo(Malvor& owner) {
    return generalInfo<DumpAttribTokensWitness>(
        owner, "DumpAttribTokens", "Debugging routine: prints out the current AttribToken list", "system");
}

void DumpAttribTokensWitness::work() {
    int count = 0;
    {
        SectionScope scope(owner.messageOutput, StringToken());
        forEachTokenSet([&](const TokenSet& set) {
            // count++ > 0 is false only for the first record, so the blank separator goes between
            // records and never before the first.
            if (count++ > 0)
                print("%s", "");
            print("%d {", set.refCount);
            for (const auto& [name, value] : set.table)
                print("    %s = '%s'", StringToken::textOf(name).c_str(), StringToken::textOf(value).c_str());
            print("}");
        });
    }
    // This runs after the scope has ended, so the total is printed outside the section that holds
    // the blocks.
    print("%d attribute tokens", count);
}

WitnessInfo DumpMaterialTokensWitness::makeInfo(Malvor& owner) {
    return generalInfo<DumpMaterialTokensWitness>(
        owner, "DumpMaterialTokens", "Debugging routine: prints out the current MatToken list", "system");
}

void DumpMaterialTokensWitness::work() {
    int count = 0;
    {
        SectionScope scope(owner.messageOutput, StringToken());
        forEachFaceLayout([&](const FaceLayout& layout) {
            if (count++ > 0)
                print("%s", "");
            print("%d {", layout.refCount);
            for (int i = 0; i < layout.count; ++i) {
                const FaceLayoutEntry& entry = layout.entries[i];
                // A null material gives an empty shader name here and prints as address zero,
                // instead of being dereferenced.
                const std::string shader =
                    entry.material ? entry.material->getStringAttr(tokShader).text() : std::string();
                // For example, group 1, index 0 with a material at address 0x1000 prints as "1:0 =
                // 0x0000000000001000 (name)" on a 64-bit build.
                print("    %d:%d = 0x%0*llX (%s)", entry.layerGroup, entry.layerIndex, addressDigits,
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(entry.material)), shader.c_str());
            }
            print("}");
        });
    }
    print("%d material tokens", count);
}
