# Writes small OVM model files for the importer's tests.
# usage: ovm_writer.py <scenario> <output.ovm>
import struct
import sys

MAGIC = b'OrvaneModel\0' + b'\0\0\0\0'


def pstr(text):
    raw = text.encode() + b'\0'
    return raw + b'\0' * (3 - len(text) % 4)


def rec(name, data=b'', kids=(), kid_count=None):
    kids = list(kids)
    count = len(kids) if kid_count is None else kid_count
    return pstr(name) + struct.pack('<ii', count, len(data)) + data + b''.join(kids)


def f(*values):
    return struct.pack('<%df' % len(values), *values)


def i(*values):
    return struct.pack('<%di' % len(values), *values)


def face(*indices, kids=()):
    return rec('Face', i(len(indices), *indices), kids)


def texturing(material, *uv):
    return rec('Texturing', i(material) + f(*uv))


def gouraud(*rgba):
    return rec('Gourauding', bytes(rgba))


def header_only():
    return b''


def mesh():
    verts = [(0, 0, 0), (1, 0, 0), (0, 1, 0),          # 0 1 2: first triangle
             (1, 0, 0), (5e-7, 1 + 5e-7, 5e-7),        # 3 4: copies of 1 and 2 (within 1e-6)
             (1, 1, 0),                                 # 5
             (1, 1 + 2e-6, 0),                          # 6: 2e-6 off vertex 5, stays apart
             (2, 1, 0), (2, 2, 0)]                      # 7 8
    vertex_list = rec('Vertex List', f(*[c for v in verts for c in v]))
    material0 = rec('Material', kids=[
        rec('Name', pstr('brick')),
        rec('Texture', pstr('textures/brick.tga'), [rec('Wrapping', bytes([1, 0])), rec('Blend Mode', i(0))])])
    material1 = rec('Material', kids=[rec('Texture', pstr('textures/detail.tga'))])
    material2 = rec('Material', kids=[
        rec('Texture', pstr('textures/spare.tga'), [rec('Blend Mode', i(4)), rec('Blend Mode', i(7)),
                                                   rec('Blend Mode', i(-1))])])
    faces = [
        face(0, 1, 2, kids=[texturing(0, 0, 0, 1, 0, 0, 1), gouraud(255, 128, 0, 255, 0, 0, 0, 0, 64, 64, 64, 128)]),
        face(3, 5, 4, kids=[texturing(0, 1, 0, 1, 1, 0, 1), texturing(1, 0, 0, 0.5, 0, 0, 0.5)]),
        face(1, 6, 5, 2, 0),          # five indices: a triangle of the first three
        face(5, 7, 8, 6),             # a quad
        face(0, 1),                   # too short: skipped
        face(0, 1, 99),               # outside the vertex list: skipped
    ]
    box = rec('Mesh', kids=[
        rec('Name', pstr('box')),
        rec('Hidden', bytes([1, 0])),
        rec('Culling', bytes([1, 0, 0, 0])),
        vertex_list] + faces + [
        rec('Translate', f(1, 2, 3)),
        rec('Rotate', f(0, 0, 0.70710678, 0.70710678)),
        rec('Scale', f(2, 2, 2))])
    moved = rec('Mesh', kids=[rec('Name', pstr('moved')), rec('Translate', f(4, 5, 6))])
    log = rec('Log', pstr('Saved by: OldTool 2.1, run by alice\n'
                          'Mon Jan 1: created\n'
                          'Tue Jan 2: edited\n'
                          'no colon here\n'
                          'Wed Jan 3: never read'))
    conf = [rec('qlzCONF', pstr('speed') + pstr('-1.5')),
            rec('qlzCONF', pstr('mode') + pstr('1e5')),
            rec('voxCONF', pstr('size') + pstr('12')),
            rec('frmCONF', pstr('label') + pstr('plain text'))]
    unknown = rec('Widget', b'\1\2\3\4\5')
    return b''.join([material0, material1, material2, box, moved, log] + conf + [unknown])


def placed():
    axes = f(0, 0, 1) + f(0, 1, 0)  # a = z, b = y
    box = rec('Box', pstr('crate') + f(1, 2, 3) + f(2, 3, 4) + axes)
    point = rec('Point', pstr('spot') + f(-1, 0, 0) + f(5, 5, 5) + axes)
    instance = rec('MeshInstance', pstr('tree') + f(0, 0, 9) + f(1, 1, 1) + axes + pstr('models\\tree.lum'),
                   [gouraud(255, 0, 51, 204)])
    return box + point + instance


