/*
 * Moves pixels between a block-compressed ImageDXT and integer or float images. Block-aligned
 * rectangles go straight through compressBlocks or decompressBlocks, one 4 × 4 block at a time.
 * Any other rectangle is accepted only when it is the whole image, and it passes through a
 * temporary IntImage sized in whole blocks. Compression shares rows of blocks over threads through
 * forEachBlockRow, while decompression runs on the calling thread.
 */
#include "pixelgrove/dxtn_image.h"

#include "pixelgrove/template_image.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// OR-ing the four values leaves the low two bits zero only when each one is a multiple of 4: x 4,
// y 8, width 12 and height 3 fails.
bool onBlockGrid(int x, int y, int width, int height) { return ((x | y | width | height) & 3) == 0; }

bool rectangleInside(const Image* image, int x, int y, int width, int height)
{
    // The sums are taken in long long, so x + width cannot overflow int.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && (long long)x + width <= image->width &&
           (long long)y + height <= image->height;
}

// Rows of blocks are shared out over threads when there are enough of them;
// each thread writes its own blocks only.
struct BlockRowJob {
    const void* context;
    void (*work)(const void* context, int firstRow, int endRow);
    int firstRow;
    int endRow;
};

void* runBlockRowJob(void* argument)
{
    const BlockRowJob& job = *static_cast<const BlockRowJob*>(argument);
    job.work(job.context, job.firstRow, job.endRow);
    return nullptr;
}

void forEachBlockRow(int rows, int blocksPerRow, const void* context, void (*work)(const void*, int, int))
{
    constexpr int blocksPerThread = 256;
    constexpr int maximumThreads = 64;
    const long long blocks = (long long)rows * blocksPerRow;
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    // One thread per 256 blocks, at least one and at most the smallest of the hardware count, 64
    // and the row count. For example, 64 rows of 64 blocks is 4096 blocks, 16 threads' worth, so
    // an 8-thread machine uses 8.
    const int threads = int(std::clamp<long long>(blocks / blocksPerThread, 1, std::min({hardware, maximumThreads, rows})));
    if (threads <= 1) {
        work(context, 0, rows);
        return;
    }
    BlockRowJob jobs[maximumThreads];
    pthread_t handles[maximumThreads];
    bool started[maximumThreads] = {};
    for (int t = 0; t < threads; ++t) {
        // Rows are split evenly using long long: 10 rows over 3 threads give 0–3, 3–6 and 6–10.
        jobs[t] = {context, work, int((long long)rows * t / threads), int((long long)rows * (t + 1) / threads)};
        if (t > 0)
            started[t] = pthread_create(&handles[t], nullptr, runBlockRowJob, &jobs[t]) == 0;
    }
    // The calling thread runs job 0 itself, and a job whose thread failed to start runs here
    // afterwards, so every row is still done. The jobs stay on this stack until every started
    // thread is joined.
    runBlockRowJob(&jobs[0]);
    for (int t = 1; t < threads; ++t) {
        if (started[t])
            pthread_join(handles[t], nullptr);
        else
            runBlockRowJob(&jobs[t]);
    }
}

struct CompressJob {
    const ImageDXT* image;
    const IntImage* ints;
    const FloatImage* floats;
    int srcX, srcY, dstX, dstY, blocksPerRow;
};

void compressRows(const void* context, int firstRow, int endRow)
{
    const CompressJob& job = *static_cast<const CompressJob*>(context);
    for (int row = firstRow; row < endRow; ++row) {
        const int y = row * 4;
        for (int column = 0; column < job.blocksPerRow; ++column) {
            const int x = column * 4;
            std::uint8_t* block = job.image->blockAt(job.dstX + x, job.dstY + y);
            // An integer source is encoded from its own memory and pitch. A float source is first
            // converted into a packed 16-pixel block whose pitch is four pixels.
            if (job.ints) {
                encodeDXTBlock(job.ints->pixelAddress(job.srcX + x, job.srcY + y), job.ints->surface().pitch(), block,
                               job.image->alphaMode());
                continue;
            }
            IntColor pixels[16];
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    pixels[j * 4 + i].setFromVector(job.floats->surface().get(job.srcX + x + i, job.srcY + y + j));
            encodeDXTBlock(pixels, 4 * sizeof(IntColor), block, job.image->alphaMode());
        }
    }
}

} // namespace

