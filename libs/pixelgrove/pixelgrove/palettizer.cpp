/*
 * Quantises colours. Pixels of pixel images go into a binary tree over RGBA byte space that keeps
 * one leaf, with a pixel count, per distinct colour. makePalette takes the leaves once, then keeps
 * splitting the group of leaves with the largest weighted error across the mean of one channel,
 * and stores each group's mean as a palette entry. Errors come from colourDistance, which reads
 * process-wide flags that makePalette sets to the palette's flags before measuring. Once the
 * leaves are taken, no more images are accepted until reset.
 */
#include "pixelgrove/palettizer.h"

#include "pixelgrove/image.h"
#include "pixelgrove/pal_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// This value is shared by every caller of colourDistance in the process, and makePalette
// overwrites it.
int distanceFlags = Palette::OPAQUE_MATCHES_OPAQUE | Palette::TRANSPARENT_MATCHES_TRANSPARENT | Palette::ALPHA_WEIGHTED;

// Larger than any real distance, so a forbidden match ranks worst and adds heavily to a group's
// error.
constexpr float farAway = 1e16f;

bool inside(const ByteColour& colour, const ByteColour& minimum, const ByteColour& maximum)
{
    for (int c = 0; c < 4; ++c)
        if (colour.channel[c] < minimum.channel[c] || colour.channel[c] > maximum.channel[c])
            return false;
    return true;
}

// A group of leaves while a palette is made.
struct ColourBox {
    std::vector<int> leaves;
    ByteColour mean = {};
    float error = 0.0f;
};

void measure(ColourBox& box, const std::vector<ColourLeaf>& leaves)
{
    // 64-bit sums keep channel value times pixel count from overflowing for large images.
    long long sums[4] = {};
    long long total = 0;
    for (const int i : box.leaves) {
        for (int c = 0; c < 4; ++c)
            sums[c] += (long long)leaves[i].colour.channel[c] * leaves[i].count;
        total += leaves[i].count;
    }
    for (int c = 0; c < 4; ++c)
        box.mean.channel[c] = std::uint8_t(total > 0 ? sums[c] / total : 0);
    box.error = 0.0f;
    for (const int i : box.leaves)
        box.error += float(leaves[i].count) * colourDistance(box.mean, leaves[i].colour);
}

int splitChannel(const ColourBox& box, const std::vector<ColourLeaf>& leaves)
{
    // For each leaf and channel, the error of moving just that channel to the mean is weighted by
    // pixel count. The channel of the single largest value wins, not the channel with the largest
    // sum. If every value is 0, channel 0 is returned.
    int channel = 0;
    float largest = 0.0f;
    for (const int i : box.leaves) {
        for (int c = 0; c < 4; ++c) {
            ByteColour moved = leaves[i].colour;
            moved.channel[c] = box.mean.channel[c];
            const float value = float(leaves[i].count) * colourDistance(moved, leaves[i].colour);
            if (value > largest) {
                largest = value;
                channel = c;
            }
        }
    }
    return channel;
}

// Moves the leaves above the mean in the chosen channel to a new box. False
// when one side would be empty; the box then counts as finished.
bool split(ColourBox& box, ColourBox& upper, const std::vector<ColourLeaf>& leaves)
{
    const int channel = splitChannel(box, leaves);
    const std::uint8_t pivot = box.mean.channel[channel];
    std::vector<int> kept;
    for (const int i : box.leaves)
        (leaves[i].colour.channel[channel] > pivot ? upper.leaves : kept).push_back(i);
    if (kept.empty() || upper.leaves.empty()) {
        upper.leaves.clear();
        // A zero error keeps makePalette from picking this box again, and that is what ends its
        // loop when no box can be split.
        box.error = 0.0f;
        return false;
    }
    // The box keeps its place in the list, so its index stays its palette entry.
    box.leaves.swap(kept);
    measure(upper, leaves);
    measure(box, leaves);
    return true;
}

} // namespace

void setColourDistanceFlags(int flags) { distanceFlags = flags; }

int colourDistanceFlags() { return distanceFlags; }

