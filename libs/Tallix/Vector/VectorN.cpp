/*
 * Implements the heap vector for float and int. Storage comes from the library's array allocator,
 * reserve swaps in fresh storage without keeping contents, fill and copyFrom work over the current
 * size, and dot and addScaled loop element by element.
 */
#include "Tallix/Vector/VectorN.h"

#include "Tallix/Main/Memory.h"

namespace Tallix {

template <typename T>
cVectorN<T>::cVectorN(int n)
{
    // Size is set before the check, so a negative n stays as the size while capacity remains 0.
    count = n;
    if (n <= 0)
        return;
    data = static_cast<T*>(TALLIX_ALLOC_ARRAY(n, sizeof(T)));
    room = data ? n : 0;
    if (!data)
        count = 0;
}

template <typename T>
cVectorN<T>::~cVectorN()
{
    TALLIX_FREE(data);
}

template <typename T>
void cVectorN<T>::reserve(int n)
{
    if (room >= n)
        return;
    // The old block is freed before the new one is allocated, so contents are lost even when
    // allocation succeeds; the size is left as it was.
    TALLIX_FREE(data);
    data = static_cast<T*>(TALLIX_ALLOC_ARRAY(n, sizeof(T)));
    if (data) {
        room = n;
        return;
    }
    room = 0;
    count = 0;
}

template <typename T>
void cVectorN<T>::fill(T value)
{
    for (int i = 0; i < count; ++i)
        data[i] = value;
}

template <typename T>
void cVectorN<T>::copyFrom(const cVectorN& other)
{
    if (&other == this)
        return;
    for (int i = 0; i < count; ++i)
        data[i] = other.data[i];
}

template class cVectorN<float>;
template class cVectorN<int>;

float dot(const cVectorN<float>& a, const cVectorN<float>& b)
{
    float sum = 0.0f;
    for (int i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

void addScaled(const cVectorN<float>& y, float s, const cVectorN<float>& x, cVectorN<float>& out)
{
    for (int i = 0; i < y.size(); ++i)
        out[i] = y[i] + s * x[i];
}

} // namespace Tallix
