# Writes fixture.lum, a small scene with one record of most chunk types.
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

attr_root = rec('ATTR', s('name') + b'\1' + s('grid') + s('scale') + b'\2' + f(2.0))
tex = rec('TEX', s('textures/a.tga'), [rec('ID', s('100.0'))])
mat = rec('MAT', b'', [rec('ATTR', s('shader') + b'\1' + s('detail')),
                      rec('TBOX', s('100.0') + f(0.0, 0.0, 0.5, 0.25)),
                      rec('ID', s('100.1'))])
node = rec('NODE', f(1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5, 2, -3), [
    rec('VERT', f(0, 0, 0, 1, 0, 0, 0, 1, 0)),
    rec('FACE', bytes([1, 1, 1, 0, 0]) + i(0, 1, 2), [
        rec('GARB', s('100.1') + i(0) + s('uv') + i(3) + f(0, 0, 0, 1, 0, 0) + b'\xff\xff\x7f\x7f' * 3)]),
    rec('EDGE', i(0, 1)),
    rec('ANIM', f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)),
])
tool = rec('TOOL', s('editor') + s('zoom') + s('3'))
log = rec('LOG', i(86400) + s('someone') + s('sometool') + s('Saved fixture.lum'))
unknown = rec('ABCD', b'\1\2\3\4\5')
root = rec('ROOT', b'', [attr_root, unknown, node, mat, tex, tool, log, rec('ID', s('100.2'))])
body = root
header = b'LUM\n001\n' + i(4, 16 + len(body))
open(sys.argv[1] if len(sys.argv) > 1 else 'fixture.lum', 'wb').write(header + body)
