#pragma once

class FloatImage;

// One entry of a gradient kernel; a table ends with a weight of 0. The
// table gives the x gradient; the y gradient swaps dx and dy.
struct GradientTap {
    int dx;
    int dy;
    float weight;
};

// The kernel named "2x2", "3x3", "5x5", "7x7" or "9x9" (exact), or null.
const GradientTap* findGradientKernel(const char* name);

// Turns the alpha heights of a FLOAT image into unit normals in red, green
// and blue; alpha stays. Edges wrap unless clamped in that direction.
class NormalMapKernel {
public:
    NormalMapKernel(const GradientTap* kernel, float scale, bool clampU, bool clampV);

    void apply(FloatImage& image) const;
    float gradientX(const FloatImage& image, int x, int y) const;
    float gradientY(const FloatImage& image, int x, int y) const;

    int radius() const { return m_radius; }
    float factor() const { return m_factor; }

private:
    template <bool Addressed>
    float gradient(const FloatImage& image, int x, int y, bool swapAxes) const;

    const GradientTap* m_kernel;
    bool m_clampU;
    bool m_clampV;
    float m_factor = 0.0f;
    int m_radius = 0;
};

// The alpha at (x, y) with clamped or wrapped addressing in each direction.
float fetchAddressed(const FloatImage& image, int x, int y, bool clampU, bool clampV);
