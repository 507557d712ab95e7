/*
 * Holds the gradient kernels as tap tables that end with a weight of 0, and applies them to alpha
 * heights. findGradientKernel maps a name to a table. The NormalMapKernel constructor derives the
 * radius and a normalising factor from that table. apply then computes x and y gradients for each
 * pixel, reading interior pixels directly and edge pixels through address, which clamps or wraps.
 */
#include "malvor/witness/image/normal/NormalMapKernel.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The {0, 0, 0} entry ends the table, as it does in every table here.
constexpr GradientTap kernel2x2[] = {{-1, 0, -0.5f}, {1, 0, 0.5f}, {0, 0, 0.0f}};

constexpr GradientTap kernel3x3[] = {{-1, -1, -0.16666667f}, {1, -1, 0.16666667f}, {-1, 0, -0.16666667f},
                                     {1, 0, 0.16666667f},    {-1, 1, -0.16666667f}, {1, 1, 0.16666667f},
                                     {0, 0, 0.0f}};

// Weight magnitudes of the 5x5 kernel by |dx| (1, 2) and |dy| (0, 1, 2).
constexpr float magnitude5x5(int adx, int ady) {
    constexpr float table[2][3] = {{0.5f, 0.357f, 0.055555556f}, {0.125f, 0.055555556f, 0.0625f}};
    return table[adx - 1][ady];
}

// Rows dy from -radius, columns dx from -radius without 0, and the end mark.
template <int Radius, class Weight>
constexpr std::array<GradientTap, 2 * Radius * (2 * Radius + 1) + 1> buildKernel(Weight weight) {
    std::array<GradientTap, 2 * Radius * (2 * Radius + 1) + 1> taps{};
    size_t index = 0;
    for (int dy = -Radius; dy <= Radius; ++dy)
        for (int dx = -Radius; dx <= Radius; ++dx)
            if (dx != 0)
                taps[index++] = {dx, dy, weight(dx, dy)};
    taps[index] = {0, 0, 0.0f};
    return taps;
}

constexpr int absolute(int value) { return value < 0 ? -value : value; }

constexpr auto kernel5x5 = buildKernel<2>([](int dx, int dy) {
    const float m = magnitude5x5(absolute(dx), absolute(dy));
    return dx < 0 ? -m : m;
});
constexpr auto kernel7x7 = buildKernel<3>([](int dx, int dy) {
    return float(dx < 0 ? -1 : 1) * float(7 - absolute(dx) - absolute(dy));
});
constexpr auto kernel9x9 = buildKernel<4>([](int dx, int dy) {
    return float(dx < 0 ? -1 : 1) * float(9 - absolute(dx) - absolute(dy));
});

// Clamping pins the value to the edge. Otherwise the value is reduced modulo size as an unsigned
// number, so size maps to 0 and size + 2 maps to 2.
int address(int value, int size, bool clamp) {
    if (clamp)
        return std::clamp(value, 0, size - 1);
    return int(static_cast<std::uint32_t>(value) % static_cast<std::uint32_t>(size));
}

// Has no bounds check; callers pass coordinates that are already in range.
float alphaAt(const FloatImage& image, int x, int y) {
    return FloatRows::row(image, y)[x].w;
}

}  // namespace

const GradientTap* findGradientKernel(const char* name) {
    struct Named {
        const char* name;
        const GradientTap* kernel;
    };
    static const Named kernels[] = {{"2x2", kernel2x2},
                                    {"3x3", kernel3x3},
                                    {"5x5", kernel5x5.data()},
                                    {"7x7", kernel7x7.data()},
                                    {"9x9", kernel9x9.data()}};
    for (const Named& entry : kernels)
        if (std::strcmp(entry.name, name) == 0)
            return entry.kernel;
    return nullptr;
}

float fetchAddressed(const FloatImage& image, int x, int y, bool clampU, bool clampV) {
    return alphaAt(image, address(x, image.width, clampU), address(y, image.height, clampV));
}

// Radius is the largest |dx| or |dy| in the table, and factor is scale divided by the sum of
// |weight|. For 2x2 the total is 1 and the radius 1, so factor equals scale. A table with a total
// of 0 gets factor 0.
NormalMapKernel::NormalMapKernel(const GradientTap* kernel, float scale, bool clampU, bool clampV)
    : m_kernel(kernel), m_clampU(clampU), m_clampV(clampV) {
    float total = 0.0f;
    for (const GradientTap* tap = kernel; tap->weight != 0.0f; ++tap) {
        m_radius = std::max({m_radius, std::abs(tap->dx), std::abs(tap->dy)});
        total += std::fabs(tap->weight);
    }
    m_factor = total > 0.0f ? scale / total : 0.0f;
}

template <bool Addressed>
float NormalMapKernel::gradient(const FloatImage& image, int x, int y, bool swapAxes) const {
    float sum = 0.0f;
    for (const GradientTap* tap = m_kernel; tap->weight != 0.0f; ++tap) {
        // Swapping lets the same table give the y gradient: tap (1, 0) then reads (x, y + 1).
        const int sx = x + (swapAxes ? tap->dy : tap->dx);
        const int sy = y + (swapAxes ? tap->dx : tap->dy);
        const float alpha = Addressed ? fetchAddressed(image, sx, sy, m_clampU, m_clampV) : alphaAt(image, sx, sy);
        sum += tap->weight * alpha;
    }
    return m_factor * sum;
}

float NormalMapKernel::gradientX(const FloatImage& image, int x, int y) const {
    return gradient<true>(image, x, y, false);
}

float NormalMapKernel::gradientY(const FloatImage& image, int x, int y) const {
    return gradient<true>(image, x, y, true);
}

// Only alpha is read and only red, green and blue written, so rows may run
// in any order and in parallel.
void NormalMapKernel::apply(FloatImage& image) const {
    const int w = image.width;
    const int h = image.height;
    // Pixels at least radius away from each edge read their taps directly. The rest go through
    // address, so taps beyond the edge clamp or wrap.
    const auto interior = [&](int x, int y) {
        return x >= m_radius && x < w - m_radius && y >= m_radius && y < h - m_radius;
    };
    long long taps = 0;
    for (const GradientTap* tap = m_kernel; tap->weight != 0.0f; ++tap)
        ++taps;
    parallelRows(h, static_cast<long long>(w) * 2 * taps, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            Tallix::cVector4* const row = FloatRows::row(image, y);
            for (int x = 0; x < w; ++x) {
                const bool inside = interior(x, y);
                const float gx = inside ? gradient<false>(image, x, y, false) : gradient<true>(image, x, y, false);
                const float gy = inside ? gradient<false>(image, x, y, true) : gradient<true>(image, x, y, true);
                // For example, gx 0.75 and gy 0 give length 1.25 and the normal (-0.6, 0, 0.8).
                Tallix::cVector3 normal(-gx, -gy, 1.0f);
                const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + 1.0f);
                row[x].x = normal.x / length;
                row[x].y = normal.y / length;
                row[x].z = normal.z / length;
            }
        }
    });
}
