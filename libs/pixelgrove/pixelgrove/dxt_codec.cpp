/*
 * Encodes and decodes single 4 × 4 S3TC blocks. Decoding expands the two 5:6:5 endpoints into a
 * palette and picks each pixel's entry by its 2-bit index; for DXT3 and DXT5 it also fills alpha
 * from the block's first eight bytes. Encoding gathers the block into 16 pixels and writes the
 * alpha half first. It then runs ColourSearch, which tries endpoint pairs taken from the block's
 * own colours and measures each with a function shared through chosenMeasure. The winning pair's
 * palette then sets each pixel's index. selectDXTSearchLanes overrides the shared choice of
 * measuring function.
 */
#include "pixelgrove/dxt_codec.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

struct Rgb {
    int r, g, b;
};

// The pitch counts bytes, so rows are stepped through a byte pointer rather than in IntColor
// units.
const IntColor* pixelRow(const IntColor* pixels, int pitch, int y)
{
    return reinterpret_cast<const IntColor*>(reinterpret_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch);
}

IntColor* pixelRow(IntColor* pixels, int pitch, int y)
{
    return reinterpret_cast<IntColor*>(reinterpret_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch);
}

void gatherBlock(const IntColor* pixels, int pitch, IntColor out[16])
{
    for (int y = 0; y < 4; ++y)
        std::memcpy(out + y * 4, pixelRow(pixels, pitch, y), 4 * sizeof(IntColor));
}

void scatterBlock(const IntColor in[16], IntColor* pixels, int pitch)
{
    for (int y = 0; y < 4; ++y)
        std::memcpy(pixelRow(pixels, pitch, y), in + y * 4, 4 * sizeof(IntColor));
}

// Little-endian: the first byte is the low half.
int read16(const std::uint8_t* in) { return in[0] | (in[1] << 8); }

void write16(std::uint8_t* out, int value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
}

// Keeps only the top bits: (200, 100, 50) gives fields 25, 25 and 6, so 25 << 11 | 25 << 5 | 6 =
// 52006.
int to565(const IntColor& c) { return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3); }

// The decoder's expansion of a 5:6:5 value.
Rgb expand565(int value)
{
    // A red field of 25 gives 25 × 255 / 31 = 205, where reduce565 gives 200. The search measures
    // against the reduced form, while this file's decoder uses the expanded one.
    return {(value >> 11) * 255 / 31, ((value >> 5) & 63) * 255 / 63, (value & 31) * 255 / 31};
}

// The encoder's 8-bit form of a 5:6:5 value: the low bits left zero.
Rgb reduce565(int value) { return {(value >> 11) << 3, ((value >> 5) & 63) << 2, (value & 31) << 3}; }

// Integer division truncates, so mixed entries round down.
Rgb mix(const Rgb& a, int wa, const Rgb& b, int wb, int divisor)
{
    return {(wa * a.r + wb * b.r) / divisor, (wa * a.g + wb * b.g) / divisor, (wa * a.b + wb * b.b) / divisor};
}

IntColor opaque(const Rgb& c) { return {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255}; }

void decodeColourBlock(const std::uint8_t* block, bool fourColoursAlways, IntColor out[16])
{
    const int c0 = read16(block);
    const int c1 = read16(block + 2);
    const Rgb e0 = expand565(c0);
    const Rgb e1 = expand565(c1);
    IntColor palette[4] = {opaque(e0), opaque(e1), {}, {}};
    // The raw 16-bit values decide the mode: colour0 above colour1 gives four colours, otherwise
    // three plus a transparent black. DXT3 and DXT5 colour blocks are always read as four colours.
    if (c0 > c1 || fourColoursAlways) {
        palette[2] = opaque(mix(e0, 2, e1, 1, 3));
        palette[3] = opaque(mix(e0, 1, e1, 2, 3));
    } else {
        palette[2] = opaque(mix(e0, 1, e1, 1, 2));
        palette[3] = {0, 0, 0, 0};
    }
    // Byte 4 + y holds row y at two bits per pixel, with x = 0 in the lowest bits.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x] = palette[(block[4 + y] >> (2 * x)) & 3];
}

void decodeExplicitAlpha(const std::uint8_t* block, IntColor out[16])
{
    for (int y = 0; y < 4; ++y) {
        // Four bits per pixel, low nibble first. Times 17 maps 15 to 255 and 8 to 136.
        const int row = read16(block + 2 * y);
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x].a = std::uint8_t(((row >> (4 * x)) & 15) * 17);
    }
}

