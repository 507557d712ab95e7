/*
 * Implements the tweak nodes: each describe reports a variable's current value and range to a
 * TweakInterface, and each set override writes a client's value into the program variable. All
 * access to shared variables goes through loadShared and storeShared, and writes are first
 * clamped, checked for finiteness or matched against the node's texts. The base setters do
 * nothing, so a request a node does not override is dropped. Float lists and bin curves hand the
 * interface a read callback plus the list pointer, so elements are fetched on demand.
 */
#include "tweakvar/tweaknode.h"

#include <Core/Utf8.h>
#include <Tallix/BinCurve/BinCurve1D.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TweakVar {

namespace {

// Compares against max first, then min, so when min exceeds max the result is min: 7 in [10, 5]
// goes to 5, then to 10.
template <class T>
T clampValue(T value, T min, T max)
{
    if (value > max)
        value = max;
    if (value < min)
        value = min;
    return value;
}

// A value above max becomes max; one not above min (NaN included) becomes min.
float clampFloat(float value, float min, float max)
{
    if (value > max)
        value = max;
    // A negated greater-than, so NaN, which fails every comparison, also lands on min.
    if (!(value > min))
        value = min;
    return value;
}

// A range a client sends is kept only when both ends are numbers.
bool finiteRange(float min, float max)
{
    return std::isfinite(min) && std::isfinite(max);
}

// Read callbacks passed to floatListEntry with the list or curve pointer; the interface calls them
// per index.
float readListElement(const void* list, int index)
{
    return loadShared(static_cast<const FloatList*>(list)->values[index]);
}

float readCurveElement(const void* list, int index)
{
    auto& curve = *static_cast<Tallix::cBinCurve1D*>(const_cast<void*>(list));
    return loadShared(curve[index]);
}

// Elements a list may be read or written at: those in use and allocated.
int usableCount(const FloatList& list)
{
    if (!list.values)
        return 0;
    // Count is loaded atomically, then held to 0..capacity, a negative capacity counting as 0:
    // count 12 with capacity 8 gives 8, count -1 gives 0.
    return std::clamp(loadShared(list.count), 0, std::max(0, list.capacity));
}

} // namespace

TweakNode::~TweakNode() = default;

// Default setters ignore the request; each node overrides only those matching its type.
void TweakNode::directory(TweakInterface&, const char*) {}
void TweakNode::setLength(TweakInterface&, const char*, int) {}
void TweakNode::setInt(TweakInterface&, const char*, EntryType, int, int) {}
void TweakNode::setIntRange(TweakInterface&, const char*, EntryType, int, int) {}
void TweakNode::setFloat(TweakInterface&, const char*, EntryType, float, int) {}
void TweakNode::setFloatRange(TweakInterface&, const char*, EntryType, float, float) {}
void TweakNode::setBool(TweakInterface&, const char*, EntryType, int, int) {}
void TweakNode::setEnum(TweakInterface&, const char*, EntryType, const char*, int) {}
void TweakNode::setString(TweakInterface&, const char*, EntryType, const char*, int) {}

void IntTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.intEntry(directory, name, m_min, m_max, loadShared(*m_variable), -1);
}

void IntTweakNode::setInt(TweakInterface&, const char*, EntryType, int value, int)
{
    // No check that m_min <= m_max: with a reversed range every value ends at m_min.
    storeShared(*m_variable, clampValue(value, m_min, m_max));
}

void IntTweakNode::setIntRange(TweakInterface&, const char*, EntryType, int min, int max)
{
    m_min = min;
    m_max = max;
}

void UIntTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    // Values above INT_MAX come out negative after the conversion.
    interface.intEntry(directory, name, int(m_min), int(m_max), int(loadShared(*m_variable)), -1);
}

void UIntTweakNode::setInt(TweakInterface&, const char*, EntryType, int value, int)
{
    // A negative client value wraps to a large unsigned before clamping: -1 becomes UINT_MAX and
    // lands on m_max.
    storeShared(*m_variable, clampValue(unsigned(value), m_min, m_max));
}

void UIntTweakNode::setIntRange(TweakInterface&, const char*, EntryType, int min, int max)
{
    // Negative bounds wrap to large unsigned values.
    m_min = unsigned(min);
    m_max = unsigned(max);
}

void FloatTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.floatEntry(directory, name, m_min, m_max, loadShared(*m_variable), -1);
}

void FloatTweakNode::setFloat(TweakInterface&, const char*, EntryType, float value, int)
{
    storeShared(*m_variable, clampFloat(value, m_min, m_max));
}

void FloatTweakNode::setFloatRange(TweakInterface&, const char*, EntryType, float min, float max)
{
    // Non-finite bounds are refused, so the clamp keeps working with numbers.
    if (!finiteRange(min, max))
        return;
    m_min = min;
    m_max = max;
}

void BoolTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.boolValue(directory, name, loadShared(*m_variable), -1);
}

void BoolTweakNode::setBool(TweakInterface&, const char*, EntryType, int value, int)
{
    // Only the low byte is kept: 0x101 stores 1, while 0x100 stores 0.
    storeShared(*m_variable, std::uint8_t(value & 0xff));
}

