/*
 * Records old attribute values per chunk, sorted by name token id, and replays them for undo.
 * While replaying, it gathers the values it overwrites into a new UndoAttrib that serves as the
 * redo. Recording a name twice keeps the first value, so one record holds the state from before
 * the whole edit, and merge folds a later record in under the same rule. isEmpty compares the
 * recorded values with the chunks' current ones.
 */
#include "vesklib/views/UndoAttrib.h"

#include "scene/model/Chunk.h"

#include <algorithm>

namespace {

template <class Value>
bool insertOnce(std::vector<std::pair<StringToken, Value>>& pairs, StringToken name, Value value) {
    // The pairs are kept sorted by token id, so the lookup is a binary search; on a duplicate name
    // the stored, earlier value wins and the new one is dropped.
    auto at = std::lower_bound(pairs.begin(), pairs.end(), name,
                               [](const auto& pair, StringToken n) { return pair.first.id() < n.id(); });
    if (at != pairs.end() && at->first == name)
        return false;
    pairs.insert(at, {name, value});
    return true;
}

} // namespace

UndoAttrib::Entry& UndoAttrib::entryOf(Chunk* chunk) {
    Entry& entry = m_entries[chunk];
    // operator[] creates a blank entry on first use, and setting its chunk here takes the counted
    // reference that keeps the chunk alive.
    if (!entry.chunk)
        entry.chunk = chunk;
    return entry;
}

void UndoAttrib::recordString(Chunk* chunk, StringToken name) {
    if (!chunk)
        return;
    Entry& entry = entryOf(chunk);
    insertOnce(entry.strings, name, chunk->getStringAttr(name));
}

void UndoAttrib::recordNumber(Chunk* chunk, StringToken name) {
    if (!chunk)
        return;
    Entry& entry = entryOf(chunk);
    insertOnce(entry.numbers, name, chunk->getNumberAttr(name));
}

EditType UndoAttrib::editType() const {
    EditType result;
    bool first = true;
    // Each chunk contributes one attributes edit, and several are combined through mergeEdit; with
    // no entries the default EditType comes back.
    for (const auto& [key, entry] : m_entries) {
        const EditType part(EditType::attributes, entry.chunk.get());
        if (first) {
            result = part;
            first = false;
        } else {
            mergeEdit(result, part);
        }
    }
    return result;
}

Undo* UndoAttrib::undo() {
    auto* redo = new UndoAttrib;
    for (auto& [key, entry] : m_entries) {
        Chunk* chunk = entry.chunk.get();
        for (const auto& [name, value] : entry.strings) {
            // The redo records the current value before it is overwritten, so redoing writes back
            // exactly what this undo replaced.
            redo->recordString(chunk, name);
            chunk->setStringAttr(name, value, true);
        }
        for (const auto& [name, value] : entry.numbers) {
            redo->recordNumber(chunk, name);
            chunk->setNumberAttr(name, value, true);
        }
    }
    return redo;
}

bool UndoAttrib::merge(Undo* next) {
    auto* other = dynamic_cast<UndoAttrib*>(next);
    if (!other)
        return false;
    // Names already recorded here keep their older value, so the merged record still restores the
    // state from before the first edit.
    for (auto& [key, theirs] : other->m_entries) {
        Entry& mine = entryOf(theirs.chunk.get());
        for (const auto& [name, value] : theirs.strings)
            insertOnce(mine.strings, name, value);
        for (const auto& [name, value] : theirs.numbers)
            insertOnce(mine.numbers, name, value);
    }
    return true;
}

// The record is empty when every recorded value still equals the chunk's current value; a record
// with no entries is empty too.
bool UndoAttrib::isEmpty() const {
    for (const auto& [key, entry] : m_entries) {
        for (const auto& [name, value] : entry.strings)
            if (entry.chunk->getStringAttr(name) != value)
                return false;
        for (const auto& [name, value] : entry.numbers)
            if (entry.chunk->getNumberAttr(name) != value)
                return false;
    }
    return true;
}