std::uint64_t read48(const std::uint8_t* in)
{
    std::uint64_t bits = 0;
    // Byte 0 ends up lowest, which is the order encodeInterpolatedAlpha writes.
    for (int i = 5; i >= 0; --i)
        bits = (bits << 8) | in[i];
    return bits;
}

void decodeInterpolatedAlpha(const std::uint8_t* block, IntColor out[16])
{
    int levels[8];
    buildDXT5AlphaPalette(block[0], block[1], levels);
    const std::uint64_t bits = read48(block + 2);
    // Pixel i takes bits 3i to 3i + 2 as its level index.
    for (int i = 0; i < 16; ++i)
        out[i].a = std::uint8_t(levels[(bits >> (3 * i)) & 7]);
}

void encodeExplicitAlpha(const IntColor in[16], std::uint8_t* block)
{
    for (int y = 0; y < 4; ++y) {
        int row = 0;
        // Only the high nibble is kept: alpha 200 becomes 12, which decodes to 204.
        for (int x = 0; x < 4; ++x)
            row |= (in[y * 4 + x].a >> 4) << (4 * x);
        write16(block + 2 * y, row);
    }
}

// Alphas of 0 and 255 are left out of min and max. If any pixel has one, the endpoints go in
// ascending order, which selects the six-level palette whose levels 6 and 7 are exactly 0 and 255.
// Otherwise they go in descending order for the eight-level palette.
void encodeInterpolatedAlpha(const IntColor in[16], std::uint8_t* block)
{
    bool extremes = false;
    int min = 255, max = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = in[i].a;
        if (a == 0 || a == 255) {
            extremes = true;
            continue;
        }
        min = std::min(min, a);
        max = std::max(max, a);
    }
    // Reached when every pixel is 0 or 255 (min stays 255 and max 0), or when one other value
    // fills the block. The endpoints are made to differ: all 255 gives alpha0 0 and alpha1 1, and
    // 255 then picks level 7. A block of only 128 gives 129 and 128, with 128 on level 1.
    if (min >= max) {
        min = max;
        max = max + 1;
    }
    const int alpha0 = extremes ? min : max;
    const int alpha1 = extremes ? max : min;
    int levels[8];
    buildDXT5AlphaPalette(alpha0, alpha1, levels);
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint64_t(nearestDXT5AlphaLevel(levels, in[i].a)) << (3 * i);
    block[0] = std::uint8_t(alpha0);
    block[1] = std::uint8_t(alpha1);
    // Six index bytes, low byte first, matching read48.
    for (int i = 0; i < 6; ++i)
        block[2 + i] = std::uint8_t(bits >> (8 * i));
}

// The distinct colours of a block with their pixel counts; unused lanes
// have weight 0.
struct PixelSet {
    // The 32-byte alignment lets measureWide use aligned loads of eight ints at a time.
    alignas(32) int r[16];
    alignas(32) int g[16];
    alignas(32) int b[16];
    alignas(32) int weight[16];
};

// The total of each colour's weight times its squared distance to the nearest
// palette entry, over lanes of eight colours; once a lane group brings the
// total to the bound it returns (the candidate cannot win).
__attribute__((always_inline)) inline std::uint64_t measureLanes(const PixelSet& pixels, int count, const Rgb entries[4],
                                                                 std::uint64_t bound)
{
    std::uint64_t total = 0;
    for (int first = 0; first < count; first += 8) {
        int best[8];
        for (int lane = 0; lane < 8; ++lane)
            best[lane] = 0x7FFFFFFF;
        for (int k = 0; k < 4; ++k) {
            for (int lane = 0; lane < 8; ++lane) {
                const int dr = entries[k].r - pixels.r[first + lane];
                const int dg = entries[k].g - pixels.g[first + lane];
                const int db = entries[k].b - pixels.b[first + lane];
                // Each squared distance is at most 3 × 255² = 195075 and all weights total at most
                // 16, so the int sum of a group cannot overflow.
                const int d = dr * dr + dg * dg + db * db;
                best[lane] = d < best[lane] ? d : best[lane];
            }
        }
        // Lanes past count have weight 0, so the second group of eight may run past the last
        // colour without changing the total.
        int sum = 0;
        for (int lane = 0; lane < 8; ++lane)
            sum += best[lane] * pixels.weight[first + lane];
        total += std::uint64_t(sum);
        if (total >= bound)
            return total;
    }
    return total;
}

using MeasureFunction = std::uint64_t (*)(const PixelSet&, int, const Rgb[4], std::uint64_t);

