#pragma once
// Colour quantiser: gathers the distinct RGBA colours of images with their
// pixel counts in a colour tree, then makes a palette of a requested size by
// splitting the group of colours with the largest error, measured in CIE XYZ.
#include <cstdint>
#include <deque>
#include <vector>

class Image;
class Palette;

struct ByteColour {
    std::uint8_t channel[4]; // red, green, blue, alpha

    bool operator==(const ByteColour&) const = default;
};

// The error of showing colour as reference, under the process-wide flags
// (the Palette flag bits: 1 opaque, 2 transparent, 4 alpha-weighted).
float colourDistance(const ByteColour& reference, const ByteColour& colour);
void setColourDistanceFlags(int flags);
int colourDistanceFlags();

// One distinct colour and the number of pixels that had it.
struct ColourLeaf {
    ByteColour colour;
    int count;
};

// A binary tree over RGBA space with one leaf per distinct colour.
class ColourTree {
public:
    ColourTree() { clear(); }

    void clear();
    void insert(const ByteColour& colour);
    int pixelCount() const { return m_nodes.front().count; }
    // The leaves, low subtrees first. The tree's nodes are freed.
    std::vector<ColourLeaf> takeLeaves();

private:
    struct Node {
        ByteColour minimum;
        ByteColour maximum;
        Node* low;
        Node* high;
        ByteColour colour;
        int count;
    };

    Node* newNode(const ByteColour& minimum, const ByteColour& maximum);

    std::deque<Node> m_nodes; // front is the root
};

class Palettizer {
public:
    Palettizer() = default;
    virtual ~Palettizer();
    Palettizer(const Palettizer&) = delete;
    Palettizer& operator=(const Palettizer&) = delete;

    // Frees the gathered colours and releases the palette.
    virtual void reset();
    // Adds every pixel of a pixel image, rows from the top. False for other
    // images and once a palette has been made (reset first).
    virtual bool addImage(const Image* image);
    // A palette of exactly that many colours (at most 256; more makes 256)
    // with those flags. It stays available from palette() until the next
    // call or reset; users take their own reference.
    virtual Palette* makePalette(int colours, int flags);

    Palette* palette() const { return m_palette; }

private:
    void releasePalette();

    Palette* m_palette = nullptr;
    ColourTree m_tree;
    std::vector<ColourLeaf> m_leaves; // the tree once a palette was made
    bool m_gathered = false;
};