ImageDXT::ImageDXT(int width, int height, void* blocks, int pitch, int alphaMode, int blockSize)
    : Image(width, height), m_alphaMode(alphaMode), m_blockSize(blockSize)
{
    const long long defaultRowPitch = defaultPitch(width, blockSize);
    // A pitch of 0 asks for the default. A smaller non-zero pitch, a negative size or a row pitch
    // beyond int leaves the image incomplete with no blocks.
    if (width < 0 || height < 0 || pitch < 0 || (pitch != 0 && pitch < defaultRowPitch) || defaultRowPitch > INT_MAX) {
        markIncomplete();
        return;
    }
    m_pitch = pitch != 0 ? pitch : int(defaultRowPitch);
    const long long bytes = (long long)blocksHigh() * m_pitch;
    if (bytes > INT_MAX) {
        markIncomplete();
        return;
    }
    m_blocks = static_cast<std::uint8_t*>(blocks);
    // Memory passed in is used as is; only memory allocated here is zeroed and passed to
    // setRawData. A null pointer with zero bytes allocates nothing.
    if (m_blocks || bytes == 0)
        return;
    m_blocks = static_cast<std::uint8_t*>(CORE_ALLOC_ARRAY(std::size_t(bytes)));
    if (!m_blocks) {
        markIncomplete();
        return;
    }
    std::memset(m_blocks, 0, std::size_t(bytes));
    setRawData(m_blocks, int(bytes));
}

bool ImageDXT::insideBlocks(int x, int y, int w, int h) const
{
    // The bounds are blocksWide() × 4 by blocksHigh() × 4 rather than width and height.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && (long long)x + w <= blocksWide() * 4LL &&
           (long long)y + h <= blocksHigh() * 4LL;
}

bool ImageDXT::compressBlocks(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    // width / 4 blocks per row, so callers must pass block-aligned sizes. compressRows uses
    // whichever of ints and floats is non-null, and the int form is checked first.
    CompressJob job = {this, nullptr, nullptr, srcX, srcY, dstX, dstY, width / 4};
    if (!src->asIntImage(job.ints) && !src->asFloatImage(job.floats))
        return false;
    if (!insideBlocks(dstX, dstY, width, height) || !rectangleInside(src, srcX, srcY, width, height))
        return false;
    forEachBlockRow(height / 4, width / 4, &job, compressRows);
    return true;
}

bool ImageDXT::decompressBlocks(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const
{
    IntImage* ints = nullptr;
    FloatImage* floats = nullptr;
    if (!dst->asIntImage(ints) && !dst->asFloatImage(floats))
        return false;
    if (!insideBlocks(srcX, srcY, width, height) || !rectangleInside(dst, dstX, dstY, width, height))
        return false;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const std::uint8_t* block = blockAt(srcX + x, srcY + y);
            if (ints) {
                decodeDXTBlock(ints->pixelAddress(dstX + x, dstY + y), ints->surface().pitch(), block, m_alphaMode);
                continue;
            }
            IntColor pixels[16];
            decodeDXTBlock(pixels, 4 * sizeof(IntColor), block, m_alphaMode);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    floats->surface().set(dstX + x + i, dstY + y + j, pixels[j * 4 + i].toVector());
        }
    }
    return true;
}

bool ImageDXT::copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    if (onBlockGrid(dstX, dstY, width, height))
        return compressBlocks(src, srcX, srcY, dstX, dstY, width, height);
    // Off the grid, only the whole image is accepted. The source is copied into an IntImage of
    // blocksWide() × 4 by blocksHigh() × 4, and all of that image's blocks are then compressed.
    if (dstX != 0 || dstY != 0 || width != this->width || height != this->height)
        return false;
    if (!rectangleInside(src, srcX, srcY, width, height))
        return false;
    IntImage whole(blocksWide() * 4, blocksHigh() * 4, nullptr, 0);
    if (!whole.isComplete() || !src->copyTo(&whole, srcX, srcY, 0, 0, width, height))
        return false;
    return compressBlocks(&whole, 0, 0, 0, 0, whole.width, whole.height);
}

bool ImageDXT::copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const
{
    if (onBlockGrid(srcX, srcY, width, height))
        return decompressBlocks(dst, srcX, srcY, dstX, dstY, width, height);
    if (srcX != 0 || srcY != 0 || width != this->width || height != this->height)
        return false;
    // The reverse of copyFrom: every block is decoded into the whole-block image, then only the
    // width × height part is copied to dst.
    IntImage whole(blocksWide() * 4, blocksHigh() * 4, nullptr, 0);
    if (!whole.isComplete() || !decompressBlocks(&whole, 0, 0, 0, 0, whole.width, whole.height))
        return false;
    return dst->copyFrom(&whole, 0, 0, dstX, dstY, width, height);
}
