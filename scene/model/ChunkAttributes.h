#pragma once

#include "scene/model/AttribTable.h"

#include <string_view>

class Chunk;

// Attribute copying between chunks. Every change goes through the target's
// setStringAttr or setNumberAttr with counting, so tokenized chunks regroup
// and faces invalidate.

// The target ends with exactly the source's attributes: each of its own is
// removed, then each of the source's set.
void copyAttributes(Chunk* target, const Chunk* source);
// Every attribute of the source is set on the target, replacing equal names.
void addAttributes(Chunk* target, const Chunk* source);
// Only the source's string attributes that the target lacks, and its number
// attributes that the target lacks or holds as 0.0.
void addMissingAttributes(Chunk* target, const Chunk* source);

// Vector-valued number attributes: name + "_x", "_y", "_z", "_w", or
// name + "_red", "_green", "_blue". Set directly in the table, uncounted.
void setVector2Attr(NumberAttribTable& table, std::string_view name, float x, float y);
void setVector3Attr(NumberAttribTable& table, std::string_view name, float x, float y, float z);
void setVector4Attr(NumberAttribTable& table, std::string_view name, float x, float y, float z, float w);
void setColorAttr(NumberAttribTable& table, std::string_view name, float red, float green, float blue);
