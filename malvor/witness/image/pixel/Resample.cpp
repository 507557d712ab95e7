// Point and box resampling, the region checks and the edge passes that the
// three filters share.
#include "malvor/witness/image/pixel/PixelOperations.h"
#include "malvor/witness/image/pixel/ResampleRegion.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include <cstring>

// A negative extent is read as the full image side. start <= size - extent tests start + extent <=
// size without the sum overflowing. For example, sx = 3 and sw = 2 on a width of 4 is rejected,
// because 3 > 2.
bool resolveRegion(const Image* source, const BlitRegion& region, Rectangles& out) {
    const Image* const destination = region.destination;
    if (!source || !destination || source->type() != destination->type())
        return false;
    if (source->type() != IMAGE_INT && source->type() != IMAGE_FLOAT)
        return false;
    out.sx = region.sourceX;
    out.sy = region.sourceY;
    out.sw = region.sourceWidth < 0 ? source->width : region.sourceWidth;
    out.sh = region.sourceHeight < 0 ? source->height : region.sourceHeight;
    out.dx = region.destinationX;
    out.dy = region.destinationY;
    out.dw = region.destinationWidth < 0 ? destination->width : region.destinationWidth;
    out.dh = region.destinationHeight < 0 ? destination->height : region.destinationHeight;
    if (out.sw <= 0 || out.sh <= 0 || out.dw <= 0 || out.dh <= 0)
        return false;
    const auto inside = [](int start, int extent, int size) {
        return start >= 0 && start <= size - extent;
    };
    return inside(out.sx, out.sw, source->width) && inside(out.sy, out.sh, source->height) &&
           inside(out.dx, out.dw, destination->width) && inside(out.dy, out.dh, destination->height);
}

// The whole-image blit runs first and the edge blits overwrite it, so with a clamp flag the
// outermost destination columns or rows come only from the outermost source column or row. An
// empty source gives w - 1 = -1 or a zero extent, which resolveRegion rejects.
void resampleWithEdges(const Image* source, const ResampleRequest& request,
                       void (*blit)(const Image*, const BlitRegion&)) {
    Image* const destination = request.destination;
    if (!source || !destination)
        return;
    const int w = source->width;
    const int h = source->height;
    const int dw = destination->width;
    const int dh = destination->height;
    blit(source, {destination, 0, 0, w, h, 0, 0, dw, dh});
    if (request.clampU) {
        blit(source, {destination, 0, 0, 1, h, 0, 0, 1, dh});
        blit(source, {destination, w - 1, 0, 1, h, dw - 1, 0, 1, dh});
    }
    // The row passes run after the column passes, so corner pixels end with the values from the
    // outermost source rows.
    if (request.clampV) {
        blit(source, {destination, 0, h - 1, w, 1, 0, dh - 1, dw, 1});
        blit(source, {destination, 0, 0, w, 1, 0, 0, dw, 1});
    }
}

namespace {

struct PointBlit {
    const Image& source;
    const Image& destination;
    const Rectangles& r;

    template <class Rows>
    void run() {
        parallelRows(r.dh, r.dw, [this](int first, int end) {
            for (int i = first; i < end; ++i) {
                // Nearest-lower sampling, done in 64 bits so i × sh cannot overflow. sh = 4 and dh
                // = 3 pick rows 0, 1, 2; sh = 2 and dh = 5 pick 0, 0, 0, 1, 1.
                const int sourceRow = r.sy + int(static_cast<long long>(i) * r.sh / r.dh);
                const typename Rows::Pixel* const in = Rows::row(source, sourceRow);
                typename Rows::Pixel* const out = Rows::row(destination, r.dy + i) + r.dx;
                for (int j = 0; j < r.dw; ++j)
                    out[j] = in[r.sx + int(static_cast<long long>(j) * r.sw / r.dw)];
            }
        });
    }
};

struct BoxBlit {
    const Image& source;
    const Image& destination;
    const Rectangles& r;

    template <class Rows>
    void run() {
        using Pixel = typename Rows::Pixel;
        const bool halfWidth = r.dw * 2 == r.sw;
        const bool halfHeight = r.dh * 2 == r.sh;
        const bool sameWidth = r.dw == r.sw;
        const bool sameHeight = r.dh == r.sh;
        // Each axis must be halved exactly or kept the same; any other ratio, such as 7 to 3,
        // returns with nothing written.
        if (!(halfWidth || sameWidth) || !(halfHeight || sameHeight))
            return;
        parallelRows(r.dh, r.dw, [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                const int top = r.sy + (halfHeight ? 2 * i : i);
                const Pixel* const a = Rows::row(source, top) + r.sx;
                // Without halving in height, b is a, so a single source row feeds each output row.
                const Pixel* const b = halfHeight ? Rows::row(source, top + 1) + r.sx : a;
                Pixel* const out = Rows::row(destination, r.dy + i) + r.dx;
                if (halfWidth && halfHeight) {
                    for (int j = 0; j < r.dw; ++j)
                        out[j] = Rows::average4(a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1]);
                } else if (halfWidth) {
                    for (int j = 0; j < r.dw; ++j)
                        out[j] = Rows::average2(a[2 * j], a[2 * j + 1]);
                } else if (halfHeight) {
                    for (int j = 0; j < r.dw; ++j)
                        out[j] = Rows::average2(a[j], b[j]);
                } else {
                    // Same size in both axes: the row is copied as raw bytes.
                    std::memcpy(static_cast<void*>(out), a, sizeof(Pixel) * size_t(r.dw));
                }
            }
        });
    }
};

}  // namespace

// Writes nothing when resolveRegion rejects the region; the filter is dispatched by the source
// type, which resolveRegion has already matched to the destination's type.
void blitPoint(const Image* source, const BlitRegion& region) {
    Rectangles r;
    if (resolveRegion(source, region, r))
        dispatchEditable(source, PointBlit{*source, *region.destination, r});
}

void blitBox(const Image* source, const BlitRegion& region) {
    Rectangles r;
    if (resolveRegion(source, region, r))
        dispatchEditable(source, BoxBlit{*source, *region.destination, r});
}

// The three resample functions differ only in the region routine they pass to resampleWithEdges.
void resamplePoint(const Image* source, const ResampleRequest& request) {
    resampleWithEdges(source, request, blitPoint);
}

void resampleBox(const Image* source, const ResampleRequest& request) {
    resampleWithEdges(source, request, blitBox);
}
