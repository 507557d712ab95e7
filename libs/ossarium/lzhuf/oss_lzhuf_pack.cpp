/*
 * Decodes and encodes the LZHUF bit stream. Literals and match lengths go through an adaptive
 * Huffman tree that the loader and ItemWriter update the same way after every symbol. Match
 * positions are split into six upper bits, coded by a fixed prefix table, and six raw low bits.
 * lzhufLoader pulls bits MSB first and hands bytes to LzPackedLoader's window, while ItemWriter
 * writes the window encoder's items as the same bits.
 */
#include "lzhuf/oss_lzhuf_pack.h"

#include <cstring>

using namespace Lzhuf;

static_assert(N == LzPackedLoader::kWindowSize);

// ---------------------------------------------------------------------------
// Tables

void Tree::start()
{
    // Leaves start with weight 1; a son value of T or more marks a leaf holding symbol son - T,
    // and parent[symbol + T] finds that leaf.
    for (int i = 0; i < N_CHAR; ++i) {
        freq[i] = 1;
        son[i] = i + T;
        parent[i + T] = i;
    }
    // Internal nodes take child pairs (0,1), (2,3) and so on, so son names the even child with its
    // sibling right after; the last node built is the root R.
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        freq[j] = freq[i] + freq[i + 1];
        son[j] = i;
        parent[i] = parent[i + 1] = j;
    }
    // This sentinel outweighs every real node, so it stops update's scan for a heavier node.
    freq[T] = 0xffff;
    parent[R] = 0;
}

void Tree::rebuild()
{
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            // Leaves move to the front with halved weights, rounded up so none drops to 0.
            freq[j] = (freq[i] + 1) / 2;
            son[j] = son[i];
            ++j;
        }
    }
    // Each new internal node joins the next two entries and is shifted, with its son link, to keep
    // weights ascending by index.
    for (int i = 0, k, node = N_CHAR; node < T; i += 2, ++node) {
        const unsigned f = freq[node] = freq[i] + freq[i + 1];
        for (k = node - 1; f < freq[k]; --k) {
        }
        ++k;
        const size_t moved = size_t(node - k);
        std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
        freq[k] = f;
        std::memmove(&son[k + 1], &son[k], moved * sizeof son[0]);
        son[k] = i;
    }
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T)
            parent[k] = i;
        else
            parent[k] = parent[k + 1] = i;
    }
}

void Tree::update(int symbol)
{
    // Halving at MAX_FREQ happens at the same symbol on both sides, because both call update in
    // step.
    if (freq[R] == MAX_FREQ)
        rebuild();
    int c = parent[symbol + T];
    do {
        const unsigned k = ++freq[c];
        int l = c + 1;
        // If the raised weight passes the next node's, the node swaps with the last node still
        // lighter, keeping weights sorted; subtrees and parent links swap with them.
        if (k > freq[l]) {
            while (k > freq[++l]) {
            }
            --l;
            freq[c] = freq[l];
            freq[l] = k;
            const int i = son[c];
            parent[i] = l;
            if (i < T)
                parent[i + 1] = l;
            const int j = son[l];
            son[l] = i;
            parent[j] = c;
            if (j < T)
                parent[j + 1] = c;
            son[c] = j;
            c = l;
        }
    } while ((c = parent[c]) != 0);
}

