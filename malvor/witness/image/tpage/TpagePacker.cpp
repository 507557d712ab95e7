/*
 * Lays the texture boxes of visible materials out on one new texture page and points each box at
 * it. collect gathers the boxes, tryWidth places them tallest first at a fixed page width and
 * grows the height as needed, and arrange either scans candidate widths and scores each layout or
 * uses a forced width. width, height, boxes and rects are shared state: rects[i] describes
 * boxes[i] only for the latest tryWidth, so buildPage must follow a successful try at the chosen
 * size. Size and position rules let callers round the page or align boxes.
 */
#include "malvor/witness/image/tpage/TpagePacker.h"

#include "malvor/Witness.h"
#include "malvor/witness/image/common/ImageBounds.h"

#include "pixelgrove/image_factory.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/KidWalk.h"

namespace {

constexpr int widestPage = 8192;
// Past this a page side cannot be rounded up without overflowing.
constexpr int largestSide = 1 << 30;

// Doubles from smallest until reaching value, or returns -1 once doubling would pass 2^30; e.g.
// value 100 with smallest 4 goes 4, 8, 16, 32, 64, 128. A value at or below smallest returns
// smallest.
int roundUpToPowerOfTwo(int value, int smallest) {
    int rounded = smallest;
    while (rounded < value) {
        if (rounded >= largestSide)
            return -1;
        rounded *= 2;
    }
    return rounded;
}

void roundBoth(int& width, int& height, int smallest) {
    const int roundedWidth = roundUpToPowerOfTwo(width, smallest);
    const int roundedHeight = roundUpToPowerOfTwo(height, smallest);
    // Any failure shows as width -1, which is how a SizeRule rejects a size: a failed height
    // forces it, and a failed width is already -1.
    width = roundedHeight < 0 ? -1 : roundedWidth;
    height = roundedHeight;
}

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
int alignUp4(int value) { return (value + 3) & ~3; }

const char* pluralSuffix(size_t count) { return count == 1 ? "" : "s"; }

}  // namespace

void roundPageToPowerOfTwo(Witness*, int& width, int& height) { roundBoth(width, height, 1); }

void noPositionRule(Witness*, int&, int&, int, int, TBoxChunk*) {}

void roundPageForDxt(Witness*, int& width, int& height) { roundBoth(width, height, 4); }

void alignToDxtBlock(Witness*, int& x, int& y, int, int, TBoxChunk*) {
    x = alignUp4(x);
    y = alignUp4(y);
}

// Rebuilds the list from scratch; the kept order is the walk order, which later breaks size ties
// in tryWidth.
void TpagePacker::collect(RootChunk* root, Witness* command) {
    boxes.clear();
    forEachKid<MatChunk>(
        root,
        [&](MatChunk* material) {
            forEachKid<TBoxChunk>(
                material,
                [&](TBoxChunk* box) {
                    // The page is made from each box's first image; without one there is nothing to copy.
                    if (!box->texture() || !box->texture()->image(0, 0)) {
                        command->print("skipping a texture box without a texture image");
                        return;
                    }
                    // No page holds it, and the layout's sums must stay within int.
                    const int w = box->pixelWidth(), h = box->pixelHeight();
                    if (w > maximumImageFileSide || h > maximumImageFileSide) {
                        command->print("skipping a %dx%d texture box, larger than any tpage", w, h);
                        return;
                    }
                    boxes.push_back(box);
                },
                visibleCondition);
        },
        visibleCondition);
}

long long TpagePacker::texelCount() const {
    long long texels = 0;
    for (const TpageRect& rect : rects)
        texels += static_cast<long long>(rect.w) * rect.h;
    return texels;
}

