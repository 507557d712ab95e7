#pragma once

#include "scene/model/AttribTable.h"
#include "scene/base/StringToken.h"

// Predicate over a chunk's string attributes; the base accepts everything.
class IteratorCondition {
public:
    virtual ~IteratorCondition() = default;
    virtual bool accepts(const StringAttribTable& attributes) const;
};

// A condition built from an expression over the attribute table.
template <class Expr>
class TemplateCondition : public IteratorCondition {
public:
    explicit TemplateCondition(Expr expr) : m_expr(expr) {}
    bool accepts(const StringAttribTable& attributes) const override { return m_expr(attributes); }

private:
    Expr m_expr;
};

// "name" equals (or differs from) a value token.
struct AttrEquals {
    StringToken name;
    StringToken value;
    bool equal = true;
    bool operator()(const StringAttribTable& table) const {
        return (table.get(name.id()) == value.id()) == equal;
    }
};

template <class Left, class Right>
struct AttrAnd {
    Left left;
    Right right;
    bool operator()(const StringAttribTable& table) const { return left(table) && right(table); }
};

template <class Left, class Right>
struct AttrOr {
    Left left;
    Right right;
    bool operator()(const StringAttribTable& table) const { return left(table) || right(table); }
};

extern const IteratorCondition& acceptAllCondition;
extern const IteratorCondition& notHiddenCondition;
extern const IteratorCondition& visibleCondition;
extern const IteratorCondition& editableCondition;
extern const IteratorCondition& selectedCondition;
extern const IteratorCondition& unselectedCondition;
extern const IteratorCondition& unselectedVisibleCondition;
extern const IteratorCondition& frozenCondition;
extern const IteratorCondition& hiddenStateCondition;

inline constexpr int conditionCount = 9;
extern const IteratorCondition* const conditionTable[conditionCount];

// The three conditions of a tree visit: visited kids, the chunk holding
// them, and every NODE passed on the way down.
struct VisitConditions {
    const IteratorCondition* kidCondition;
    const IteratorCondition* parentCondition;
    const IteratorCondition* pathCondition;
};

inline constexpr int visitConditionCount = 10;
extern const VisitConditions visitConditionTable[visitConditionCount];
