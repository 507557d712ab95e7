/*
 * Encodes one 4x4 block of 16 colours into an 8-byte DXT colour block by brute force. Every pair
 * of pixel colours, reduced to 5:6:5, is tried as the two endpoints, and each pixel takes its
 * nearest palette entry. The pair with the least summed squared RGB error wins, and its bytes are
 * what the fast encoder must match exactly.
 */
#pragma once
// A literal rendering of the DXT colour search (every pair measured in full,
// no shortcuts), the judge of the library's fast encoder.
#include "pixelgrove/colour.h"

#include <cstdint>

namespace pixelgroveTest {

inline void referenceColourBlock(const IntColor in[16], bool dxt1, std::uint8_t out[8])
{
    // Three-colour mode is chosen only for a DXT1 block holding a pixel with alpha below 128. Such
    // pixels keep index 3, which that mode decodes as transparent, and add no error.
    bool three = false;
    for (int i = 0; i < 16; ++i)
        three |= dxt1 && in[i].a < 128;
    auto to565 = [](const IntColor& c) { return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3); };
    struct Rgb {
        int r, g, b;
    };
    auto reduce = [](int v) { return Rgb{(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3}; };
    std::uint32_t bestError = 0xFFFFFFFF;
    int best0 = 0, best1 = 0;
    std::uint32_t bestIndices = 0;
    for (int i = 0; i < 15; ++i) {
        for (int j = 15; j > i; --j) {
            int e = to565(in[i]), f = to565(in[j]);
            // Equal endpoints are made distinct so that their order can carry the mode. Grey 100
            // packs to 25388 twice, so f becomes 25387; black raises e to 1 instead.
            if (e == f) {
                if (f != 0)
                    f -= 1;
                else
                    e += 1;
            }
            int c0, c1;
            if (three)
                c0 = e < f ? e : f, c1 = e < f ? f : e;
            else
                c0 = e > f ? e : f, c1 = e > f ? f : e;
            Rgb p[4] = {reduce(c0), reduce(c1), {}, {}};
            if (three) {
                p[2] = {(p[0].r + p[1].r) / 2, (p[0].g + p[1].g) / 2, (p[0].b + p[1].b) / 2};
            } else {
                p[2] = {(2 * p[0].r + p[1].r) / 3, (2 * p[0].g + p[1].g) / 3, (2 * p[0].b + p[1].b) / 3};
                p[3] = {(p[0].r + 2 * p[1].r) / 3, (p[0].g + 2 * p[1].g) / 3, (p[0].b + 2 * p[1].b) / 3};
            }
            std::uint32_t error = 0, indices = 0;
            for (int k = 0; k < 16; ++k) {
                int index = 3;
                if (!(three && in[k].a < 128)) {
                    int bestDistance = 1 << 30;
                    for (int m = 0; m < (three ? 3 : 4); ++m) {
                        const int dr = p[m].r - in[k].r, dg = p[m].g - in[k].g, db = p[m].b - in[k].b;
                        const int d = dr * dr + dg * dg + db * db;
                        if (d < bestDistance)
                            bestDistance = d, index = m;
                    }
                    error += std::uint32_t(bestDistance);
                }
                indices |= std::uint32_t(index) << (2 * k);
            }
            // Strict less-than keeps the first pair in loop order when errors are equal. Ties
            // between palette entries likewise keep the lower index.
            if (error < bestError)
                bestError = error, best0 = c0, best1 = c1, bestIndices = indices;
        }
    }
    // Endpoints are stored little-endian, then the 2-bit indices, with pixel 0 in the lowest bits
    // of byte 4.
    out[0] = std::uint8_t(best0);
    out[1] = std::uint8_t(best0 >> 8);
    out[2] = std::uint8_t(best1);
    out[3] = std::uint8_t(best1 >> 8);
    for (int k = 0; k < 4; ++k)
        out[4 + k] = std::uint8_t(bestIndices >> (8 * k));
}

} // namespace pixelgroveTest
