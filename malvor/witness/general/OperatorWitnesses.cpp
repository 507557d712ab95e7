/*
 * Implements the operator commands: float arithmetic with checks on division and finiteness,
 * rounding to int, and the "%" and "@" lookups. "%" and "@" hand back variables found in
 * owner.variables, or views of them, rather than computed values. Each constructor registers its
 * parameters with addParameter. Every makeInfo files its command under the "operator" category.
 */
#include "malvor/witness/general/OperatorWitnesses.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const category = "operator";

// The result of "%" when it finds nothing.
stringVariable& emptyString() {
    // Created on first use and shared by every MapWitness lookup that finds nothing.
    static stringVariable empty;
    return empty;
}

// Clamps to the int range: 3e9 gives 2147483647 and -3e9 gives INT_MIN. Values inside the range
// are truncated toward zero. A NaN fails both tests, so callers must reject it first, as
// IntWitness does.
int saturateToInt(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

BinaryOperatorWitness::BinaryOperatorWitness(Malvor& owner, const char* firstDescription,
                                             const char* secondDescription)
    : GeneralWitness(owner), m_f1("f1", firstDescription), m_f2("f2", secondDescription) {
    addParameter(m_f1);
    addParameter(m_f2);
}

// ---- arithmetic

void ArithmeticWitness::work() {
    // compute is the subclass's single expression, evaluated in float. An infinite or NaN result
    // leaves 0 and reports an error. For example, 3e38 * 10 overflows to infinity.
    const float value = compute(m_f1.value, m_f2.value);
    if (!std::isfinite(value)) {
        m_result.value = 0.0f;
        error("Result is not a finite number");
        return;
    }
    m_result.value = value;
}

void DivideWitness::work() {
    const double divisor = m_f2.value;
    // Any divisor with magnitude under 1e-6 is refused before computing, e.g. 1 / 0.0000005, and
    // the result stays 0. Larger divisors can still overflow: 1e38 / 1e-5 gives infinity and is
    // caught by the finiteness check in ArithmeticWitness::work.
    if (divisor > -0.000001 && divisor < 0.000001) {
        m_result.value = 0.0f;
        error("Division by zero");
        return;
    }
    ArithmeticWitness::work();
}

WitnessInfo AddWitness::makeInfo(Malvor& owner) {
    return generalInfo<AddWitness>(owner, "+", "Adds two floating point numbers together", category);
}

WitnessInfo SubtractWitness::makeInfo(Malvor& owner) {
    return generalInfo<SubtractWitness>(owner, "-", "Subtracts one floating point number from another",
                                        category);
}

WitnessInfo MultiplyWitness::makeInfo(Malvor& owner) {
    return generalInfo<MultiplyWitness>(owner, "*", "Multiplies two floating point numbers together",
                                        category);
}

WitnessInfo DivideWitness::makeInfo(Malvor& owner) {
    return generalInfo<DivideWitness>(owner, "/", "Divides one floating point number by another", category);
}

// ---- comparisons

WitnessInfo GreaterWitness::makeInfo(Malvor& owner) {
    return generalInfo<GreaterWitness>(owner, ">",
                                       "Returns true if the first parameter is larger than the second",
                                       category);
}

WitnessInfo LessWitness::makeInfo(Malvor& owner) {
    return generalInfo<LessWitness>(owner, "<",
                                    "Returns true if the first parameter is smaller than the second",
                                    category);
}

// ---- int

IntWitness::IntWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_num);
    addParameter(m_floor);
}

void IntWitness::work() {
    const double number = m_num.value;
    if (std::isnan(number)) {
        m_result.value = 0;
        error("Can't round a value that is not a number");
        return;
    }
    // Without floor, adding 0.5 and flooring rounds halves up: 2.5 gives 3 and -2.5 gives -2. With
    // floor, 2.7 gives 2 and -2.3 gives -3. Infinities saturate to the int limits.
    m_result.value = saturateToInt(std::floor(m_floor.value ? number : number + 0.5));
}

WitnessInfo IntWitness::makeInfo(Malvor& owner) {
    return generalInfo<IntWitness>(owner, "int", "Rounds a floating point number to the nearest integer",
                                   category);
}

// ---- sizeof, strcat

