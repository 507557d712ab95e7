# Walks a LUM file written from an imported OVM model and checks what the
# scenario of ovm_writer.py must have produced. Prints the failures and
# exits 1, or prints "ok".
# usage: lum_walk.py <scenario> <file.lum> [<ovm path>]
import struct
import sys

UNSET_LIMIT = 4.2535293e37


class Chunk:
    def __init__(self, tag, data):
        self.tag = tag
        self.data = data
        self.kids = []
        self.strings = {}
        self.numbers = {}

    def of(self, tag):
        return [k for k in self.kids if k.tag == tag]

    def id(self):
        ids = self.of('ID')
        return ids[0].data.rstrip(b'\0').decode() if ids else None

    def name(self):
        return self.strings.get('name')


def read_str(data, pos):
    end = data.index(b'\0', pos)
    return data[pos:end].decode(), end + 1


def parse_attr(chunk, data):
    pos = 0
    while pos < len(data):
        name, pos = read_str(data, pos)
        kind = data[pos]
        pos += 1
        if kind == 1:
            chunk.strings[name], pos = read_str(data, pos)
        elif kind == 2:
            chunk.numbers[name] = struct.unpack_from('<f', data, pos)[0]
            pos += 4


def read_chunk(raw, pos):
    tag_value, kids, size = struct.unpack_from('<Iii', raw, pos)
    pos += 12
    tag = tag_value.to_bytes(4, 'big').lstrip(b'\0').decode()
    chunk = Chunk(tag, raw[pos:pos + size])
    pos += size
    for _ in range(kids):
        kid, pos = read_chunk(raw, pos)
        if kid.tag == 'ATTR':
            parse_attr(chunk, kid.data)
        else:
            chunk.kids.append(kid)
    return chunk, pos


def load(path):
    raw = open(path, 'rb').read()
    assert raw[:4] == b'LUM\n', 'not a LUM file'
    root, end = read_chunk(raw, 16)
    assert end == len(raw), 'trailing bytes'
    return root


