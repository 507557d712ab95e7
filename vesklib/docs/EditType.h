#pragma once

class Chunk;

// The record of one document edit, handed from edits to views and tools.
struct EditType {
    // Flag values.
    static constexpr int fullReload = 1;
    static constexpr int displayState = 2; // modes, tools, layers: not a modification
    static constexpr int selection = 4;
    static constexpr int fileName = 64;
    static constexpr int attributes = 128;
    static constexpr int everything = 255;
    static constexpr int replay = 0x4000;    // undo or redo
    static constexpr int immediate = 0x8000; // reaches the views even inside an enclosing edit

    EditType() = default;
    EditType(int flags, int type, void* object) : flags(flags), type(type), object(object) {}
    // type is the chunk's tag, or 0 without a chunk.
    EditType(int flags, Chunk* chunk);

    int flags = 0;
    int type = 0;         // the chunk's four-character tag; 0 = none or mixed
    void* object = nullptr; // the chunk concerned; null = none or mixed
};

// Merges e into the accumulator: type and object survive only while every
// merged part names the same one.
void mergeEdit(EditType& accumulator, const EditType& e);
// Whether the edit changes data (flags & 0xF0).
bool isModifying(const EditType& e);
