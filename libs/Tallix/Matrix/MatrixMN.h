#pragma once

#include "Tallix/Vector/VectorN.h"

namespace Tallix {

// Heap-backed float matrix, row by row: element (r, c) is data[r * cols + c]. Indices and
// dimensions are not checked against the capacity.
class cMatrixMN {
public:
    cMatrixMN(int rows, int cols);
    virtual ~cMatrixMN();

    cMatrixMN(const cMatrixMN&) = delete;
    cMatrixMN& operator=(const cMatrixMN&) = delete;

    // Nothing when the capacity suffices; otherwise fresh storage (contents lost), capacity 0 on
    // failure. The dimensions are not changed.
    void reserve(int rows, int cols);
    void setDims(int rows, int cols)
    {
        rowCount = rows;
        colCount = cols;
    }
    int rows() const { return rowCount; }
    int cols() const { return colCount; }
    int capacity() const { return room; }

    float& operator()(int r, int c) { return data[r * colCount + c]; }
    float operator()(int r, int c) const { return data[r * colCount + c]; }

private:
    int room = 0;
    int rowCount = 0;
    int colCount = 0;
    float* data = nullptr;
};

// out[i] = sum over the columns of A of A(i, j) * v[j], for each row i of A.
void multiply(const cMatrixMN& a, const cVectorN<float>& v, cVectorN<float>& out);

// Solves A x = b (n = A's rows) by elimination with full pivoting; A and b are overwritten.
// Returns the rank reached; columns never pivoted get 0 in x. x is not written for rank 0.
int solveFullPivot(cMatrixMN& a, cVectorN<float>& b, float rhsTolerance, float pivotTolerance, cVectorN<int>& rowPerm,
                   cVectorN<int>& colPerm, cVectorN<float>& work, cVectorN<float>& x);

// Conjugate gradients for a symmetric positive-definite A. excess is the last residual length
// minus the tolerance (<= 0 on convergence); it is written only once the loop runs.
void conjugateGradient(const cMatrixMN& a, const cVectorN<float>& b, float tolerance, int maxIterations, cVectorN<float>& r,
                       cVectorN<float>& q, cVectorN<float>& d, cVectorN<float>& x, float& excess, int& iterations);

} // namespace Tallix
