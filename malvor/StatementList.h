#pragma once

#include "malvor/Variable.h"
#include "scene/base/StringToken.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class BibleScholar;
class Malvor;

// Evaluated arguments of one call, or items of one list constructor.
class ArgumentList {
public:
    void add(StringToken label, const Variable& value) { m_items.emplace_back(label, value.clone()); }
    void add(StringToken label, std::unique_ptr<Variable> value) {
        m_items.emplace_back(label, std::move(value));
    }
    void clear() { m_items.clear(); }
    int size() const { return static_cast<int>(m_items.size()); }
    StringToken label(int index) const { return m_items[index].first; }
    const Variable& value(int index) const { return *m_items[index].second; }

private:
    std::vector<std::pair<StringToken, std::unique_ptr<Variable>>> m_items;
};

class ScrivanceEntry;

// A compiled block of statements, a call's parameter list or the items of a
// list constructor.
class StatementList {
public:
    enum Kind { Block = 0, Parameters = 1, ListItems = 2 };
    // Deepest nesting of blocks, calls and lists a script may use.
    static constexpr int maxDepth = 200;
    // Deepest nesting of running blocks, subroutine bodies included.
    static constexpr int maxRunDepth = 400;

    // Parses entries up to the terminator; the opening bracket is read.
    StatementList(Malvor& owner, BibleScholar& scholar, Kind kind, const std::string& terminator);
    StatementList(const StatementList&) = delete;
    StatementList& operator=(const StatementList&) = delete;
    ~StatementList();

    // Runs a statement block in a message section.
    void execute(StringToken section);
    // Fills the list with the values of all entries.
    void evaluate(ArgumentList& values);
    std::string toString(int indent) const;

    Kind kind() const { return m_kind; }
    int entryCount() const { return static_cast<int>(m_entries.size()); }

private:
    void parse(BibleScholar& scholar, const std::string& terminator);
    bool runEntry(ScrivanceEntry& entry);
    void store(const ScrivanceEntry& entry, std::unique_ptr<Variable> value);

    Malvor& m_owner;
    Kind m_kind;
    std::vector<std::unique_ptr<ScrivanceEntry>> m_entries;
};

// A node of the program tree.
class ScrivanceEntry {
public:
    ScrivanceEntry(Malvor& owner, StringToken target, std::string location);
    ScrivanceEntry(const ScrivanceEntry&) = delete;
    ScrivanceEntry& operator=(const ScrivanceEntry&) = delete;
    virtual ~ScrivanceEntry() = default;

    // A new value, or null for a void result.
    virtual std::unique_ptr<Variable> evaluate() = 0;
    virtual std::string toString(int indent, bool statement) const = 0;
    virtual bool hasBlock() const { return false; }
    virtual bool isCall() const { return false; }

    static std::unique_ptr<ScrivanceEntry> parse(Malvor& owner, BibleScholar& scholar,
                                                 StringToken target, const std::string& first);

    StringToken target;
    std::string location;
    Malvor& owner;
};

class ScrivanceConstant : public ScrivanceEntry {
public:
    ScrivanceConstant(Malvor& owner, StringToken target, std::string location,
                      const std::string& literal);
    std::unique_ptr<Variable> evaluate() override;
    std::string toString(int indent, bool statement) const override;

private:
    std::string m_literal;
};

class ScrivanceVariable : public ScrivanceEntry {
public:
    ScrivanceVariable(Malvor& owner, StringToken target, std::string location, StringToken name);
    std::unique_ptr<Variable> evaluate() override;
    std::string toString(int indent, bool statement) const override;

private:
    StringToken m_name;
};

class ScrivanceList : public ScrivanceEntry {
public:
    ScrivanceList(Malvor& owner, BibleScholar& scholar, StringToken target, std::string location);
    std::unique_ptr<Variable> evaluate() override;
    std::string toString(int indent, bool statement) const override;

private:
    StatementList m_items;
};