def floats(data):
    return list(struct.unpack('<%df' % (len(data) // 4), data))


def vectors(data):
    v = floats(data)
    return [tuple(v[k:k + 3]) for k in range(0, len(v), 3)]


def face_record(chunk):
    counts = list(chunk.data[:5])
    indices = list(struct.unpack_from('<%di' % sum(counts), chunk.data, 5))
    return counts, indices


def garb_record(chunk):
    material, pos = read_str(chunk.data, 0)
    group = struct.unpack_from('<i', chunk.data, pos)[0]
    pos += 4
    channels = {}
    while pos < len(chunk.data):
        name, pos = read_str(chunk.data, pos)
        count = struct.unpack_from('<i', chunk.data, pos)[0]
        pos += 4
        channels[name] = vectors(chunk.data[pos:pos + 12 * count])
        pos += 12 * count
    return material, group, channels


def log_record(chunk):
    data, pos, entries = chunk.data, 0, []
    while pos < len(data):
        time = struct.unpack_from('<i', data, pos)[0]
        user, pos = read_str(data, pos + 4)
        tool, pos = read_str(data, pos)
        text, pos = read_str(data, pos)
        entries.append((time, user, tool, text))
    return entries


class Checker:
    def __init__(self):
        self.failures = []

    def eq(self, got, want, what):
        if got != want:
            self.failures.append('%s: got %r, want %r' % (what, got, want))

    def near(self, got, want, what, tolerance=1e-5):
        ok = len(got) == len(want) and all(
            (g >= UNSET_LIMIT and w is None) or (w is not None and abs(g - w) <= tolerance)
            for g, w in zip(got, want))
        if not ok:
            self.failures.append('%s: got %r, want %r' % (what, got, want))


def node_named(parent, name):
    found = [n for n in parent.of('NODE') if n.name() == name]
    assert len(found) == 1, 'node %s: %d found' % (name, len(found))
    return found[0]


def materials_by_suffix(root):
    out = {}
    for mat in root.of('MAT'):
        out[mat.id().rsplit('.', 1)[1]] = mat
    return out


def face_positions(node):
    verts = vectors(node.of('VERT')[0].data)
    return [[verts[k] for k in face_record(face)[1]] for face in node.of('FACE')]


def transform(node):
    return floats(node.data)


def check_header(root, c, ovm):
    mats = root.of('MAT')
    c.eq(len(mats), 1, 'materials')
    c.eq(mats[0].strings.get('shader'), 'color', 'default shader')
    c.eq(mats[0].id().endswith('.r'), True, 'default material id')
    entries = log_record(root.of('LOG')[0])
    c.eq(entries[0][3], 'Imported ' + ovm, 'log entry')


def check_mesh(root, c, ovm):
    mats = materials_by_suffix(root)
    c.eq(sorted(mats), ['r', 't0', 't1', 't2'], 'material ids')
    c.eq(mats['t0'].strings.get('shader'), 'alphatexture', 'layer-0 material')
    c.eq(mats['t0'].strings.get('name'), 'brick', 'material name')
    c.eq(mats['t1'].strings.get('shader'), 'texture', 'layer-1 material')
    c.eq(mats['t2'].strings.get('shader'), 'add', 'blend mode 4 then 7 and -1')
    textures = {t.data.rstrip(b'\0').decode(): t for t in root.of('TEX')}
    c.eq(sorted(textures), ['textures/brick.tga', 'textures/detail.tga', 'textures/spare.tga'], 'textures')
    brick = textures['textures/brick.tga']
    c.eq((brick.strings.get('clamp_u'), brick.strings.get('clamp_v')), (None, 'true'), 'wrapping')
    box_id = mats['t0'].of('TBOX')[0].data.split(b'\0')[0].decode()
    c.eq(box_id, brick.id(), 'texture box refers to its texture')

    box = node_named(root, 'box')
    c.eq((box.strings.get('sel'), box.strings.get('two_sided')), ('hidden', 'true'), 'hidden and culling')
    c.near(transform(box), [0, 2, 0, -2, 0, 0, 0, 0, 2, 1, 2, 3], 'box transform')
    verts = vectors(box.of('VERT')[0].data)
    c.eq(len(verts), 7, 'welded vertex count')
    faces = [face_record(f) for f in box.of('FACE')]
    c.eq(sorted(len(ix) for _, ix in faces), [3, 3, 3, 4], 'face sizes')
    by_corners = {}
    for counts, ix in faces:
        by_corners[tuple(sorted(tuple(round(x, 4) for x in verts[k]) for k in ix))] = ix
    first = by_corners.get(((0, 0, 0), (0, 1, 0), (1, 0, 0)))
    second = by_corners.get(((0, 1, 0), (1, 0, 0), (1, 1, 0)))
    c.eq(first is not None and second is not None, True, 'faces over welded positions')
    if first and second:
        c.eq(sorted(set(first) & set(second)), sorted([first[1], first[2]]), 'welded faces share vertices')
    hard = []
    for edge in box.of('EDGE'):
        ends = struct.unpack('<%di' % (len(edge.data) // 4), edge.data)
        if edge.numbers.get('hardness') == 1.0:
            hard.append(tuple(sorted(tuple(round(x, 4) for x in verts[k]) for k in ends)))
    c.eq(sorted(hard), [((0, 1, 0), (1, 0, 0)), ((1, 0, 0), (1, 1, 0))], 'hard seams')

    tri = [f for f in box.of('FACE') if face_record(f)[1] == first][0]
    garbs = {garb_record(g)[1]: garb_record(g) for g in tri.of('GARB')}
    c.eq(sorted(garbs), [0, 100], 'garb groups')
    material, _, channels = garbs[0]
    c.eq(material, mats['t0'].id(), 'texturing material')
    c.near([v for t in channels['uv'] for v in t], [0, 0, None, 1, 0, None, 0, 1, None], 'uv')
    c.near([v for t in channels['alpha'] for v in t], [1, None, None, 0, None, None, 128 / 255, None, None],
           'alpha copied to the texture layer')
    material, _, channels = garbs[100]
    c.eq(material, mats['r'].id(), 'colour material')
    c.near([v for t in channels['color'] for v in t], [2, 1, 0, 0, 0, 0, 0.5, 0.5, 0.5], 'gouraud colour')

    moved = node_named(root, 'moved')
    c.near(transform(moved), [1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6], 'translate-only transform')

    entries = log_record(root.of('LOG')[0])
    c.eq(entries[:2], [(0, 'alice', 'OldTool 2.1', 'Mon Jan 1: created'),
                       (0, 'alice', 'OldTool 2.1', 'Tue Jan 2: edited')], 'log entries')
    c.eq(entries[2][3], 'Imported ' + ovm, 'import entry after the old entries')

    tools = {t.data.split(b'\0')[0].decode(): t for t in root.of('TOOL')}
    c.eq(sorted(tools), ['GrandForma', 'GrandVox', 'QLZ'], 'tools')
    c.eq((tools['QLZ'].numbers, tools['QLZ'].strings), ({'speed': -1.5}, {'mode': '1e5'}), 'qlz settings')
    c.eq(tools['GrandVox'].numbers, {'size': 12.0}, 'vox settings')
    c.eq(tools['GrandForma'].strings, {'label': 'plain text'}, 'forma settings')

    unknown = root.of('OVM')
    c.eq([(u.data, u.strings) for u in unknown], [(b'\1\2\3\4\5', {'ovmname': 'Widget'})], 'unknown record')


def check_placed(root, c, ovm):
    boxes = node_named(root, 'boxes')
    crate = node_named(boxes, 'crate')
    c.near(transform(crate), [2, 0, 0, 0, 3, 0, 0, 0, 4, 1, 2, 3], 'box transform')
    c.eq(crate.strings.get('box_object'), 'true', 'box flag')
    c.eq([f.data for f in crate.of('FILE')], [b'instance|box.lum\0'], 'box file')
    spot = node_named(node_named(root, 'points'), 'spot')
    c.near(transform(spot), [1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0], 'point has unit scale')
    c.eq([f.data for f in spot.of('FILE')], [b'instance|point.lum\0'], 'point file')
    tree = node_named(node_named(root, 'instances'), 'tree')
    files = tree.of('FILE')
    c.eq([f.data for f in files], [b'models\\tree.lum\0'], 'instance file')
    c.eq(sorted(files[0].numbers), ['color_blue', 'color_green', 'fadeout'], 'file colour attributes')
    c.near([files[0].numbers.get(k) for k in ('color_green', 'color_blue', 'fadeout')], [-1, -0.8, 0.2],
           'file colour')


def check_faceme(root, c, ovm):
    node = node_named(root, 'faceme')
    verts = vectors(node.of('VERT')[0].data)
    c.eq(len(verts), 12, 'four vertices per billboard')
    mats = [m for m in root.of('MAT') if m.strings.get('shader') == 'alphatexture']
    c.eq(len(mats), 2, 'billboards share materials by texture')
    tex_by_id = {t.id(): t.data.rstrip(b'\0').decode() for t in root.of('TEX')}
    mat_texture = {m.id(): tex_by_id[m.of('TBOX')[0].data.split(b'\0')[0].decode()] for m in mats}
    want = {
        'lamp': [(0, 1, -1), (0, 1, 1), (0, -1, 1), (0, -1, -1)],
        'lamp2': [(10, 4, -1), (10, 4, 1), (10, 0, 1), (10, 0, -1)],
        'flare': [(0.5, -0.5, 5), (0.5, 0.5, 5), (-0.5, 0.5, 5), (-0.5, -0.5, 5)],
    }
    textures = {'lamp': 'textures/glow.tga', 'lamp2': 'textures/glow.tga', 'flare': 'textures/flare.tga'}
    aligned = {'lamp': None, 'lamp2': 'true', 'flare': None}
    faces = node.of('FACE')
    c.eq(len(faces), 3, 'billboard faces')
    for face in faces:
        corners = [verts[k] for k in face_record(face)[1]]
        names = [n for n, w in want.items() if all(abs(a - b) < 1e-5 for p, q in zip(corners, w) for a, b in zip(p, q))]
        if len(names) != 1:
            c.failures.append('billboard corners %r match nothing' % corners)
            continue
        name = names[0]
        c.eq((face.strings.get('faceme'), face.strings.get('two_sided'), face.strings.get('align')),
             ('true', 'true', aligned[name]), name + ' attributes')
        garbs = [garb_record(g) for g in face.of('GARB')]
        texture = [g for g in garbs if g[1] == 0][0]
        c.eq(mat_texture.get(texture[0]), textures[name], name + ' material')
        c.near([v for t in texture[2]['uv'] for v in t], [0, 0, None, 1, 0, None, 1, 1, None, 0, 1, None],
               name + ' uv')
        colour = [g for g in garbs if g[1] == 100]
        if name != 'lamp':
            c.eq(colour, [], name + ' has no colour')
            continue
        c.near([v for t in colour[0][2]['color'] for v in t], [2, 1, 0, 2, 1, 0, 0, 0.5, 1, 0, 0.5, 1], 'lamp colour')
        c.near([t[0] for t in colour[0][2]['alpha']], [0.2, 0.2, 1, 1], 'lamp alpha')


def check_bezier(root, c, ovm):
    node = root.of('NODE')[0]
    verts = vectors(node.of('VERT')[0].data)
    faces = [(face_record(f), f) for f in node.of('FACE')]
    strip = [f for (counts, _), f in faces if counts == [3, 1, 3, 1, 0]]
    patch = [f for (counts, _), f in faces if counts == [3, 3, 3, 3, 4]]
    tri = [f for (counts, _), f in faces if counts == [1, 1, 1, 0, 0]]
    c.eq((len(strip), len(patch), len(tri)), (1, 1, 1), 'face kinds')
    if strip:
        ix = face_record(strip[0])[1]
        c.near([v for k in ix for v in verts[k]],
               [0, 0, 0, 1, 0, 1, 2, 0, 1, 3, 0, 0, 3, 3, 0, 1, 3, 1, 2, 3, 1, 0, 3, 0], 'strip vertices')
        uv = garb_record(strip[0].of('GARB')[0])[2]['uv']
        U = None
        c.near([v for t in uv for v in t], [0, 0, U, U, U, U, U, U, U, 1, 0, U, 1, 1, U, U, U, U, U, U, U, 0, 1, U],
               'strip uv')
    if patch:
        ix = face_record(patch[0])[1]
        refs = [0, ~0, ~1, 1, ~5, ~9, 2, ~11, ~10, 3, ~6, ~2, ~3, ~4, ~8, ~7]
        corners = [(3, 0, 0), (6, 0, 0), (6, 3, 0), (3, 3, 0)]
        want = [corners[r] if r >= 0 else (3 + 0.25 * ~r, 1, 2) for r in refs]
        c.near([v for k in ix for v in verts[k]], [v for p in want for v in p], 'patch vertices')
        uv = garb_record(patch[0].of('GARB')[0])[2]['uv']
        bases = [0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 1, 2, 3]
        t = [(0.1 * (k + 1), 0.2) for k in range(8)]
        curve = [t[0], t[1], t[7], None, None, t[2], t[6], None, None, t[3], t[5], t[4]]
        old = [(0, 0), (1, 0), (1, 1), (0, 1)]
        want_uv = []
        for r, b in zip(refs, bases):
            if r >= 0:
                want_uv += [old[r][0], old[r][1], None]
            elif curve[~r] is None:
                want_uv += [None, None, None]
            else:
                want_uv += [curve[~r][0] + old[b][0], curve[~r][1] + old[b][1], None]
        c.near([v for t in uv for v in t], want_uv, 'patch uv')
    c.eq(len(verts), 6 + 4 + 12, 'vertices after curving')


def check_bones(root, c, ovm):
    mats = materials_by_suffix(root)
    c.eq(mats.get('b') and mats['b'].strings.get('shader'), 'bonebind', 'bone-binding material')
    mesh = [n for n in root.of('NODE') if n.of('VERT')][0]
    face = mesh.of('FACE')[0]
    binds = [garb_record(g) for g in face.of('GARB') if garb_record(g)[1] == -100]
    c.eq(len(binds), 1, 'bone-bind garb')
    if binds:
        material, _, channels = binds[0]
        c.eq(material, mats['b'].id(), 'bone-bind material id')
        c.eq(sorted(channels), ['hip', 'knee'], 'bone channels (weights before any Bone Bind ignored)')
        c.near([t[0] for t in channels['hip']], [1, 0.25, None], 'hip weights')
        c.near([t[0] for t in channels['knee']], [None, 0.75, None], 'knee weights')
    hip = node_named(root, 'hip')
    knee = node_named(hip, 'knee')
    c.eq((hip.strings.get('isbone'), hip.numbers.get('num'), knee.numbers.get('num')), ('true', None, 1.0),
         'bones numbered from 0')


CHECKS = {
    'header': check_header,
    'mesh': check_mesh,
    'placed': check_placed,
    'faceme': check_faceme,
    'bezier': check_bezier,
    'bones': check_bones,
}


def main():
    scenario, path = sys.argv[1], sys.argv[2]
    ovm = sys.argv[3] if len(sys.argv) > 3 else ''
    checker = Checker()
    CHECKS[scenario](load(path), checker, ovm)
    for failure in checker.failures:
        print(failure)
    if checker.failures:
        sys.exit(1)
    print('ok')


if __name__ == '__main__':
    main()