bool TpagePacker::arrange(RootChunk* root, Witness* command, SizeRule sizeRule, PositionRule positionRule,
                          int forcedWidth, int forcedHeight) {
    command->printVerbose("collecting TextureBoxes...");
    collect(root, command);
    command->print("arranging %d texture%s onto a tpage", int(boxes.size()), pluralSuffix(boxes.size()));

    // Widths are tried upward from 1; the size rule may round each one and the next try continues
    // from the rounded value, so with the power-of-two rule only 1, 2, 4, ..., 8192 are tried.
    if (forcedWidth < 0) {
        double bestScore = -1.0;
        int bestWidth = -1;
        int bestHeight = -1;
        width = 0;
        for (;;) {
            width += 1;
            height = 0;
            if (sizeRule)
                sizeRule(command, width, height);
            if (width < 0)
                break;
            if (tryWidth(command, sizeRule, positionRule)) {
                const double efficiency = double(texelCount()) / (double(width) * height);
                const double squareness = width > height ? double(height) / width : double(width) / height;
                // Coverage plus squareness, each at most 1; e.g. 3000 texels on a 64x64 page score
                // 3000/4096 + 1, about 1.73. Only a strictly higher score replaces the best, so
                // ties keep the narrower width.
                const double score = efficiency + squareness;
                if (score > bestScore) {
                    bestScore = score;
                    bestWidth = width;
                    bestHeight = height;
                }
                command->printVerbose("width %d gives height %d, %d%% efficiency, %f squareness", width, height,
                                      int(efficiency * 100), squareness);
            } else {
                command->printVerbose("width %d no good!", width);
            }
            if (width >= widestPage)
                break;
        }
        if (bestWidth < 0) {
            command->print("can't find any working tpage arrangement for these textures");
            return false;
        }
        width = bestWidth;
        height = bestHeight;
        // The last try left rects for another width, so the best one is replayed; height is preset
        // to the best height, and since the shown rules and findOverlap ignore the height when
        // placing, the same layout comes out without growth.
        tryWidth(command, sizeRule, positionRule);
    } else {
        // The forced width goes through the size rule too, so a forced 100 with power-of-two
        // rounding becomes 128, and the forced height is checked against the rounded height.
        width = forcedWidth;
        height = 0;
        if (sizeRule)
            sizeRule(command, width, height);
        if (width < 0 || !tryWidth(command, sizeRule, positionRule)) {
            command->print("forced tpage width of %d doesn't work", forcedWidth);
            return false;
        }
        if (forcedHeight >= 0 && height > forcedHeight) {
            command->print("forced tpage height doesn't work: wanted %dx%d, got %dx%d", forcedWidth, forcedHeight,
                           width, height);
            return false;
        }
    }

    if (!fitsImageBounds(width, height)) {
        command->print("a %dx%d tpage is too large to make", width, height);
        return false;
    }
    const long long texels = texelCount();
    command->print("arranged %d texture%s (%lld texels) into a %dx%d tpage: %d%% efficiency", int(boxes.size()),
                   pluralSuffix(boxes.size()), texels, width, height,
                   int(texels * 100 / (static_cast<long long>(width) * height)));
    command->printVerbose("creating %dx%d tpage", width, height);
    buildPage(root);
    return true;
}

void TpagePacker::buildPage(RootChunk* root) {
    Image* const page = createImage(IMAGE_INT, width, height, nullptr, nullptr, 0);
    TexChunk* const texture = newChunk<TexChunk>();
    texture->setFilename("!!! generated tpage !!!");
    texture->setFaceCount(1, false);
    texture->setLayerCount(0, 1, false);
    texture->setImage(page, 0, 0);
    root->addKid(texture);

    const StringToken cropNames[4] = {StringToken("crop_left"), StringToken("crop_right"), StringToken("crop_top"),
                                      StringToken("crop_bottom")};
    for (size_t i = 0; i < boxes.size(); ++i) {
        TBoxChunk* const box = boxes[i];
        const TpageRect& rect = rects[i];
        const Image* const source = box->texture()->image(0, 0);
        const int sw = source->width;
        const int sh = source->height;
        // The source offset is the box's left and top edge in source pixels, rounded to nearest;
        // e.g. xMin 0.25 on a 256-wide source starts the copy at column 64.
        if (page)
            copyClipped(source, page, saturatingInt(sw * box->xMin + 0.5f), saturatingInt(sh * box->yMin + 0.5f),
                        rect.x, rect.y, rect.w, rect.h);
        box->setTexture(texture);
        // The box rect becomes fractions of the page; e.g. a 64-wide rect at x 128 on a 512-wide
        // page spans 0.25 to 0.375.
        box->setRect(float(rect.x) / width, float(rect.y) / height, float(rect.x + rect.w) / width,
                     float(rect.y + rect.h) / height);
        box->bumpChangeCount();
        // Each crop value is multiplied by source side over page side: 0.1 with a 256-wide source
        // on a 1024-wide page becomes 0.025, both spanning 25.6 pixels.
        const float scales[4] = {float(sw) / width, float(sw) / width, float(sh) / height, float(sh) / height};
        for (int side = 0; side < 4; ++side)
            box->setNumberAttr(cropNames[side], box->getNumberAttr(cropNames[side]) * scales[side], true);
    }
}