// Uses the same arithmetic as measureLanes, so both forms give equal totals and the same early
// stops.
__attribute__((target("avx2"))) std::uint64_t measureWide(const PixelSet& pixels, int count, const Rgb entries[4],
                                                          std::uint64_t bound)
{
    std::uint64_t total = 0;
    for (int first = 0; first < count; first += 8) {
        const __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels.r + first));
        const __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels.g + first));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels.b + first));
        __m256i best = _mm256_set1_epi32(0x7FFFFFFF);
        for (int k = 0; k < 4; ++k) {
            const __m256i dr = _mm256_sub_epi32(_mm256_set1_epi32(entries[k].r), r);
            const __m256i dg = _mm256_sub_epi32(_mm256_set1_epi32(entries[k].g), g);
            const __m256i db = _mm256_sub_epi32(_mm256_set1_epi32(entries[k].b), b);
            const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)),
                                               _mm256_mullo_epi32(db, db));
            best = _mm256_min_epi32(best, d);
        }
        const __m256i weight = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels.weight + first));
        const __m256i weighted = _mm256_mullo_epi32(best, weight);
        // Horizontal add. The two 128-bit halves are added, then shuffles 0x4E and 0xB1 swap
        // 64-bit and 32-bit neighbours so that element 0 holds the group's sum.
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        total += std::uint32_t(_mm_cvtsi128_si32(sum));
        if (total >= bound)
            return total;
    }
    return total;
}

std::uint64_t measurePlain(const PixelSet& pixels, int count, const Rgb entries[4], std::uint64_t bound)
{
    return measureLanes(pixels, count, entries, bound);
}

// Chosen at first use rather than by an ifunc, which would run before the
// sanitizers start.
std::atomic<MeasureFunction> chosenMeasure{nullptr};

bool wideLanesAvailable() { return __builtin_cpu_supports("avx2"); }

MeasureFunction measureCandidate()
{
    // Threads that race at first use each compute and store the same pointer.
    MeasureFunction chosen = chosenMeasure.load(std::memory_order_relaxed);
    if (!chosen) {
        chosen = wideLanesAvailable() ? measureWide : measurePlain;
        chosenMeasure.store(chosen, std::memory_order_relaxed);
    }
    return chosen;
}

// The colour search. Every candidate is the ordered endpoint pair that a pair
// of the block's pixels gives; the first candidate in search order with the
// smallest total error wins. Pixels of equal colour are counted once with a
// weight, repeated candidates are skipped (they cannot be strictly better), and
// a promising candidate is measured first so that the others stop early.
class ColourSearch {
public:
    // m_values keeps each position's 5:6:5 value. m_valueIndex numbers the distinct values in
    // first-seen order, so run can mark pairs in 16-bit masks.
    ColourSearch(const IntColor in[16], bool threeColours) : m_threeColours(threeColours)
    {
        int distinct[16];
        int distinctCount = 0;
        for (int i = 0; i < 16; ++i) {
            m_values[i] = to565(in[i]);
            int v = 0;
            while (v < distinctCount && distinct[v] != m_values[i])
                ++v;
            if (v == distinctCount)
                distinct[distinctCount++] = m_values[i];
            m_valueIndex[i] = v;
        }
        for (int i = 0; i < 16; ++i) {
            // In three-colour mode, pixels with alpha below 128 take the transparent index, so
            // they add no error.
            if (threeColours && in[i].a < 128)
                continue;
            addPixel(in[i], i);
        }
        pickGuess();
    }

    // Returns colour0 << 16 | colour1 of the winner.
    std::uint32_t run()
    {
        // The guess is measured in full, with no bound, so that later candidates can stop as soon
        // as they reach its error.
        const std::uint32_t guess = candidate(m_values[m_guessLow], m_values[m_guessHigh]);
        std::uint32_t bestKey = guess;
        std::uint32_t bestError = error(guess, ~std::uint64_t(0));
        bool bestIsGuess = true; // its place in the search order is not yet known

        // Pairs of positions holding the same two 5:6:5 values give the same
        // candidate: each pair of distinct values is measured once.
        std::uint32_t seenPairs[16] = {};
        for (int i = 0; i < 15; ++i) {
            // Search order: i ascending, and for each i, j from 15 down.
            for (int j = 15; j > i; --j) {
                const int a = m_valueIndex[i], b = m_valueIndex[j];
                // The mask is set both ways, so each pair of values is measured once whichever
                // order the positions bring it in. The case a = b, one value at two positions, is
                // covered too.
                if (seenPairs[a] & (1u << b))
                    continue;
                seenPairs[a] |= 1u << b;
                seenPairs[b] |= 1u << a;
                const std::uint32_t key = candidate(m_values[i], m_values[j]);
                if (key == guess) {
                    bestIsGuess = false;
                    continue;
                }
                // Before the guess's own place, an equal error wins too.
                const std::uint64_t bound = bestIsGuess ? std::uint64_t(bestError) + 1 : bestError;
                const std::uint64_t total = error(key, bound);
                if (total < bound) {
                    bestKey = key;
                    bestError = std::uint32_t(total);
                    bestIsGuess = false;
                }
            }
        }
        return bestKey;
    }