PositionCodes::PositionCodes()
{
    // Count and length pairs: 64 codes whose 2^-length terms sum to exactly 1, so every first byte
    // decodes to one code.
    static const int kCounts[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    int index = 0;
    unsigned code = 0;
    int previous = 3;
    for (const auto& [count, length] : kCounts) {
        for (int n = 0; n < count; ++n, ++index) {
            // Canonical codes: index 0 is 000, and index 1 is 1 shifted left once, 0010, stored
            // left-aligned as 0x20.
            code <<= (length - previous);
            previous = length;
            encodeLength[index] = uint8_t(length);
            encodeCode[index] = uint8_t(code << (8 - length));
            for (unsigned b = 0; b < (1u << (8 - length)); ++b) {
                decodeCode[encodeCode[index] + b] = uint8_t(index);
                // Of the 8 peeked bits, 8 - length are already low position bits, so length - 2 of
                // the 6 remain; index 0 fills first bytes 0 to 31 and reads 1 more.
                decodeExtra[encodeCode[index] + b] = uint8_t(length - 2);
            }
            ++code;
        }
    }
}

const PositionCodes& Lzhuf::positionCodes()
{
    static const PositionCodes codes;
    return codes;
}

// ---------------------------------------------------------------------------
// lzhufLoader

lzhufLoader::lzhufLoader(OssFactory* factory, OssWrapper<OssLoader>* owner)
    : LzPackedLoader(factory, owner)
{
}

void lzhufLoader::doOpen(const char* nativeName)
{
    // Writing starts at N - F, where the encoder's mR starts, over a zeroed window.
    if (!openPacked(nativeName, N - F))
        return;
    mTree.start();
    mBitBuffer = 0;
    mBitCount = 0;
    mPackedLeft = packed()->bytesLeft();
}

// Reading past the packed bytes means the stream was cut short.
bool lzhufLoader::bits(int count, uint32_t* value)
{
    OssLoader* const inner = static_cast<OssLoader*>(mInner);
    while (mBitCount < count) {
        if (mPackedLeft >= 4) {
            // The swap puts the earliest of the four bytes highest, keeping MSB-first order; fewer
            // than 8 old bits plus 32 fit the buffer.
            mBitBuffer = mBitBuffer << 32 | __builtin_bswap32(inner->read32());
            mBitCount += 32;
            mPackedLeft -= 4;
        } else if (mPackedLeft > 0) {
            mBitBuffer = mBitBuffer << 8 | inner->readByte();
            mBitCount += 8;
            --mPackedLeft;
        } else {
            setError(OSS_END_OF_FILE);
            return false;
        }
        if (inner->error() != OSS_OK) {
            setError(inner->error());
            return false;
        }
    }
    mBitCount -= count;
    *value = uint32_t(mBitBuffer >> mBitCount) & ((1u << count) - 1);
    return true;
}

bool lzhufLoader::decodeSymbol(int* symbol)
{
    // c holds the first node of a child pair; each bit picks it or its sibling until a leaf is
    // reached.
    int c = mTree.son[R];
    while (c < T) {
        uint32_t bit;
        if (!bits(1, &bit))
            return false;
        c = mTree.son[c + int(bit)];
    }
    c -= T;
    // The tree is updated after decoding, as putSymbol updates after sending, so both trees stay
    // equal.
    mTree.update(c);
    *symbol = c;
    return true;
}

bool lzhufLoader::decodePosition(int* position)
{
    const PositionCodes& codes = positionCodes();
    uint32_t first, rest;
    if (!bits(8, &first))
        return false;
    const int extra = codes.decodeExtra[first];
    if (!bits(extra, &rest))
        return false;
    const uint32_t low = (first << extra | rest) & 0x3f;
    *position = int(uint32_t(codes.decodeCode[first]) << 6 | low);
    return true;
}

bool lzhufLoader::readBlock(uint8_t* data, int count)
{
    if (!mInner) {
        setError(OSS_NOT_OPEN);
        return false;
    }
    int done = 0;
    while (done < count) {
        if (copyNext(data, &done))
            continue;
        int symbol;
        if (!decodeSymbol(&symbol))
            return false;
        if (symbol < 256) {
            emit(uint8_t(symbol), data, &done);
            continue;
        }
        int position;
        if (!decodePosition(&position))
            return false;
        // Symbol 256 means length THRESHOLD + 1 = 3; position 0 copies from the byte just before
        // mR.
        startCopy((mR - position - 1) & (N - 1), symbol - 255 + THRESHOLD);
    }
    return true;
}

// ---------------------------------------------------------------------------
// ItemWriter

void ItemWriter::putBits(int count, uint32_t code, OssSaver* out)
{
    // code is left-aligned, so its top count bits join the pending bits; whole bytes go out and
    // the mask keeps the rest.
    mBits = mBits << count | code >> (32 - count);
    mBitCount += count;
    while (mBitCount >= 8) {
        mBitCount -= 8;
        out->writeByte(uint8_t(mBits >> mBitCount));
    }
    mBits &= (uint64_t(1) << mBitCount) - 1;
}

void ItemWriter::putSymbol(int symbol, OssSaver* out)
{
    // The path from the leaf to the root, sent root first.
    uint32_t code = 0;
    int length = 0;
    // Each node's index parity, odd for a right child, is shifted in at the top going up, so the
    // root-side bit is sent first; the root adds none.
    int k = mTree.parent[symbol + T];
    do {
        code >>= 1;
        if (k & 1)
            code += 0x80000000u;
        ++length;
    } while ((k = mTree.parent[k]) != R);
    putBits(length, code, out);
    mTree.update(symbol);
}

void ItemWriter::putLiteral(uint8_t value, OssSaver* out)
{
    putSymbol(value, out);
}

void ItemWriter::putMatch(int length, int position, OssSaver* out)
{
    putSymbol(255 - THRESHOLD + length, out);
    const PositionCodes& codes = positionCodes();
    const int upper = position >> 6;
    putBits(codes.encodeLength[upper], uint32_t(codes.encodeCode[upper]) << 24, out);
    putBits(6, uint32_t(position & 0x3f) << 26, out);
}

void ItemWriter::flush(OssSaver* out)
{
    if (mBitCount > 0)
        out->writeByte(uint8_t(mBits << (8 - mBitCount)));
    mBits = 0;
    mBitCount = 0;
}
