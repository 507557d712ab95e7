#pragma once

class Chunk;
class MatChunk;
class TexChunk;

// The material at index 18 of the root's material list; null when the root
// is not a scene root or holds fewer materials.
MatChunk* detailMaterial(Chunk* root);
// The texture of that material's first texture box; null when any link of
// the chain is missing.
TexChunk* detailTexChunk(Chunk* root);