bool TpagePacker::tryWidth(Witness* command, SizeRule sizeRule, PositionRule positionRule) {
    // Every call starts over with unplaced rects at pixel sizes, so a try never depends on an
    // earlier one.
    rects.clear();
    for (TBoxChunk* box : boxes)
        rects.push_back({-1, -1, box->pixelWidth(), box->pixelHeight()});

    // Tallest first, then widest; equal sizes keep their collection order.
    std::vector<int> order;
    for (int index = 0; index < int(boxes.size()); ++index) {
        const TpageRect& rect = rects[index];
        auto at = order.begin();
        while (at != order.end()) {
            const TpageRect& other = rects[*at];
            // Inserts before the first strictly smaller entry, so equal entries keep collection
            // order; e.g. heights 32, 64, 32 give the order 1, 0, 2.
            if (other.h < rect.h || (other.h == rect.h && other.w < rect.w))
                break;
            ++at;
        }
        order.insert(at, index);
    }

    for (size_t current = 0; current < order.size(); ++current) {
        TpageRect& rect = rects[order[current]];
        TBoxChunk* const box = boxes[order[current]];
        int x = 0;
        int y = 0;
        if (rect.w > width) {
            command->progress('X');
            return false;
        }
        size_t cursor = 0;
        for (;;) {
            // Moves right past each overlapping placed box; when the box would pass the right edge
            // it drops one row, or to the next row the position rule allows, and starts again at x
            // 0.
            const int step = findOverlap(order, cursor, current, x, y, rect.w, rect.h);
            if (step == 0)
                break;
            x += step;
            if (positionRule)
                positionRule(command, x, y, width, height, box);
            if (x < 0 || x + rect.w > width) {
                ++y;
                x = 0;
                if (positionRule)
                    positionRule(command, x, y, width, height, box);
            }
        }
        // The height grows just enough for this box, then the size rule may round it; a rejection
        // restores the old size and fails the whole width.
        if (y + rect.h > height) {
            const int oldWidth = width;
            const int oldHeight = height;
            height = y + rect.h;
            if (sizeRule)
                sizeRule(command, width, height);
            if (width < 0) {
                width = oldWidth;
                height = oldHeight;
                command->progress('X');
                return false;
            }
        }
        rect.x = x;
        rect.y = y;
    }
    // One progress character per tried width: '*' for a fit, 'X' for a failure.
    command->progress('*');
    return true;
}

int TpagePacker::findOverlap(const std::vector<int>& order, size_t& cursor, size_t current, int x, int y, int w,
                             int h) const {
    if (current == 0)
        return 0;
    // cursor carries over between calls for one box, so the search starts at the last box hit and
    // wraps once around the placed boxes; it is reset when out of range.
    if (cursor >= current)
        cursor = 0;
    const size_t start = cursor;
    size_t at = start;
    do {
        const TpageRect& placed = rects[order[at]];
        // Half-open intervals, so boxes that only touch edges do not overlap; e.g. a placed box at
        // x 0 of width 64 and a candidate at x 10 give a step of 54, moving it to x 64.
        if (placed.x < x + w && x < placed.x + placed.w && placed.y < y + h && y < placed.y + placed.h) {
            cursor = at;
            return placed.x + placed.w - x;
        }
        at = (at + 1) % current;
    } while (at != start);
    return 0;
}
