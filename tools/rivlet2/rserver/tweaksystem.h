/*
 * Declares the parts of the tweak server. TweakSystem's virtual handlers receive listing and set
 * requests, and TweakInterface carries a handler's reports back. The fixed-size TweakSystemList,
 * walked by forEachTweakSystem, fans a request out to each system in order. SessionTweakInterface
 * writes reports into a session, and NullTweakInterface drops them. The list's count is an atomic
 * that grows only after its slot is filled, so readers on another thread see complete entries.
 * RedrawTweakSystem is a system that only counts set requests.
 */
#pragma once
// Providers of tweak variables (tweak systems), the process-wide list of them,
// and the interfaces through which a provider reports its entries.
#include "riv/session.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace RServer {

using RIV::EntryType;
using RIV::FloatElementReader;

// How a tweak system reports entries. The first argument of each operation is
// the directory the entry belongs to, the second the entry's name.
class TweakInterface {
public:
    virtual ~TweakInterface() = default;

    virtual void directory(const char* directory, const char* name) = 0;
    // The bool forms show the pattern the other kinds repeat. List and ListEntry carry a whole
    // array, and Value and Entry carry one element at index. The Entry forms add what a client may
    // choose from: min and max for ints and floats, the choices for enums, nothing for bools.
    virtual void boolList(const char* directory, const char* name, std::span<const std::uint8_t> values) = 0;
    virtual void boolListEntry(const char* directory, const char* name,
                               std::span<const std::uint8_t> values) = 0;
    // index selects an element of a list variable; the session tests write a plain variable with
    // index -1.
    virtual void boolValue(const char* directory, const char* name, int value, int index) = 0;
    virtual void boolEntry(const char* directory, const char* name, int value, int index) = 0;
    // Floats come as an opaque list plus a FloatElementReader, so the caller need not copy them
    // into an array; reader(list, i) yields element i for i from 0 to count - 1, as
    // RecordingInterface calls it.
    virtual void floatList(const char* directory, const char* name, int count, FloatElementReader reader,
                           const void* list) = 0;
    virtual void floatListEntry(const char* directory, const char* name, float min, float max, int count,
                                FloatElementReader reader, const void* list) = 0;
    virtual void floatValue(const char* directory, const char* name, float value, int index) = 0;
    virtual void floatEntry(const char* directory, const char* name, float min, float max, float value,
                            int index) = 0;
    virtual void intList(const char* directory, const char* name, std::span<const int> values) = 0;
    virtual void intListEntry(const char* directory, const char* name, int min, int max,
                              std::span<const int> values) = 0;
    virtual void intValue(const char* directory, const char* name, int value, int index) = 0;
    virtual void intEntry(const char* directory, const char* name, int min, int max, int value, int index) = 0;
    // Enum reports pass names, not numbers: value or values are the chosen strings, and the Entry
    // forms also pass every choice in order.
    virtual void enumList(const char* directory, const char* name, std::span<const char* const> values) = 0;
    virtual void enumValue(const char* directory, const char* name, const char* value, int index) = 0;
    virtual void enumListEntry(const char* directory, const char* name, std::span<const char* const> choices,
                               std::span<const char* const> values) = 0;
    virtual void enumEntry(const char* directory, const char* name, std::span<const char* const> choices,
                           const char* value, int index) = 0;
    virtual void stringList(const char* directory, const char* name, std::span<const char* const> texts) = 0;
    virtual void stringValue(const char* directory, const char* name, const char* text, int index) = 0;
};

// A provider of tweak variables; every request does nothing by default.
class TweakSystem {
public:
    virtual ~TweakSystem() = default;

    virtual void list(TweakInterface& interface, const char* directory);
    // count is the new length of a list variable; in the protocol tests an N message with 3 leaves
    // the list's count at 3.
    virtual void setLength(TweakInterface& interface, const char* path, int count);
    virtual void directory(TweakInterface& interface, const char* path);
    virtual void setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index);
    // The Range forms receive new ends instead of a value; the other set handlers receive a value
    // and an element index.
    virtual void setIntRange(TweakInterface& interface, const char* path, EntryType type, int min, int max);
    virtual void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index);
    virtual void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                               float max);
    virtual void setBool(TweakInterface& interface, const char* path, EntryType type, int value, int index);
    virtual void startEnum(TweakInterface& interface, const char* path, EntryType type);
    virtual void enumString(TweakInterface& interface, const char* path, EntryType type, const char* text,
                            int number);
    virtual void setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                         int index);
    virtual void setString(TweakInterface& interface, const char* path, EntryType type, const char* text,
                           int index);
};

// The registered tweak systems, in registration order; requests go to them in
// this order. Created on first use; never destroyed.
class TweakSystemList {
public:
    // A fixed array cannot move under a reader that is walking it; append refuses registrations
    // past this many.
    static constexpr int capacity = 10;

    static TweakSystemList& instance();

    // False (with a message) when the list is full or the system is null.
    bool append(TweakSystem* system);
    // Moves the later entries down one place; false when not registered.
    bool remove(TweakSystem* system);
    // A reader on another thread sees every system counted as fully appended.
    int count() const { return m_count.load(std::memory_order_acquire); }
    // There is no bounds check, so index must be below a count() the caller has already read,
    // which also ensures a non-null pointer.
    TweakSystem* at(int index) const { return m_systems[index]; }

private:
    // Private, so instance() is the only way to reach a list.
    TweakSystemList() = default;

