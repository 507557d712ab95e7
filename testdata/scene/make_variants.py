# Writes small LUM scenes for the load/save tests.
#   ids:   materials and textures whose ID records are empty, one material
#          found by a GARB between them
#   faces: a node with a triangle, a quad, a bezier strip and a bezier patch
import struct
import sys


def s(text):
    return text.encode() + b'\0'


def rec(name, data=b'', kids=()):
    tag = name.encode().rjust(4, b'\0')[::-1]
    return tag + struct.pack('<ii', len(kids), len(data)) + data + b''.join(kids)


def f(*values):
    return struct.pack('<%df' % len(values), *values)


def i(*values):
    return struct.pack('<%di' % len(values), *values)


def face(counts, indices, kids=()):
    assert sum(counts) == len(indices)
    return rec('FACE', bytes(counts) + i(*indices), kids)


def node(vertex_count, kids):
    verts = rec('VERT', f(*[float(c) for v in range(vertex_count) for c in (v % 4, v // 4, v % 3)]))
    return rec('NODE', f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), [verts] + list(kids))


def ids():
    mats = [rec('MAT', b'', [rec('ID', s(''))]),
            rec('MAT', b'', [rec('ID', s('5.0'))]),
            rec('MAT', b'', [rec('ID', s(''))])]
    texs = [rec('TEX', s('a.tga'), [rec('ID', s(''))])]
    garb = rec('GARB', s('5.0') + i(0))
    mesh = node(3, [face((1, 1, 1, 0, 0), (0, 1, 2), [garb])])
    return rec('ROOT', b'', [mesh] + mats + texs)


def faces():
    kids = [
        face((1, 1, 1, 0, 0), (0, 1, 2)),
        face((1, 1, 1, 1, 0), (0, 1, 5, 4)),
        face((3, 1, 3, 1, 0), (0, 1, 2, 3, 7, 6, 5, 4)),
        face((3, 3, 3, 3, 4), (0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9)),
    ]
    return rec('ROOT', b'', [node(16, kids)])


body = {'ids': ids, 'faces': faces}[sys.argv[1]]()
with open(sys.argv[2], 'wb') as out:
    out.write(b'LUM\n001\n' + i(1, 16 + len(body)) + body)
