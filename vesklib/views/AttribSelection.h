#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Chunk;
class RootChunk;

// The chunks an attributes page covers, in walk order. Walks descend from the
// root through visible nodes (not hidden, "sel" is "sel" or empty: frozen
// ones are not); nodePage picks, for FILE, the visible files of the selected
// nodes instead of the root's selected files.
void forEachPageChunk(RootChunk* root, int32_t kind, bool nodePage, const std::function<void(Chunk*)>& handler);

// The file name shared by the root's visible files and those of the selected
// nodes; empty when they differ or there is none.
std::string fileOfSelectedNodes(RootChunk* root);
// True when every selected node has at least one face.
bool allNodesHaveFaces(RootChunk* root);
