/*
 * Keeps the process-wide registry of tweak systems, the default handlers that ignore every
 * request, the adapter that turns each report into a session write, and the change counter behind
 * RedrawTweakSystem. TweakSystemList holds at most capacity pointers in a fixed array and
 * publishes its length through an atomic, so a reader on another thread walks only fully appended
 * entries. A request goes to each registered system in list order, and a system answers through a
 * TweakInterface. SessionTweakInterface forwards each answer to its session, reporting the
 * directory first and then writing the entry. RedrawTweakSystem bumps one shared counter on each
 * set request it overrides, and tweakChangeCount reads that counter.
 */
#include "rserver/tweaksystem.h"

#include "rserver/server.h"

#include <Core/Debug.h>

#include <algorithm>
#include <atomic>

namespace RServer {

namespace {

// Written by the server thread, read by the program.
int changeCount = 0;

} // namespace

// Each default handler ignores its request, so a system overrides only the requests it serves and
// every other request is a no-op for it.
void TweakSystem::list(TweakInterface&, const char*) {}
void TweakSystem::setLength(TweakInterface&, const char*, int) {}
void TweakSystem::directory(TweakInterface&, const char*) {}
void TweakSystem::setInt(TweakInterface&, const char*, EntryType, int, int) {}
void TweakSystem::setIntRange(TweakInterface&, const char*, EntryType, int, int) {}
void TweakSystem::setFloat(TweakInterface&, const char*, EntryType, float, int) {}
void TweakSystem::setFloatRange(TweakInterface&, const char*, EntryType, float, float) {}
void TweakSystem::setBool(TweakInterface&, const char*, EntryType, int, int) {}
void TweakSystem::startEnum(TweakInterface&, const char*, EntryType) {}
void TweakSystem::enumString(TweakInterface&, const char*, EntryType, const char*, int) {}
void TweakSystem::setEnum(TweakInterface&, const char*, EntryType, const char*, int) {}
void TweakSystem::setString(TweakInterface&, const char*, EntryType, const char*, int) {}

// A function-local static is built on the first call and initialised once even when first calls
// race, so registering never depends on the order in which static objects of different files are
// initialised.
TweakSystemList& TweakSystemList::instance()
{
    static TweakSystemList list;
    return list;
}

bool TweakSystemList::append(TweakSystem* system)
{
    // Null is refused so that every slot below the count holds a system that forEachTweakSystem
    // can dereference.
    if (!system)
        return false;
    // A relaxed load is enough while only one thread at a time changes the list; readers go
    // through count(), which pairs with the release stores here and in remove.
    const int count = m_count.load(std::memory_order_relaxed);
    // With capacity 10 the eleventh append is refused here. There is no duplicate check, so a
    // pointer appended twice takes two slots and is called twice per request.
    if (count == capacity) {
        Core::debugPrintf("Tweak system list is full (%d systems) - system not registered\n", capacity);
        return false;
    }
    // The slot is written before the count grows, so a reader that sees count + 1 through the
    // release store also sees this pointer.
    m_systems[count] = system;
    m_count.store(count + 1, std::memory_order_release);
    return true;
}

bool TweakSystemList::remove(TweakSystem* system)
{
    const int count = m_count.load(std::memory_order_relaxed);
    // Only slots below the count are searched; std::find stops at the first match, so a pointer
    // registered twice loses one slot per call.
    TweakSystem** const end = m_systems + count;
    TweakSystem** const found = std::find(m_systems, end, system);
    // An unregistered pointer, null included since append never stores null, leaves the list
    // unchanged; an empty list always ends here.
    if (found == end)
        return false;
    // Shifts the later entries down one place to keep registration order; for example, removing B
    // from A, B, C copies C into B's slot and leaves A, C.
    std::copy(found + 1, end, found);
    // The vacated last slot is cleared, so every slot at or above the count stays null.
    m_systems[count - 1] = nullptr;
    m_count.store(count - 1, std::memory_order_release);
    return true;
}

int tweakChangeCount()
{
    // atomic_ref gives atomic access to the plain int above; relaxed order is enough because no
    // other data is published through this counter.
    return std::atomic_ref<int>(changeCount).load(std::memory_order_relaxed);
}

// Every forwarding method keeps the same order, reportDirectory and then the write, so the session
// learns the entry's directory before the entry goes out.
void SessionTweakInterface::directory(const char* directory, const char* name)
{
    m_session.reportDirectory(directory);
    m_session.writeDirectory(name);
}

void SessionTweakInterface::boolList(const char* directory, const char* name,
                                     std::span<const std::uint8_t> values)
{
    m_session.reportDirectory(directory);
    m_session.writeBoolList(name, values);
}

void SessionTweakInterface::boolListEntry(const char* directory, const char* name,
                                          std::span<const std::uint8_t> values)
{
    m_session.reportDirectory(directory);
    m_session.writeBoolListEntry(name, values);
}

void SessionTweakInterface::boolValue(const char* directory, const char* name, int value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeBoolValue(name, value, index);
}

void SessionTweakInterface::boolEntry(const char* directory, const char* name, int value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeBoolEntry(name, value, index);
}

// The float list stays opaque here; only the reader passed with it knows how to fetch element i
// from list.
void SessionTweakInterface::floatList(const char* directory, const char* name, int count,
                                      FloatElementReader reader, const void* list)
{
    m_session.reportDirectory(directory);
    m_session.writeFloatList(name, count, reader, list);
}

void SessionTweakInterface::floatListEntry(const char* directory, const char* name, float min, float max,
                                           int count, FloatElementReader reader, const void* list)
{
    m_session.reportDirectory(directory);
    m_session.writeFloatListEntry(name, min, max, count, reader, list);
}

void SessionTweakInterface::floatValue(const char* directory, const char* name, float value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeFloatValue(name, value, index);
}

void SessionTweakInterface::floatEntry(const char* directory, const char* name, float min, float max,
                                       float value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeFloatEntry(name, min, max, value, index);
}

void SessionTweakInterface::intList(const char* directory, const char* name, std::span<const int> values)
{
    m_session.reportDirectory(directory);
    m_session.writeIntList(name, values);
}

void SessionTweakInterface::intListEntry(const char* directory, const char* name, int min, int max,
                                         std::span<const int> values)
{
    m_session.reportDirectory(directory);
    m_session.writeIntListEntry(name, min, max, values);
}

void SessionTweakInterface::intValue(const char* directory, const char* name, int value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeIntValue(name, value, index);
}

void SessionTweakInterface::intEntry(const char* directory, const char* name, int min, int max, int value,
                                     int index)
{
    m_session.reportDirectory(directory);
    m_session.writeIntEntry(name, min, max, value, index);
}

void SessionTweakInterface::enumList(const char* directory, const char* name,
                                     std::span<const char* const> values)
{
    m_session.reportDirectory(directory);
    m_session.writeEnumList(name, values);
}

void SessionTweakInterface::enumValue(const char* directory, const char* name, const char* value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeEnumValue(name, value, index);
}

void SessionTweakInterface::enumListEntry(const char* directory, const char* name,
                                          std::span<const char* const> choices,
                                          std::span<const char* const> values)
{
    m_session.reportDirectory(directory);
    m_session.writeEnumListEntry(name, choices, values);
}

void SessionTweakInterface::enumEntry(const char* directory, const char* name,
                                      std::span<const char* const> choices, const char* value, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeEnumEntry(name, choices, value, index);
}

void SessionTweakInterface::stringList(const char* directory, const char* name,
                                       std::span<const char* const> texts)
{
    m_session.reportDirectory(directory);
    m_session.writeStringList(name, texts);
}

void SessionTweakInterface::stringValue(const char* directory, const char* name, const char* text, int index)
{
    m_session.reportDirectory(directory);
    m_session.writeStringValue(name, text, index);
}

} // namespace RServer

void RedrawTweakSystem::count()
{
    // Concurrent set requests each add exactly one, and the counter orders no other memory, so a
    // relaxed fetch_add is enough. Only the set handlers overridden in the header call this, so
    // listings, length changes and enum setup are not counted.
    std::atomic_ref<int>(RServer::changeCount).fetch_add(1, std::memory_order_relaxed);
}
