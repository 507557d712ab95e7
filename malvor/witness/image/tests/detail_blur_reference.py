"""Independent model of the detail-texture blur, for the C++ tests.

usage: detail_blur_reference.py DIR WIDTH HEIGHT NUM RBLUR GBLUR BBLUR ABLUR

DIR holds source.f32 (the source, float32 RGBA rows, its size in size.txt)
and face1.f32 ... faceNUM.f32 written by the command. Prints the largest
difference between the command's faces and this model to DIR/result.txt.
"""
import sys

import numpy as np


def tent_weights(amounts):
    """Row t (0 = centre) holds each channel's weight at distance t."""
    amounts = np.maximum(np.array(amounts, dtype=np.float64), 0.0)
    reach = int(amounts.max())
    distance = np.arange(reach + 1, dtype=np.float64)[:, None]
    weights = np.clip((amounts[None, :] + 1.0 - distance) / (amounts[None, :] + 1.0), 0.0, None)
    weights[0, :] = 1.0
    total = weights[0] + 2.0 * weights[1:].sum(axis=0)
    return weights / total


def bilinear_wrapped(image, x, y):
    height, width, _ = image.shape
    x0 = np.floor(x)
    y0 = np.floor(y)
    tx = (x - x0)[..., None]
    ty = (y - y0)[..., None]
    c0 = x0.astype(np.int64) % width
    c1 = (c0 + 1) % width
    r0 = y0.astype(np.int64) % height
    r1 = (r0 + 1) % height
    top = image[r0, c0] * (1 - tx) + image[r0, c1] * tx
    bottom = image[r1, c0] * (1 - tx) + image[r1, c1] * tx
    return top * (1 - ty) + bottom * ty


def blurred_rotation(source, width, height, angle, weights):
    sh, sw, _ = source.shape
    c, s = np.cos(angle), np.sin(angle)
    xs = (np.arange(width) - width // 2) * (np.sqrt(2.0) * sw / width)
    ys = (np.arange(height) - height // 2) * (np.sqrt(2.0) * sh / height)
    rx, ry = np.meshgrid(xs, ys)
    px = c * rx - s * ry + sw // 2
    py = s * rx + c * ry + sh // 2
    result = weights[0] * bilinear_wrapped(source, px, py)
    for distance in range(1, weights.shape[0]):
        behind = bilinear_wrapped(source, px - distance * c, py - distance * s)
        ahead = bilinear_wrapped(source, px + distance * c, py + distance * s)
        result += weights[distance] * (behind + ahead)
    return result


def main():
    folder = sys.argv[1]
    width, height, num = (int(v) for v in sys.argv[2:5])
    amounts = [int(v) for v in sys.argv[5:9]]
    sw, sh = (int(v) for v in open(folder + "/size.txt").read().split())
    source = np.fromfile(folder + "/source.f32", dtype=np.float32).reshape(sh, sw, 4).astype(np.float64)
    weights = tent_weights(amounts)
    worst = 0.0
    for k in range(1, num + 1):
        angle = np.float32(k - 1) * np.float32(-np.pi) / np.float32(num)
        expected = blurred_rotation(source, width, height, float(angle), weights)
        face = np.fromfile("%s/face%d.f32" % (folder, k), dtype=np.float32).reshape(height, width, 4)
        worst = max(worst, float(np.abs(face - expected).max()))
    with open(folder + "/result.txt", "w") as out:
        out.write("%.9g\n" % worst)


if __name__ == "__main__":
    main()
