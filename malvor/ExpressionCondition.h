#pragma once

#include "scene/model/IteratorCondition.h"
#include "scene/base/StringToken.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Malvor;
class ConditionNode;

// Glob match of the whole text: "*" any run, "?" one character.
bool wildcardMatch(const std::string& pattern, const std::string& text);

// A chunk-attribute predicate parsed from text, such as
// type=TEX & !hidden or name!=[floor*, wall?].
class ExpressionCondition : public IteratorCondition {
public:
    explicit ExpressionCondition(Malvor& owner);
    ExpressionCondition(const ExpressionCondition& other);
    ExpressionCondition& operator=(const ExpressionCondition& other);
    ~ExpressionCondition() override;

    // Replaces the tree by the parse of text; false when it does not parse.
    bool parse(const std::string& text, Malvor* owner = nullptr);
    bool accepts(const StringAttribTable& attributes) const override;
    std::string toString() const;

private:
    std::shared_ptr<const ConditionNode> m_tree;
    Malvor* m_owner;
};
