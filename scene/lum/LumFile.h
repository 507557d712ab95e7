#pragma once

#include <cstdint>

class Chunk;
class Loader;
class MessageOutput;
class RootChunk;
class SmartSaver;

// Loads a LUM file; the root comes back unowned (count 0), or null on any
// failure. With an output, the records are dumped while they are read.
RootChunk* loadLumFile(const char* fileName, MessageOutput* dump = nullptr);
// Writes the tree; the recorded name is the document name when not empty.
bool saveLumFile(RootChunk* root, const char* fileName, const char* documentName = nullptr);

// One record and its kids, or null. Nesting deeper than maxChunkDepth fails.
Chunk* readChunk(Loader& loader, MessageOutput* dump, int32_t revision);
// One record and its saved kids; false when the tree nests too deep.
bool writeChunk(Chunk* chunk, SmartSaver& saver);

// Records a tree that cannot be resolved as loaded; loadLumFile then fails.
void failResolve(const char* message);
