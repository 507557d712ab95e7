#!/usr/bin/python3
"""Writes the numpy reference values read by the Tallix tests. Run once from this folder."""
import numpy as np

rng = np.random.default_rng(20261214)


def well_conditioned(n):
    while True:
        a = rng.uniform(-4.0, 4.0, (n, n))
        if np.linalg.cond(a) < 20.0:
            return a.astype(np.float32).astype(np.float64)


def line(values):
    return " ".join("%.9g" % v for v in values) + "\n"


with open("inverse.txt", "w") as f:
    f.write("# n, then A row by row, then numpy.linalg.inv(A) row by row\n")
    for n in (3, 4):
        for _ in range(12):
            a = well_conditioned(n)
            f.write("%d\n" % n)
            f.write(line(a.ravel()))
            f.write(line(np.linalg.inv(a).ravel()))

with open("solve.txt", "w") as f:
    f.write("# n, then A row by row, then b, then numpy.linalg.solve(A, b)\n")
    for n in (2, 3, 4, 5, 6, 8):
        for _ in range(3):
            a = well_conditioned(n)
            b = rng.uniform(-5.0, 5.0, n).astype(np.float32).astype(np.float64)
            f.write("%d\n" % n)
            f.write(line(a.ravel()))
            f.write(line(b))
            f.write(line(np.linalg.solve(a, b)))

with open("roots.txt", "w") as f:
    f.write("# degree, then coefficients constant term first, then the real roots of numpy.roots, sorted\n")
    cases = []
    for degree in (2, 3, 4, 5):
        for _ in range(4):
            # well separated real roots, plus a complex pair now and then
            real = np.sort(rng.choice(np.arange(-6, 7), size=degree, replace=False) + rng.uniform(-0.3, 0.3, degree))
            coeffs = np.poly(real) * rng.uniform(0.5, 3.0)
            cases.append(coeffs)
        if degree >= 3:
            pair = np.poly([complex(1.5, 2.0), complex(1.5, -2.0)]).real
            rest = np.poly(rng.uniform(-4.0, 4.0, degree - 2))
            cases.append(np.polymul(pair, rest))
    cases.append(np.array([1.0, 0.0, 1.0]))
    cases.append(np.array([1.0, 0.0, 0.0, -1.0]))
    for coeffs in cases:
        coeffs = coeffs.astype(np.float32).astype(np.float64)
        roots = np.roots(coeffs)
        real = np.sort(roots[np.abs(roots.imag) < 1e-7].real)
        f.write("%d\n" % (len(coeffs) - 1))
        f.write(line(coeffs[::-1]))
        f.write(line(real))
