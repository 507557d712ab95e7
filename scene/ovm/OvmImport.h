#pragma once

class RootChunk;

// Reads a legacy OVM model file into a new chunk tree. The root comes back
// holding one reference (the caller releases it), or null when the file
// cannot be opened, is not an OVM file or is malformed.
RootChunk* importOvmModel(const char* fileName);