    // The palette of a candidate: three or four entries in 8-bit form.
    int palette(std::uint32_t key, Rgb out[4]) const
    {
        out[0] = reduce565(int(key >> 16));
        out[1] = reduce565(int(key & 0xFFFF));
        if (m_threeColours) {
            out[2] = mix(out[0], 1, out[1], 1, 2);
            out[3] = out[2]; // the transparent entry takes no opaque pixel
            return 3;
        }
        out[2] = mix(out[0], 2, out[1], 1, 3);
        out[3] = mix(out[0], 1, out[1], 2, 3);
        return 4;
    }

private:
    void addPixel(const IntColor& c, int position)
    {
        for (int u = 0; u < m_count; ++u) {
            // Merging is by exact 8-bit colour, so two colours with the same 5:6:5 value stay
            // separate here.
            if (m_pixels.r[u] == c.r && m_pixels.g[u] == c.g && m_pixels.b[u] == c.b) {
                ++m_pixels.weight[u];
                return;
            }
        }
        m_pixels.r[m_count] = c.r;
        m_pixels.g[m_count] = c.g;
        m_pixels.b[m_count] = c.b;
        m_pixels.weight[m_count] = 1;
        m_positions[m_count] = position;
        // Weighted brightness 2r + 4g + b; on a tie the earlier pixel is kept.
        const int luma = 2 * c.r + 4 * c.g + c.b;
        if (m_count == 0 || luma < m_lowLuma)
            m_lowLuma = luma, m_guessLowPixel = m_count;
        if (m_count == 0 || luma > m_highLuma)
            m_highLuma = luma, m_guessHighPixel = m_count;
        ++m_count;
    }

    // The guess is the pair of block positions holding the darkest and the
    // brightest colour; any pair of distinct positions is in the search.
    void pickGuess()
    {
        // With no opaque pixel the defaults 0 and 15 stand. Every candidate then totals 0, so the
        // guess, the first pair in search order, wins.
        if (m_count == 0)
            return;
        m_guessLow = m_positions[m_guessLowPixel];
        m_guessHigh = m_positions[m_guessHighPixel];
        // A block of one colour has the same darkest and brightest pixel. Another position is
        // taken so that the guess is still a pair of distinct positions.
        if (m_guessLow == m_guessHigh)
            m_guessHigh = m_guessLow == 0 ? 15 : 0;
    }

    std::uint32_t candidate(int e, int f) const
    {
        // In four-colour mode, equal endpoints would be read as three colours, so one value is
        // moved by one: 0 and 0 become 1 and 0.
        if (e == f) {
            if (f != 0)
                --f;
            else
                ++e;
        }
        const int low = std::min(e, f);
        const int high = std::max(e, f);
        // Three-colour keys put the smaller value first (colour0 ≤ colour1) and four-colour keys
        // the larger (colour0 > colour1), matching the decoder's test.
        return m_threeColours ? std::uint32_t(low << 16 | high) : std::uint32_t(high << 16 | low);
    }

    std::uint64_t error(std::uint32_t key, std::uint64_t bound) const
    {
        Rgb entries[4];
        palette(key, entries);
        // The bound lets the measure stop early. A stopped total is at least the bound, which run
        // treats as a loss.
        return m_measure(m_pixels, m_count, entries, bound);
    }

    bool m_threeColours;
    // Read once per search, so a later selectDXTSearchLanes does not change a search already
    // built.
    const MeasureFunction m_measure = measureCandidate();
    int m_values[16];
    int m_valueIndex[16]; // which distinct 5:6:5 value each position holds
    int m_count = 0;
    PixelSet m_pixels = {};
    int m_positions[16];
    int m_lowLuma = 0, m_highLuma = 0;
    int m_guessLowPixel = 0, m_guessHighPixel = 0;
    // These defaults are used only when no pixel is opaque.
    int m_guessLow = 0, m_guessHigh = 15;
};

} // namespace

