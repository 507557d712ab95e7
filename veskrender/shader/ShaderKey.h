// The ordered list of shader names a drawable uses; it selects a combination.
#pragma once

#include <cstdint>

class StreamFormat;

struct ShaderKey {
    static constexpr int capacity = 16;

    ShaderKey() = default;
    explicit ShaderKey(int32_t id, StreamFormat* format = nullptr) : count(1), streamFormat(format)
    {
        shaderIds[0] = id;
    }
    ShaderKey(const ShaderKey& other) { *this = other; }
    ShaderKey& operator=(const ShaderKey& other)
    {
        count = other.count;
        streamFormat = other.streamFormat;
        for (int i = 0; i < count; ++i) {
            shaderIds[i] = other.shaderIds[i];
        }
        return *this;
    }

    // Does nothing once the key holds its sixteen ids.
    void add(int32_t id)
    {
        if (count < capacity) {
            shaderIds[count++] = id;
        }
    }

    int32_t shaderIds[capacity] = {};
    int count = 0;
    // A layout to use instead of the one the fragments give; null = derived.
    StreamFormat* streamFormat = nullptr;
};

// Cache order: stream format address, then count, then the ids.
bool operator<(const ShaderKey& a, const ShaderKey& b);