    // Number of filled slots, from 0 to capacity; stored with release after a slot is filled or
    // cleared.
    std::atomic<int> m_count = 0;
    // Slots below m_count hold the registered systems in order, and the rest are null.
    TweakSystem* m_systems[capacity] = {};
};

// Calls the operation on every registered system in list order.
template <class Operation>
void forEachTweakSystem(Operation&& operation)
{
    // count() is read again before each call, so a system appended during the walk is also
    // visited; with an empty list the operation never runs.
    const TweakSystemList& systems = TweakSystemList::instance();
    for (int i = 0; i < systems.count(); ++i)
        operation(*systems.at(i));
}

// A declaration is enough for the reference member below; the .cpp file includes the full
// definition.
class Session;

// Answers into a session: reports the entry's directory, then writes it.
class SessionTweakInterface final : public TweakInterface {
public:
    // Holds a reference only, so the session must outlive this interface.
    explicit SessionTweakInterface(Session& session) : m_session(session) {}

    void directory(const char* directory, const char* name) override;
    void boolList(const char* directory, const char* name, std::span<const std::uint8_t> values) override;
    void boolListEntry(const char* directory, const char* name, std::span<const std::uint8_t> values) override;
    void boolValue(const char* directory, const char* name, int value, int index) override;
    void boolEntry(const char* directory, const char* name, int value, int index) override;
    void floatList(const char* directory, const char* name, int count, FloatElementReader reader,
                   const void* list) override;
    void floatListEntry(const char* directory, const char* name, float min, float max, int count,
                        FloatElementReader reader, const void* list) override;
    void floatValue(const char* directory, const char* name, float value, int index) override;
    void floatEntry(const char* directory, const char* name, float min, float max, float value,
                    int index) override;
    void intList(const char* directory, const char* name, std::span<const int> values) override;
    void intListEntry(const char* directory, const char* name, int min, int max,
                      std::span<const int> values) override;
    void intValue(const char* directory, const char* name, int value, int index) override;
    void intEntry(const char* directory, const char* name, int min, int max, int value, int index) override;
    void enumList(const char* directory, const char* name, std::span<const char* const> values) override;
    void enumValue(const char* directory, const char* name, const char* value, int index) override;
    void enumListEntry(const char* directory, const char* name, std::span<const char* const> choices,
                       std::span<const char* const> values) override;
    void enumEntry(const char* directory, const char* name, std::span<const char* const> choices,
                   const char* value, int index) override;
    void stringList(const char* directory, const char* name, std::span<const char* const> texts) override;
    void stringValue(const char* directory, const char* name, const char* text, int index) override;

private:
    Session& m_session;
};

// Answers go nowhere; used when values come from a tweak file.
class NullTweakInterface final : public TweakInterface {
public:
    // Every override ignores its arguments, so a system may call any report without checking
    // whether anyone receives it.
    void directory(const char*, const char*) override {}
    void boolList(const char*, const char*, std::span<const std::uint8_t>) override {}
    void boolListEntry(const char*, const char*, std::span<const std::uint8_t>) override {}
    void boolValue(const char*, const char*, int, int) override {}
    void boolEntry(const char*, const char*, int, int) override {}
    void floatList(const char*, const char*, int, FloatElementReader, const void*) override {}
    void floatListEntry(const char*, const char*, float, float, int, FloatElementReader, const void*) override {}
    void floatValue(const char*, const char*, float, int) override {}
    void floatEntry(const char*, const char*, float, float, float, int) override {}
    void intList(const char*, const char*, std::span<const int>) override {}
    void intListEntry(const char*, const char*, int, int, std::span<const int>) override {}
    void intValue(const char*, const char*, int, int) override {}
    void intEntry(const char*, const char*, int, int, int, int) override {}
    void enumList(const char*, const char*, std::span<const char* const>) override {}
    void enumValue(const char*, const char*, const char*, int) override {}
    void enumListEntry(const char*, const char*, std::span<const char* const>, std::span<const char* const>) override {}
    void enumEntry(const char*, const char*, std::span<const char* const>, const char*, int) override {}
    void stringList(const char*, const char*, std::span<const char* const>) override {}
    void stringValue(const char*, const char*, const char*, int) override {}
};

// The count of changes that reached the redraw system; read from any thread.
int tweakChangeCount();

} // namespace RServer

// Counts every change a client sends, so a view knows to redraw.
class RedrawTweakSystem final : public RServer::TweakSystem {
public:
    // Each overridden set request bumps the shared counter once, whatever its path; the interface
    // is never used, so the change is counted without any reply.
    void setInt(RServer::TweakInterface&, const char*, RServer::EntryType, int, int) override { count(); }
    void setIntRange(RServer::TweakInterface&, const char*, RServer::EntryType, int, int) override { count(); }
    void setFloat(RServer::TweakInterface&, const char*, RServer::EntryType, float, int) override { count(); }
    void setFloatRange(RServer::TweakInterface&, const char*, RServer::EntryType, float, float) override
    {
        count();
    }
    void setBool(RServer::TweakInterface&, const char*, RServer::EntryType, int, int) override { count(); }
    void setEnum(RServer::TweakInterface&, const char*, RServer::EntryType, const char*, int) override
    {
        count();
    }
    void setString(RServer::TweakInterface&, const char*, RServer::EntryType, const char*, int) override
    {
        count();
    }

private:
    // Static because there is one counter per process, shared by every RedrawTweakSystem.
    static void count();
};
