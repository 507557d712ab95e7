/*
 * Declares the file name cutters and a base command that applies one of them to its single string
 * parameter. The four subclasses differ only in keyword, help record and which cutter their cut
 * override calls. Their inherited constructor registers the name parameter.
 */
#pragma once

#include "malvor/witness/general/GeneralWitness.h"

#include <string_view>

// Parts of a file name, cut from the text alone: "\" and "/" both separate
// folders, and nothing else (not even the "|" of a mounted prefix) is special.
std::string_view fileExtensionOf(std::string_view name);
std::string_view fileBaseOf(std::string_view name);
std::string_view fileNameOf(std::string_view name);
std::string_view filePathOf(std::string_view name);

// The four commands share one string parameter and a string result.
class FileNameWitness : public GeneralWitness {
public:
    explicit FileNameWitness(Malvor& owner);
    Variable* result() override { return &m_result; }

protected:
    // cut returns a view into m_name.value, so the part is copied into an owned string before
    // anything can change the parameter.
    void work() override { m_result.value = std::string(cut(m_name.value)); }
    // Returns a part of name; a view into name is allowed.
    virtual std::string_view cut(std::string_view name) const = 0;

private:
    TypedParameter<stringVariable> m_name{"name", "Input string"};
    stringVariable m_result;
};

class extensionWitness : public FileNameWitness {
public:
    using FileNameWitness::FileNameWitness;
    const char* name() const override { return "extension"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    std::string_view cut(std::string_view name) const override { return fileExtensionOf(name); }
};

class filebaseWitness : public FileNameWitness {
public:
    using FileNameWitness::FileNameWitness;
    const char* name() const override { return "filebase"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    std::string_view cut(std::string_view name) const override { return fileBaseOf(name); }
};

class filenameWitness : public FileNameWitness {
public:
    using FileNameWitness::FileNameWitness;
    const char* name() const override { return "filename"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    std::string_view cut(std::string_view name) const override { return fileNameOf(name); }
};

class filepathWitness : public FileNameWitness {
public:
    using FileNameWitness::FileNameWitness;
    const char* name() const override { return "filepath"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    std::string_view cut(std::string_view name) const override { return filePathOf(name); }
};