StringEnumTweakNode::StringEnumTweakNode(int* variable, const StringEnumPair* table, int count)
    : m_variable(variable), m_table(table), m_count(table ? std::max(0, count) : 0)
{
    // Text pointers are gathered once for enumEntry; they point into the caller's table, which
    // must outlive the node.
    for (int i = 0; i < m_count; ++i)
        m_texts.push_back(m_table[i].text);
}

void StringEnumTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    const int value = loadShared(*m_variable);
    const char* current = "";
    // The first pair with a matching value wins; a value absent from the table shows as empty
    // text.
    for (int i = 0; i < m_count; ++i) {
        if (m_table[i].value == value) {
            current = m_table[i].text;
            break;
        }
    }
    interface.enumEntry(directory, name, m_texts, current, -1);
}

void StringEnumTweakNode::setEnum(TweakInterface&, const char*, EntryType, const char* text, int)
{
    // Without a match 0 is stored, whether or not 0 is one of the table's values.
    int value = 0;
    for (int i = 0; i < m_count; ++i) {
        // Case-insensitive, so LOW matches low.
        if (Core::utf8CompareNoCase(m_table[i].text, text) == 0) {
            value = m_table[i].value;
            break;
        }
    }
    storeShared(*m_variable, value);
}

EnumTweakNode::EnumTweakNode(int* variable, const char* const* texts, int allowedMask)
    : m_variable(variable), m_allowedMask(allowedMask)
{
    // Reads up to the null terminator; a null array gives no texts.
    for (const char* const* text = texts; text && *text; ++text)
        m_texts.push_back(*text);
}

void EnumTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    const int index = loadShared(*m_variable);
    const bool valid = index >= 0 && index < int(m_texts.size());
    interface.enumEntry(directory, name, m_texts, valid ? m_texts[std::size_t(index)] : "", -1);
}

bool EnumTweakNode::isAllowed(int position) const
{
    // Positions from 32 up have no mask bit, and the bound keeps the shift in range.
    return position < 32 && (m_allowedMask & (1 << position)) != 0;
}

int EnumTweakNode::firstAllowedFrom(int start) const
{
    const int count = int(m_texts.size());
    int position = start;
    // Walks forward from start, wrapping to 0 after the last text, until a position is allowed; a
    // full lap without one returns 0. Mask 0b1001 from 1: 1 and 2 fail, 3 is taken.
    while (!isAllowed(position)) {
        position = position + 1 < count ? position + 1 : 0;
        if (position == start)
            return 0;
    }
    return position;
}

void EnumTweakNode::setEnum(TweakInterface&, const char*, EntryType, const char* text, int)
{
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        // Exact, case-sensitive match; unknown text leaves the variable unchanged.
        if (std::strcmp(m_texts[i], text) == 0) {
            storeShared(*m_variable, firstAllowedFrom(int(i)));
            return;
        }
    }
}

void FloatListTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.floatListEntry(directory, name, m_min, m_max, usableCount(*m_list), readListElement, m_list);
}

void FloatListTweakNode::setLength(TweakInterface&, const char*, int count)
{
    // Without storage the length cannot change.
    if (!m_list->values)
        return;
    const int oldCount = usableCount(*m_list);
    // The request is held to 0..capacity: 10 with capacity 8 gives 8.
    const int newCount = std::clamp(count, 0, std::max(0, m_list->capacity));
    // Only newly used slots are zeroed; shrinking leaves old numbers in memory, and a later grow
    // zeroes them again.
    for (int i = oldCount; i < newCount; ++i)
        storeShared(m_list->values[i], 0.0f);
    storeShared(m_list->count, newCount);
}

void FloatListTweakNode::setFloat(TweakInterface&, const char*, EntryType, float value, int index)
{
    // m_min and m_max are only reported, never applied here; non-finite values and indexes outside
    // the usable count are dropped.
    if (std::isfinite(value) && index >= 0 && index < usableCount(*m_list))
        storeShared(m_list->values[index], value);
}

void FloatListTweakNode::setFloatRange(TweakInterface&, const char*, EntryType, float min, float max)
{
    if (!finiteRange(min, max))
        return;
    m_min = min;
    m_max = max;
}

void StringTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.stringValue(directory, name, m_variable->text(), -1);
}

void StringTweakNode::setString(TweakInterface&, const char*, EntryType, const char* text, int)
{
    m_variable->assign(text);
}

// No setter is overridden, so client writes to this entry are ignored.
void ConstStringTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    interface.stringValue(directory, name, m_text.text(), -1);
}

void BinCurveTweakNode::describe(TweakInterface& interface, const char* directory, const char* name)
{
    // The curve's own count bounds the listing.
    interface.floatListEntry(directory, name, m_min, m_max, m_curve->count(), readCurveElement, m_curve);
}

void BinCurveTweakNode::setFloat(TweakInterface&, const char*, EntryType, float value, int index)
{
    // Same rules as float lists: a finite value within the curve's count, with no clamp to the
    // reported range.
    if (std::isfinite(value) && index >= 0 && index < m_curve->count())
        storeShared((*m_curve)[index], value);
}

void BinCurveTweakNode::setFloatRange(TweakInterface&, const char*, EntryType, float min, float max)
{
    if (!finiteRange(min, max))
        return;
    m_min = min;
    m_max = max;
}

} // namespace TweakVar