SizeofWitness::SizeofWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_l);
}

WitnessInfo SizeofWitness::makeInfo(Malvor& owner) {
    return generalInfo<SizeofWitness>(owner, "sizeof", "Returns the number of entries in a list", category);
}

StrcatWitness::StrcatWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_s);
    addParameter(m_join);
}

WitnessInfo StrcatWitness::makeInfo(Malvor& owner) {
    return generalInfo<StrcatWitness>(owner, "strcat", "Concatenates strings", category);
}

// ---- %

MapWitness::MapWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_var);
    addParameter(m_key);
}

Variable* MapWitness::result() {
    // A missing variable and a non-list both give the shared empty string.
    auto* const list = dynamic_cast<ListVariable*>(owner.variables.get(StringToken(m_var.value)));
    if (!list)
        return &emptyString();
    const StringToken key(m_key.value);
    // Labels are compared as StringTokens and the first match wins. The element itself is
    // returned, not a copy: in [elf=23, cat=dog], key "cat" gives the entry holding dog.
    for (int index = 0; index < list->size(); ++index) {
        if (list->at(index)->label == key)
            return list->at(index);
    }
    return &emptyString();
}

WitnessInfo MapWitness::makeInfo(Malvor& owner) {
    return generalInfo<MapWitness>(
        owner, "%",
        "Given a list holding named entries (eg. [elf=23, cat=dog]), this operator returns the entry with "
        "the specified label. The symbol is % because that is Perl for a hash table. See also the @ operator",
        category);
}

// ---- @

std::unique_ptr<Variable> AtWitness::SliceVariable::clone() const {
    // With no list set there is nothing to copy. A one-element slice copies just that element.
    // Longer slices clone the whole list, to keep its concrete list type, then clear it and append
    // the chosen range.
    if (!list)
        return nullptr;
    if (count == 1)
        return list->at(start)->clone();
    std::unique_ptr<Variable> copy = list->clone();
    auto* const slice = static_cast<ListVariable*>(copy.get());
    slice->clear();
    for (int index = start; index < start + count; ++index)
        slice->append(list->at(index));
    return copy;
}

AtWitness::AtWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_var);
    addParameter(m_index);
    addParameter(m_slice);
}

Variable* AtWitness::result() {
    Variable* const variable = owner.variables.get(StringToken(m_var.value));
    if (!variable)
        return nullptr;
    const auto* const list = dynamic_cast<const ListVariable*>(variable);
    if (!list) {
        // A non-list behaves as a one-element list. Index 0 or -1 with slice 0 or 1 returns the
        // variable itself, and anything else gives null.
        const bool whole = (m_index.value == 0 || m_index.value == -1) && (m_slice.value == 0 || m_slice.value == 1);
        return whole ? variable : nullptr;
    }
    // long long keeps the index and count arithmetic from overflowing int before the range checks.
    const long long size = list->size();
    long long start = m_index.value;
    // A negative index counts from the end: with size 5, index -1 becomes 4. Anything still
    // outside 0..size-1 gives null.
    if (start < 0)
        start += size;
    if (start < 0 || start >= size)
        return nullptr;
    long long count = m_slice.value;
    // A slice below 1 is taken relative to the end. With size 5 and start 2, slice 0 gives 3 (to
    // the end) and slice -1 gives 2. The clamp then keeps the count within 0..3, so slice 10 gives
    // 3 and slice -5 gives 0.
    if (count < 1)
        count += size - start;
    count = std::clamp(count, 0LL, size - start);
    // The one m_sliceResult is overwritten by each call, so an earlier returned pointer now shows
    // the new slice.
    m_sliceResult.list = list;
    m_sliceResult.start = static_cast<int>(start);
    m_sliceResult.count = static_cast<int>(count);
    return &m_sliceResult;
}

WitnessInfo AtWitness::makeInfo(Malvor& owner) {
    return generalInfo<AtWitness>(
        owner, "@",
        "Dereferences pointers or arrays. For a pointer reference, look up @(varname). For an array access, "
        "look up @(arrayname, index). To pull a slice out of an array, use @(arrayname, start_index, "
        "num_elements). The symbol is @ because that is Perl for array. See also the % operator",
        category);
}
