/*
 * Allocates cMatrixMN storage through the TALLIX allocation macros and multiplies a matrix by a
 * vector; capacity counts floats and is tracked apart from the dimensions.
 */
#include "Tallix/Matrix/MatrixMN.h"

#include "Tallix/Main/Memory.h"

#include <climits>

namespace Tallix {

namespace {

// rows * cols, or 0 when it is not positive or does not fit an int.
int elementCount(int rows, int cols)
{
    // The 64-bit product catches overflow: 65536 x 65536 exceeds INT_MAX and yields 0, as do
    // negative or zero sizes.
    const long long n = static_cast<long long>(rows) * cols;
    return n > 0 && n <= INT_MAX ? static_cast<int>(n) : 0;
}

} // namespace

cMatrixMN::cMatrixMN(int rows, int cols)
{
    const int n = elementCount(rows, cols);
    if (n > 0) {
        data = static_cast<float*>(TALLIX_ALLOC_ARRAY(n, sizeof(float)));
        room = data ? n : 0;
    }
    // The dimensions are stored even when no storage was obtained.
    rowCount = rows;
    colCount = cols;
}

cMatrixMN::~cMatrixMN() { TALLIX_FREE(data); }

void cMatrixMN::reserve(int rows, int cols)
{
    const int n = elementCount(rows, cols);
    if (room >= n)
        return;
    TALLIX_FREE(data);
    data = static_cast<float*>(TALLIX_ALLOC_ARRAY(n, sizeof(float)));
    room = data ? n : 0;
}

void multiply(const cMatrixMN& a, const cVectorN<float>& v, cVectorN<float>& out)
{
    for (int i = 0; i < a.rows(); ++i) {
        float sum = 0.0f;
        for (int j = 0; j < a.cols(); ++j)
            sum += a(i, j) * v[j];
        out[i] = sum;
    }
}

} // namespace Tallix
