#pragma once

namespace Tallix {

// Heap-backed vector of float or int. Growing does not keep the contents, and neither indices
// nor sizes are checked against the capacity: that is the caller's limit.
template <typename T>
class cVectorN {
public:
    // n <= 0: no storage; otherwise n elements, not initialised.
    explicit cVectorN(int n = 0);
    virtual ~cVectorN();

    cVectorN(const cVectorN&) = delete;
    cVectorN& operator=(const cVectorN&) = delete;

    // Nothing when the capacity suffices; otherwise fresh storage of n elements (contents lost),
    // or capacity and size 0 when the allocation fails.
    void reserve(int n);
    void setSize(int n) { count = n; }
    int size() const { return count; }
    int capacity() const { return room; }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    void fill(T value);
    // Copies this vector's size elements from other.
    void copyFrom(const cVectorN& other);

private:
    int room = 0;
    int count = 0;
    T* data = nullptr;
};

extern template class cVectorN<float>;
extern template class cVectorN<int>;

float dot(const cVectorN<float>& a, const cVectorN<float>& b);
// out[i] = y[i] + s * x[i] for i below y's size; out may be y or x.
void addScaled(const cVectorN<float>& y, float s, const cVectorN<float>& x, cVectorN<float>& out);

} // namespace Tallix
