#pragma once

#include "scene/base/StringToken.h"

#include <memory>
#include <string>

class Malvor;
class Witness;

// The registration record of a script command.
class WitnessInfo {
public:
    using Factory = std::unique_ptr<Witness> (*)(const WitnessInfo& info);

    // Extra data attached to a registered record (subroutines keep their
    // body here).
    class Data {
    public:
        virtual ~Data() = default;
        virtual std::string source() const { return {}; }
    };

    WitnessInfo(Malvor& owner, const char* keyword, const char* description, const char* category,
                const char* author, const char* implementation, bool compileTime, bool undoable,
                Factory factory);
    WitnessInfo(const WitnessInfo&) = default;
    WitnessInfo& operator=(const WitnessInfo&) = default;
    virtual ~WitnessInfo() = default;

    std::unique_ptr<Witness> create() const;

    StringToken keyword;
    std::string description;
    std::string category;
    std::string author;
    std::string implementation;
    bool compileTime = false;
    bool undoable = false;
    Factory factory = nullptr;
    // Shared between copies, so a copied record never frees it twice.
    std::shared_ptr<Data> data;
    Malvor* owner = nullptr;
};

// The usual factory: a W made for the record's interpreter.
template <class W>
std::unique_ptr<Witness> createWitness(const WitnessInfo& info) {
    return std::make_unique<W>(*info.owner);
}