void buildDXT5AlphaPalette(int alpha0, int alpha1, int levels[8])
{
    // Worked values: 200 and 60 give levels[2] = (6 × 200 + 60) / 7 = 180. Endpoints 0 and 100
    // give 20, 40, 60 and 80, then 0 and 255.
    levels[0] = alpha0;
    levels[1] = alpha1;
    if (alpha0 > alpha1) {
        for (int i = 1; i <= 6; ++i)
            levels[1 + i] = ((7 - i) * alpha0 + i * alpha1) / 7;
        return;
    }
    for (int i = 1; i <= 4; ++i)
        levels[1 + i] = ((5 - i) * alpha0 + i * alpha1) / 5;
    levels[6] = 0;
    levels[7] = 255;
}

int nearestDXT5AlphaLevel(const int levels[8], int alpha)
{
    int best = 0;
    int bestDistance = std::abs(alpha - levels[0]);
    // The scan stops as soon as a level matches exactly.
    for (int k = 7; k >= 1 && bestDistance != 0; --k) {
        const int distance = std::abs(alpha - levels[k]);
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

void decodeDXTBlock(IntColor* pixels, int pitch, const std::uint8_t* block, int alphaMode)
{
    IntColor out[16];
    // DXT3 and DXT5 blocks hold the eight alpha bytes first and the colour block after them.
    const std::uint8_t* colourBlock = alphaMode == DXT_ALPHA_NONE ? block : block + 8;
    decodeColourBlock(colourBlock, alphaMode != DXT_ALPHA_NONE, out);
    if (alphaMode == DXT_ALPHA_EXPLICIT)
        decodeExplicitAlpha(block, out);
    else if (alphaMode == DXT_ALPHA_INTERPOLATED)
        decodeInterpolatedAlpha(block, out);
    scatterBlock(out, pixels, pitch);
}

void encodeDXT5AlphaBlock(const IntColor* pixels, int pitch, std::uint8_t* block)
{
    IntColor in[16];
    gatherBlock(pixels, pitch, in);
    encodeInterpolatedAlpha(in, block);
}

void encodeDXTColourBlock(const IntColor* pixels, int pitch, std::uint8_t* block, int alphaMode)
{
    IntColor in[16];
    gatherBlock(pixels, pitch, in);
    bool threeColours = false;
    // Only DXT1 has the three-colour mode. A single pixel with alpha below 128 switches the whole
    // block to it.
    if (alphaMode == DXT_ALPHA_NONE)
        for (const IntColor& c : in)
            threeColours |= c.a < 128;

    ColourSearch search(in, threeColours);
    const std::uint32_t key = search.run();
    Rgb entries[4];
    const int count = search.palette(key, entries);
    // colour0 is the high half of the key and colour1 the low half.
    write16(block, int(key >> 16));
    write16(block + 2, int(key & 0xFFFF));
    for (int y = 0; y < 4; ++y) {
        int row = 0;
        for (int x = 0; x < 4; ++x) {
            const IntColor& c = in[y * 4 + x];
            int index = 3;
            // Transparent pixels keep index 3; the others take the nearest entry, the lowest index
            // on a tie. Three-colour palettes have count 3, so only transparent pixels get index
            // 3.
            if (!(threeColours && c.a < 128)) {
                int best = 0x7FFFFFFF;
                for (int k = 0; k < count; ++k) {
                    const int dr = entries[k].r - c.r;
                    const int dg = entries[k].g - c.g;
                    const int db = entries[k].b - c.b;
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < best)
                        best = d, index = k;
                }
            }
            row |= index << (2 * x);
        }
        block[4 + y] = std::uint8_t(row);
    }
}

void encodeDXTBlock(const IntColor* pixels, int pitch, std::uint8_t* block, int alphaMode)
{
    if (alphaMode == DXT_ALPHA_NONE) {
        encodeDXTColourBlock(pixels, pitch, block, alphaMode);
        return;
    }
    IntColor in[16];
    gatherBlock(pixels, pitch, in);
    if (alphaMode == DXT_ALPHA_EXPLICIT)
        encodeExplicitAlpha(in, block);
    else
        encodeInterpolatedAlpha(in, block);
    // The colour encoder gathers the pixels again. With alphaMode not DXT_ALPHA_NONE it never
    // picks three colours, which matches the decoder's four-colour reading.
    encodeDXTColourBlock(pixels, pitch, block + 8, alphaMode);
}

bool selectDXTSearchLanes(bool wide)
{
    // Searches built after this call use the stored pointer until the next call.
    const bool usable = wide && wideLanesAvailable();
    chosenMeasure.store(usable ? measureWide : measurePlain, std::memory_order_relaxed);
    return usable;
}
