#pragma once

#include <cmath>

namespace Tallix::detail {

// Inverts a (n x n) into b by Gauss-Jordan elimination with partial pivoting. Ties keep the
// upper row. Returns false, leaving b unspecified, as soon as a pivot fails isSingular.
template <int N, typename SingularTest>
bool gaussJordan(float (&a)[N][N], float (&b)[N][N], SingularTest isSingular)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            b[i][j] = i == j ? 1.0f : 0.0f;

    for (int k = 0; k < N; ++k) {
        int p = k;
        for (int r = k + 1; r < N; ++r)
            if (std::fabs(a[r][k]) > std::fabs(a[p][k]))
                p = r;
        if (p != k)
            for (int j = 0; j < N; ++j) {
                const float ta = a[p][j];
                a[p][j] = a[k][j];
                a[k][j] = ta;
                const float tb = b[p][j];
                b[p][j] = b[k][j];
                b[k][j] = tb;
            }
        if (isSingular(a[k][k]))
            return false;
        // Columns left of k are already zero in a, so only columns k and on change.
        const float inv = 1.0f / a[k][k];
        for (int j = k; j < N; ++j)
            a[k][j] *= inv;
        for (int j = 0; j < N; ++j)
            b[k][j] *= inv;
        for (int i = 0; i < N; ++i) {
            if (i == k)
                continue;
            const float f = a[i][k];
            for (int j = k; j < N; ++j)
                a[i][j] -= f * a[k][j];
            for (int j = 0; j < N; ++j)
                b[i][j] -= f * b[k][j];
        }
    }
    return true;
}

} // namespace Tallix::detail
