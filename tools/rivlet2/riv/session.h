#pragma once
// One connection's handler of the tweak protocol: the request callbacks that a
// received message turns into, and the writers that put messages on the wire.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace RIV {

// Low four bits: the kind; bits 4 to 7: the form.
using EntryType = int;
constexpr EntryType typeDirectory = 1;
constexpr EntryType typeInt = 2;
constexpr EntryType typeFloat = 3;
constexpr EntryType typeBool = 4;
constexpr EntryType typeString = 5;
constexpr EntryType typeEnum = 6;
constexpr EntryType kindMask = 0x0f;
constexpr EntryType formSingle = 0x00;
constexpr EntryType formList = 0x10;
constexpr EntryType formElement = 0x20;
constexpr EntryType formMask = 0xf0;

// Reads element i of a float list owned by the caller.
using FloatElementReader = float (*)(const void* list, int index);

class SessionPrivateBase;

class Session {
public:
    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Creates the socket side; 0 on success.
    virtual int init();
    virtual void onConnect();
    virtual void onDisconnect();

    virtual void list(const char* path);
    virtual void startList(const char* path);
    virtual void endList(const char* path);
    virtual void len(const char* path, int count);
    virtual void entryDirectory(const char* path);
    virtual void entryInt(const char* path, EntryType type, int value, int index);
    virtual void entryIntRange(const char* path, EntryType type, int min, int max);
    virtual void entryFloat(const char* path, EntryType type, float value, int index);
    virtual void entryFloatRange(const char* path, EntryType type, float min, float max);
    virtual void entryBool(const char* path, EntryType type, int value, int index);
    virtual void entryStartEnum(const char* path, EntryType type);
    virtual void entryEnumString(const char* path, EntryType type, const char* text, int number);
    virtual void entryEnum(const char* path, EntryType type, const char* text, int index);
    virtual void entryString(const char* path, EntryType type, const char* text, int index);

    SessionPrivateBase* socketSide() const { return m_private.get(); }
    bool isConnected() const;

    // Plain messages: P (the directory followed by "/" unless empty), L, T, D, N.
    void writePrefix(const char* directory);
    void writeList(const char* name);
    void writeStartList(const char* name);
    void writeEndList(const char* name);
    void writeLength(const char* name, int count);

    // A whole listing in one call: T'name', then the entries that `next`
    // writes, asked from `start` on until it answers that none follow, then
    // D'name'. `next` writes the entry at its position and moves it on.
    using ListingEntryWriter = std::function<bool(std::size_t& position)>;
    void writeListing(const char* name, std::size_t start, const ListingEntryWriter& next);

    // Entries; index -1 writes the single form, any other the element form.
    void writeDirectory(const char* name);
    void writeIntValue(const char* name, int value, int index);
    void writeBoolValue(const char* name, int value, int index);
    void writeFloatValue(const char* name, float value, int index);
    void writeIntEntry(const char* name, int min, int max, int value, int index);
    void writeBoolEntry(const char* name, int value, int index);
    void writeFloatEntry(const char* name, float min, float max, float value, int index);
    void writeIntList(const char* name, std::span<const int> values);
    void writeBoolList(const char* name, std::span<const std::uint8_t> values);
    void writeFloatList(const char* name, int count, FloatElementReader reader, const void* list);
    void writeIntListEntry(const char* name, int min, int max, std::span<const int> values);
    void writeBoolListEntry(const char* name, std::span<const std::uint8_t> values);
    void writeFloatListEntry(const char* name, float min, float max, int count,
                             FloatElementReader reader, const void* list);
    void writeEnumValue(const char* name, const char* value, int index);
    void writeEnumEntry(const char* name, std::span<const char* const> choices, const char* value,
                        int index);
    void writeEnumList(const char* name, std::span<const char* const> values);
    void writeEnumListEntry(const char* name, std::span<const char* const> choices,
                            std::span<const char* const> values);
    void writeStringValue(const char* name, const char* text, int index);
    void writeStringList(const char* name, std::span<const char* const> texts);

protected:
    // Lets a test or another transport supply its own socket side.
    void setSocketSide(std::unique_ptr<SessionPrivateBase> side);

private:
    void send(const std::string& message);

    std::unique_ptr<SessionPrivateBase> m_private;
};

} // namespace RIV
