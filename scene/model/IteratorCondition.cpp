/*
 * Builds the shared attribute predicates that kid walks filter with. Small AttrEquals tests on the
 * sel and hidden string attributes are combined by value into AttrAnd/AttrOr expression trees.
 * Each tree is wrapped once in a heap TemplateCondition that is never freed. The resulting
 * references are gathered by address into conditionTable and, three per row, into
 * visitConditionTable, so both tables must come after the references they point to, as declaration
 * order here gives.
 */
#include "scene/model/IteratorCondition.h"

// The base matches any table, which is all acceptAllCondition needs.
bool IteratorCondition::accepts(const StringAttribTable&) const { return true; }

namespace {

AttrEquals is(StringToken name, StringToken value) { return AttrEquals{name, value, true}; }
// The equal flag is compared against the id match, so isNot(tokSel, tokHidden) holds for any sel
// value whose id differs from tokHidden's.
AttrEquals isNot(StringToken name, StringToken value) { return AttrEquals{name, value, false}; }

template <class L, class R>
AttrAnd<L, R> both(L l, R r) { return AttrAnd<L, R>{l, r}; }
template <class L, class R>
AttrOr<L, R> either(L l, R r) { return AttrOr<L, R>{l, r}; }

// Every named condition below except acceptAllCondition starts with this test, so a chunk whose
// hidden attribute isn't tokEmpty fails all of them.
const AttrEquals notHidden = is(tokHidden, tokEmpty);

template <class Expr>
const IteratorCondition& makeCondition(Expr expr) {
    return *new TemplateCondition<Expr>(expr);  // lives for the process
}

}  // namespace

const IteratorCondition& acceptAllCondition = *new IteratorCondition;
const IteratorCondition& notHiddenCondition = makeCondition(notHidden);
// Only the two sel values naming hidden states are excluded; any other sel value, tokFrozen
// included, passes.
const IteratorCondition& visibleCondition =
    makeCondition(both(notHidden, both(isNot(tokSel, tokHidden), isNot(tokSel, tokFrozenAndHidden))));
const IteratorCondition& editableCondition =
    makeCondition(both(notHidden, either(is(tokSel, tokSel), is(tokSel, tokEmpty))));
const IteratorCondition& selectedCondition = makeCondition(both(notHidden, is(tokSel, tokSel)));
const IteratorCondition& unselectedCondition = makeCondition(both(notHidden, is(tokSel, tokEmpty)));
// Unlike editableCondition, admits frozen chunks in place of selected ones.
const IteratorCondition& unselectedVisibleCondition =
    makeCondition(both(notHidden, either(is(tokSel, tokEmpty), is(tokSel, tokFrozen))));
const IteratorCondition& frozenCondition =
    makeCondition(both(notHidden, either(is(tokSel, tokFrozen), is(tokSel, tokFrozenAndHidden))));
const IteratorCondition& hiddenStateCondition =
    makeCondition(both(notHidden, either(is(tokSel, tokHidden), is(tokSel, tokFrozenAndHidden))));

const IteratorCondition* const conditionTable[conditionCount] = {
    &acceptAllCondition,  &notHiddenCondition,  &visibleCondition,
    &editableCondition,   &selectedCondition,   &unselectedCondition,
    &unselectedVisibleCondition, &frozenCondition, &hiddenStateCondition,
};

// Rows are {kid, parent, path}; for example, row 2 visits editable kids only when their holder is
// selected and every NODE passed on the way down is editable.
const VisitConditions visitConditionTable[visitConditionCount] = {
    {&notHiddenCondition, &notHiddenCondition, &notHiddenCondition},
    {&visibleCondition, &visibleCondition, &visibleCondition},
    {&editableCondition, &selectedCondition, &editableCondition},
    {&selectedCondition, &selectedCondition, &editableCondition},
    {&editableCondition, &editableCondition, &editableCondition},
    {&selectedCondition, &editableCondition, &editableCondition},
    {&unselectedCondition, &editableCondition, &editableCondition},
    {&unselectedVisibleCondition, &visibleCondition, &visibleCondition},
    {&frozenCondition, &notHiddenCondition, &notHiddenCondition},
    {&hiddenStateCondition, &notHiddenCondition, &notHiddenCondition},
};
