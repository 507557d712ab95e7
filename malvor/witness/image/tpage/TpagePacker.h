#pragma once

#include <cstddef>
#include <vector>

class RootChunk;
class TBoxChunk;
class Witness;

// A box's place on the page, in pixels; x and y are -1 until placed.
struct TpageRect {
    int x, y, w, h;
};

// Packs the texture boxes of the visible materials onto one new texture page
// and points every box at it. The page width is chosen by trying every
// candidate width and scoring coverage plus squareness.
class TpagePacker {
public:
    // May round a page size up; a width below 0 on return rejects the size.
    using SizeRule = void (*)(Witness* command, int& width, int& height);
    // May move a candidate position.
    using PositionRule = void (*)(Witness* command, int& x, int& y, int pageWidth, int pageHeight, TBoxChunk* box);

    // Forced sizes below 0 mean none; a forced height acts only with a forced width.
    bool arrange(RootChunk* root, Witness* command, SizeRule sizeRule, PositionRule positionRule, int forcedWidth,
                 int forcedHeight);

    std::vector<TBoxChunk*> boxes;
    std::vector<TpageRect> rects;
    int width = 0;
    int height = 0;

private:
    void collect(RootChunk* root, Witness* command);
    bool tryWidth(Witness* command, SizeRule sizeRule, PositionRule positionRule);
    int findOverlap(const std::vector<int>& order, std::size_t& cursor, std::size_t current, int x, int y, int w, int h) const;
    long long texelCount() const;
    void buildPage(RootChunk* root);
};

// The rules of "ArrangeOnTpage" and "ArrangeOnTpageDXTn".
void roundPageToPowerOfTwo(Witness* command, int& width, int& height);
void noPositionRule(Witness* command, int& x, int& y, int pageWidth, int pageHeight, TBoxChunk* box);
void roundPageForDxt(Witness* command, int& width, int& height);
void alignToDxtBlock(Witness* command, int& x, int& y, int pageWidth, int pageHeight, TBoxChunk* box);
