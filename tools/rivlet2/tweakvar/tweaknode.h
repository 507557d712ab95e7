/*
 * Declares the node types the tweak registry serves, the relaxed atomic helpers that every
 * variable access goes through, and the FloatList and StringEnumPair shapes the program hands in.
 * TweakNode makes describe mandatory and gives every setter an empty default, so each subclass
 * overrides only the requests for its own type. Nodes keep raw pointers to the program's variables
 * and tables without owning them, so those must outlive the node. Copying a node is disabled.
 */
#pragma once
// Served variables: each node knows a program variable's address, type and
// range, reports it to a tweak interface and applies the values clients send.
#include "rserver/tweaksystem.h"

#include <Core/Rampart/RefString.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Tallix {
// Only a pointer is stored, so a declaration is enough here.
class cBinCurve1D;
}

namespace TweakVar {

using RIV::EntryType;
using RServer::TweakInterface;

// Variables are written by the server thread while the program reads them:
// both sides go through these single relaxed loads and stores.
template <class T>
T loadShared(const T& variable)
{
    // std::atomic_ref needs a non-const object, so the const is cast away for the load; relaxed
    // order makes each access indivisible but orders nothing between variables.
    return std::atomic_ref<T>(const_cast<T&>(variable)).load(std::memory_order_relaxed);
}

template <class T>
void storeShared(T& variable, T value)
{
    // T must suit std::atomic_ref: trivially copyable and suitably aligned.
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
}

// A list of floats kept by the program: room for capacity values, count used.
struct FloatList {
    // Number of float slots that values points to.
    int capacity = 0;
    // Slots in use; the server may change it, so it is read through loadShared.
    int count = 0;
    // Null makes the list unusable: no reads, writes or length changes.
    float* values = nullptr;
};

// One choice of a text enum: value is what the variable holds, text is what clients send and see.
struct StringEnumPair {
    int value;
    const char* text;
};

class TweakNode {
public:
    TweakNode() = default;
    virtual ~TweakNode();
    TweakNode(const TweakNode&) = delete;
    TweakNode& operator=(const TweakNode&) = delete;

    // Reports the variable under directory and name; the only member every node must provide.
    virtual void describe(TweakInterface& interface, const char* directory, const char* name) = 0;
    virtual void directory(TweakInterface& interface, const char* path);
    virtual void setLength(TweakInterface& interface, const char* path, int count);
    // Scalar nodes ignore type and index; list nodes take index as the element position.
    virtual void setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index);
    // Range setters replace the range used for later clamping or reporting.
    virtual void setIntRange(TweakInterface& interface, const char* path, EntryType type, int min, int max);
    virtual void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index);
    virtual void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                               float max);
    virtual void setBool(TweakInterface& interface, const char* path, EntryType type, int value, int index);
    virtual void setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                         int index);
    virtual void setString(TweakInterface& interface, const char* path, EntryType type, const char* text,
                           int index);
};

class IntTweakNode final : public TweakNode {
public:
    IntTweakNode(int* variable, int min, int max) : m_variable(variable), m_min(min), m_max(max) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index) override;
    void setIntRange(TweakInterface& interface, const char* path, EntryType type, int min, int max) override;

private:
    // Program variable, not owned; read and written only through loadShared and storeShared.
    int* m_variable;
    // setIntRange may set this above m_max, in which case every clamp ends at m_min.
    int m_min;
    int m_max;
};

class UIntTweakNode final : public TweakNode {
public:
    UIntTweakNode(unsigned* variable, unsigned min, unsigned max) : m_variable(variable), m_min(min), m_max(max)
    {
    }

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index) override;
    void setIntRange(TweakInterface& interface, const char* path, EntryType type, int min, int max) override;

private:
    unsigned* m_variable;
    // Unsigned bounds, so the clamp compares as unsigned.
    unsigned m_min;
    unsigned m_max;
};

class FloatTweakNode final : public TweakNode {
public:
    FloatTweakNode(float* variable, float min, float max) : m_variable(variable), m_min(min), m_max(max) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index) override;
    void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                       float max) override;

private:
    float* m_variable;
    // setFloatRange changes these only with finite values.
    float m_min;
    float m_max;
};

class BoolTweakNode final : public TweakNode {
public:
    explicit BoolTweakNode(std::uint8_t* variable) : m_variable(variable) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setBool(TweakInterface& interface, const char* path, EntryType type, int value, int index) override;

private:
    // Holds the low byte of the last value sent.
    std::uint8_t* m_variable;
};

class StringEnumTweakNode final : public TweakNode {
public:
    StringEnumTweakNode(int* variable, const StringEnumPair* table, int count);

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                 int index) override;

private:
    int* m_variable;
    const StringEnumPair* m_table;
    // Zero when the table pointer was null or the count negative.
    int m_count;
    // Texts from m_table in table order, as listed to clients.
    std::vector<const char*> m_texts;
};

class EnumTweakNode final : public TweakNode {
public:
    EnumTweakNode(int* variable, const char* const* texts, int allowedMask);

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                 int index) override;

private:
    bool isAllowed(int position) const;
    int firstAllowedFrom(int position) const;

    int* m_variable;
    // Texts from a null-terminated array; a text's index is what the variable stores.
    std::vector<const char*> m_texts;
    // Bit i allows text i.
    int m_allowedMask;
};

class FloatListTweakNode final : public TweakNode {
public:
    FloatListTweakNode(FloatList* list, float min, float max) : m_list(list), m_min(min), m_max(max) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setLength(TweakInterface& interface, const char* path, int count) override;
    void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index) override;
    void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                       float max) override;

private:
    FloatList* m_list;
    // Reported range only; element writes are not clamped to it.
    float m_min;
    float m_max;
};

// The program must not read the string while a server runs.
class StringTweakNode final : public TweakNode {
public:
    explicit StringTweakNode(Core::cGenString* variable) : m_variable(variable) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setString(TweakInterface& interface, const char* path, EntryType type, const char* text,
                   int index) override;

private:
    Core::cGenString* m_variable;
};

class ConstStringTweakNode final : public TweakNode {
public:
    // The text lives in its own member; with no setter overridden, writes are dropped.
    explicit ConstStringTweakNode(const char* text) : m_text(text) {}

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    const char* text() const { return m_text.text(); }

private:
    Core::cGenString m_text;
};

class BinCurveTweakNode final : public TweakNode {
public:
    BinCurveTweakNode(Tallix::cBinCurve1D* curve, float min, float max) : m_curve(curve), m_min(min), m_max(max)
    {
    }

    void describe(TweakInterface& interface, const char* directory, const char* name) override;
    void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index) override;
    void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                       float max) override;

private:
    // Curve not owned; its count bounds both reads and writes.
    Tallix::cBinCurve1D* m_curve;
    float m_min;
    float m_max;
};

} // namespace TweakVar