def faceme_record(name, centre, size1, size2, direction, texture, align, kids=()):
    data = pstr(name) + f(*centre) + f(size1, size2) + f(0, 0, 0, 0) + f(*direction) + pstr(texture) + i(align)
    return rec('Faceme', data, kids)


def faceme():
    return b''.join([
        faceme_record('lamp', (0, 0, 0), 2, 4, (0, 1, 0), 'textures/glow.tga', 0,
                      [gouraud(0, 64, 128, 255, 255, 128, 0, 51)]),
        faceme_record('lamp2', (10, 0, 0), 2, 4, (0, 1, 0), 'textures/glow.tga', 1),
        faceme_record('flare', (0, 0, 5), 1, 1, (1, 0, 0), 'textures/flare.tga', 0),
    ])


def bezier():
    verts = [(0, 0, 0), (3, 0, 0), (3, 3, 0), (0, 3, 0), (6, 0, 0), (6, 3, 0)]
    strip_points = f(1, 0, 1, 2, 0, 1, 2, 3, 1, 1, 3, 1)
    patch_points = f(*[c for k in range(12) for c in (3 + k * 0.25, 1, 2)])
    curve = f(*[v for k in range(8) for v in (0.1 * (k + 1), 0.2)])
    mesh = rec('Mesh', kids=[
        rec('Vertex List', f(*[c for v in verts for c in v])),
        face(0, 1, 2, 3, kids=[texturing(-1, 0, 0, 1, 0, 1, 1, 0, 1), rec('Bezier', strip_points)]),
        face(1, 4, 5, 2, kids=[texturing(-1, 0, 0, 1, 0, 1, 1, 0, 1), rec('Bezier', patch_points),
                               rec('Texture Curve', curve[:32]), rec('Texture Curve', curve[32:])]),
        face(0, 1, 2, kids=[rec('Texture Curve', curve[:56])]),
    ])
    return mesh


def bones():
    verts = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    mesh = rec('Mesh', kids=[
        rec('Vertex List', f(*[c for v in verts for c in v])),
        rec('Weighting', pstr('ignored') + f(0.5)),
        rec('WeightsList', kids=[
            rec('Bone Bind', kids=[rec('Weighting', pstr('hip') + f(1.0))]),
            rec('Bone Bind', kids=[rec('Weighting', pstr('hip') + f(0.25)), rec('Weighting', pstr('knee') + f(0.75))]),
            rec('Bone Bind'),
        ]),
        face(0, 1, 2),
    ])
    skeleton = rec('Skeleton', kids=[rec('Bone', pstr('hip'), [rec('Bone', pstr('knee'))])])
    return mesh + skeleton


def node_in_face():
    # A face outside its vertex list is dropped with the mesh it carries.
    inner = rec('Mesh', kids=[rec('Name', pstr('inner'))])
    return rec('Mesh', kids=[rec('Name', pstr('outer')), rec('Vertex List', f(0, 0, 0, 1, 0, 0, 0, 1, 0)),
                             face(0, 1, 99, kids=[inner]), face(0, 1, 2)])


def garb_in_material():
    # Layers kept by an unknown record inside the material they name.
    return rec('Material', kids=[rec('Holder', kids=[texturing(0, 0, 0), rec('Face', i(3, 0, 1, 2),
                                                                              [texturing(0, 1, 1)])])])


def truncated():
    return rec('Mesh', kids=[rec('Name', pstr('cut'))])[:-3]


def oversized():
    return pstr('Name') + i(0, 1000) + pstr('x')


def overread():
    return rec('Mesh', kids=[rec('Name', b'abcd')])


def huge_face():
    return rec('Mesh', kids=[rec('Face', i(0x40000000, 1, 2, 3))])


def deep(levels):
    data = b''
    for _ in range(levels):
        data = rec('Nest', b'', [data] if data else [])
    return data


def bad_magic():
    return b''


SCENARIOS = {
    'header': header_only,
    'mesh': mesh,
    'placed': placed,
    'faceme': faceme,
    'bezier': bezier,
    'bones': bones,
    'node_in_face': node_in_face,
    'garb_in_material': garb_in_material,
    'truncated': truncated,
    'oversized': oversized,
    'overread': overread,
    'hugeface': huge_face,
    'deep_ok': lambda: deep(100),
    'deep_bad': lambda: deep(2100),
    'badmagic': bad_magic,
}


def main():
    scenario, path = sys.argv[1], sys.argv[2]
    body = SCENARIOS[scenario]()
    head = b'OrvaneModeL\0\0\0\0\0' if scenario == 'badmagic' else MAGIC
    with open(path, 'wb') as out:
        out.write(head + body)


if __name__ == '__main__':
    main()
