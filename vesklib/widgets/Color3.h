#pragma once

// A colour passed between the colour widgets: red, green, blue, nominally 0..1.
struct cColor3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    friend bool operator==(const cColor3&, const cColor3&) = default;
};

inline float luminance(const cColor3& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
