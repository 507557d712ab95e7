#pragma once

#include "malvor/Witness.h"

#include <string>

// The frame every general command runs in: the keyword's message section
// around the command's own work, then the nested block unless an error was
// reported.
class GeneralWitness : public Witness {
public:
    using Witness::Witness;
    void execute(StatementList* block) override;

protected:
    virtual void work() {}
};

// Joins texts; the pad goes in only once the text built so far is not empty.
std::string joinStrings(const stringListVariable& list, const std::string& pad);

// The author field of every general command's record.
inline constexpr const char* generalAuthor = "malvor";

// A record of a general command made by createWitness<W>.
template <class W>
WitnessInfo generalInfo(Malvor& owner, const char* keyword, const char* description,
                        const char* category, bool compileTime = false, bool undoable = false) {
    return WitnessInfo(owner, keyword, description, category, generalAuthor, "", compileTime, undoable,
                       createWitness<W>);
}
