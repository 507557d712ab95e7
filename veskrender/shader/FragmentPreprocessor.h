// Text operations that turn a fragment's own source into part of a combined
// program: word replacement and the export and import metafunctions.
#pragma once

#include "veskrender/shader/HighLevelShader.h"

#include <string>
#include <vector>

enum class ReplaceMode { Replace, InsertBefore };

// Tests of the characters around a word; a zero character passes them all.
enum class WordBoundary { NotNameOrDot, NotName, NotAlphanumeric, Any };

void replaceWord(std::string& text, const std::string& pattern, const std::string& replacement, ReplaceMode mode,
                 WordBoundary before, WordBoundary after);

// Finds the next call of keyword that stands alone on its line, from position
// on; comments the call line out and moves position past it.
bool findMetafunction(std::string& text, std::vector<std::string>& arguments, size_t& position,
                      const std::string& keyword, std::string& indentation);

// One argument up to "," or ")" outside parentheses; empty when a line feed
// or the end of the text comes first.
std::string readMetaArgument(const std::string& text, size_t& position);

void expandImports(std::string& text, const ExportMap& exports);
void expandExports(std::string& text, const Fragments& fragments, int index, ExportMap& exports);
