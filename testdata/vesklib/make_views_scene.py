# Writes views_scene.lum: one node with two faces that wear layer 0 of group 3
# with two materials of different shaders ("detail" and "flat"); the "detail"
# material has one texture box, whose image file is missing. Documents clear
# selection marks when they load, so tests select after loading.
import struct, sys

def s(text):
    return text.encode() + b'\0'

def tag(name):
    return struct.pack('>I', int.from_bytes(name.encode().rjust(4, b'\0'), 'big'))[::-1]

def rec(name, data=b'', kids=()):
    return tag(name) + struct.pack('<ii', len(kids), len(data)) + data + b''.join(kids)

def f(*values):
    return struct.pack('<%df' % len(values), *values)

def i(*values):
    return struct.pack('<%di' % len(values), *values)

def attrs(**strings):
    return rec('ATTR', b''.join(s(k) + b'\1' + s(v) for k, v in strings.items()))

def face(indices, material):
    return rec('FACE', bytes([1, 1, 1, 0, 0]) + i(*indices),
               [rec('GARB', s(material) + i(3))])

tex = rec('TEX', s('textures/missing.tga'), [rec('ID', s('100.0'))])
detail = rec('MAT', b'', [attrs(shader='detail'),
                         rec('TBOX', s('100.0') + f(0.0, 0.0, 1.0, 1.0)),
                         rec('ID', s('100.1'))])
flat = rec('MAT', b'', [attrs(shader='flat'), rec('ID', s('100.2'))])
node = rec('NODE', f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), [
    rec('VERT', f(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0)),
    face((0, 1, 2), '100.1'),
    face((1, 3, 2), '100.2'),
])
root = rec('ROOT', b'', [node, detail, flat, tex, rec('ID', s('100.3'))])
header = b'LUM\n001\n' + i(4, 16 + len(root))
open(sys.argv[1] if len(sys.argv) > 1 else 'views_scene.lum', 'wb').write(header + root)