float colourDistance(const ByteColour& reference, const ByteColour& colour)
{
    const int referenceAlpha = reference.channel[3];
    const int colourAlpha = colour.channel[3];
    // For a transparent colour, flag 2 makes any non-transparent reference far away. Otherwise
    // flag 4 makes every reference cost 0.
    if (colourAlpha == 0) {
        if ((distanceFlags & Palette::TRANSPARENT_MATCHES_TRANSPARENT) && referenceAlpha != 0)
            return farAway;
        if (distanceFlags & Palette::ALPHA_WEIGHTED)
            return 0.0f;
    }
    if (colourAlpha == 255 && referenceAlpha != 255 && (distanceFlags & Palette::OPAQUE_MATCHES_OPAQUE))
        return farAway;
    const float dr = float(reference.channel[0] - colour.channel[0]);
    const float dg = float(reference.channel[1] - colour.channel[1]);
    const float db = float(reference.channel[2] - colour.channel[2]);
    // The RGB differences go through the linear sRGB-to-XYZ matrix, and d is the squared length of
    // the result.
    const float x = 0.412453f * dr + 0.357580f * dg + 0.180423f * db;
    const float y = 0.212671f * dr + 0.715160f * dg + 0.072169f * db;
    const float z = 0.019334f * dr + 0.119193f * dg + 0.950227f * db;
    const float d = x * x + y * y + z * z;
    const float alphaTerm = float(std::abs(referenceAlpha - colourAlpha));
    // Example: reference (255,0,0,255) against colour (0,0,0,255) gives d of about 14027. That
    // makes 16·d about 224400 unweighted, or about 5.7e7 when weighted by reference alpha 255; the
    // alpha difference is added unweighted.
    if (distanceFlags & Palette::ALPHA_WEIGHTED)
        return alphaTerm + 16.0f * d * float(referenceAlpha);
    return alphaTerm + 16.0f * d;
}

void ColourTree::clear()
{
    m_nodes.clear();
    // The root spans the whole byte cube, 0..255 in every channel, and starts with count 0.
    newNode({{0, 0, 0, 0}}, {{255, 255, 255, 255}});
}

ColourTree::Node* ColourTree::newNode(const ByteColour& minimum, const ByteColour& maximum)
{
    // Children start with null links, and a null low link marks a leaf.
    m_nodes.push_back({minimum, maximum, nullptr, nullptr, {}, 0});
    return &m_nodes.back();
}

void ColourTree::insert(const ByteColour& colour)
{
    Node* node = &m_nodes.front();
    // The count rises on every node passed, so each node's count is the number of pixels beneath
    // it and the root's count is the total.
    ++node->count;
    while (node->low) {
        // Children split the parent's box on one channel into disjoint halves, so a colour outside
        // low's box lies in high's.
        node = inside(colour, node->low->minimum, node->low->maximum) ? node->low : node->high;
        ++node->count;
    }
    // Only the empty root reaches a count of 1 here, since a split gives both children at least 1.
    if (node->count == 1) {
        node->colour = colour;
        return;
    }
    // A repeated colour only adds to its leaf's count.
    if (node->colour == colour)
        return;

    // Split on the channel where the two colours differ most; on equal
    // differences alpha, then blue, then green.
    int channel = 3;
    int largest = -1;
    for (int c = 3; c >= 0; --c) {
        const int difference = std::abs(node->colour.channel[c] - colour.channel[c]);
        if (difference > largest) {
            largest = difference;
            channel = c;
        }
    }
    // Example: a leaf of (10,200,0,255) meets (40,190,0,255). Red differs most (30), so the split
    // value is 25. The low child covers red 0..25 and keeps the old colour with its earlier count;
    // the high child covers red 26..255 and takes the new colour with count 1.
    const int splitValue = (node->colour.channel[channel] + colour.channel[channel]) / 2;
    ByteColour lowMaximum = node->maximum;
    lowMaximum.channel[channel] = std::uint8_t(splitValue);
    ByteColour highMinimum = node->minimum;
    highMinimum.channel[channel] = std::uint8_t(splitValue + 1);
    // std::deque keeps existing elements in place when newNode appends, so node and the child
    // pointers stay valid.
    Node* low = newNode(node->minimum, lowMaximum);
    Node* high = newNode(highMinimum, node->maximum);
    const bool oldGoesLow = node->colour.channel[channel] <= splitValue;
    Node* old = oldGoesLow ? low : high;
    Node* added = oldGoesLow ? high : low;
    old->colour = node->colour;
    old->count = node->count - 1;
    added->colour = colour;
    added->count = 1;
    node->low = low;
    node->high = high;
}

std::vector<ColourLeaf> ColourTree::takeLeaves()
{
    std::vector<ColourLeaf> leaves;
    // A tree with no pixels yields no leaves.
    if (m_nodes.front().count > 0) {
        std::vector<const Node*> pending = {&m_nodes.front()};
        while (!pending.empty()) {
            const Node* node = pending.back();
            pending.pop_back();
            if (!node->low) {
                leaves.push_back({node->colour, node->count});
                continue;
            }
            // High is pushed before low so that low is popped first, which gives the low-first
            // order.
            pending.push_back(node->high);
            pending.push_back(node->low);
        }
    }
    // clear leaves a fresh empty root, so insert works again.
    clear();
    return leaves;
}

Palettizer::~Palettizer() { releasePalette(); }

void Palettizer::releasePalette()
{
    // Only the palettizer's reference is dropped; the palette survives while users hold their own.
    if (m_palette)
        m_palette->release();
    m_palette = nullptr;
}

void Palettizer::reset()
{
    m_tree.clear();
    m_leaves.clear();
    m_gathered = false;
    releasePalette();
}

bool Palettizer::addImage(const Image* image)
{
    const PixelImage* pixels = image ? image->asPixelImage() : nullptr;
    // makePalette reads the tree only on its first call before a reset, so pixels added after that
    // would not reach a palette.
    if (!pixels || m_gathered)
        return false;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const Tallix::cVector4 c = pixels->getPixel(x, y);
            m_tree.insert({{std::uint8_t(byteFromFloat(c.x)), std::uint8_t(byteFromFloat(c.y)),
                            std::uint8_t(byteFromFloat(c.z)), std::uint8_t(byteFromFloat(c.w))}});
        }
    }
    return true;
}

Palette* Palettizer::makePalette(int colours, int flags)
{
    // A negative count gives an empty palette, and more than 256 gives 256.
    colours = std::clamp(colours, 0, Palette::maximumCount);
    releasePalette();
    m_palette = CORE_NEW Palette();
    m_palette->flags = flags;
    m_palette->addRef();
    // measure and split below read these flags through colourDistance.
    setColourDistanceFlags(flags);

    // The leaves are taken only on the first call, so later calls can make palettes of other sizes
    // or flags from the same colours.
    if (!m_gathered) {
        m_leaves = m_tree.takeLeaves();
        m_gathered = true;
    }
    // With no pixels gathered, the palette is returned with count 0 and all-zero colours.
    if (m_leaves.empty())
        return m_palette;

    std::vector<ColourBox> boxes(1);
    boxes[0].leaves.resize(m_leaves.size());
    for (size_t i = 0; i < m_leaves.size(); ++i)
        boxes[0].leaves[i] = int(i);
    measure(boxes[0], m_leaves);

    // Each pass splits the box with the largest positive error. A failed split zeroes that box's
    // error, so the loop ends at the requested count or when every box has error 0.
    while (int(boxes.size()) < colours) {
        int worst = -1;
        for (int b = 0; b < int(boxes.size()); ++b)
            if (boxes[b].error > 0.0f && (worst < 0 || boxes[b].error > boxes[worst].error))
                worst = b;
        if (worst < 0)
            break;
        ColourBox upper;
        if (split(boxes[worst], upper, m_leaves))
            boxes.push_back(std::move(upper));
    }

    // Box i becomes entry i. Entries past the last box are zero, yet the count still reports the
    // requested number.
    for (int i = 0; i < colours; ++i) {
        Tallix::cVector4& entry = m_palette->colours[i];
        if (i >= int(boxes.size())) {
            entry = {0.0f, 0.0f, 0.0f, 0.0f};
            continue;
        }
        const ByteColour& mean = boxes[i].mean;
        entry = {mean.channel[0] / 255.0f, mean.channel[1] / 255.0f, mean.channel[2] / 255.0f, mean.channel[3] / 255.0f};
    }
    m_palette->setCount(colours);
    return m_palette;
}
