"""Writes an .ark archive (or, for packed bodies, the unpacked body).

usage: make_ark.py OUT BODY_TYPE CORRUPTION NAME:TYPE:FILE...
BODY_TYPE 0 or 9 writes a stored archive; 1 or 2 writes only the body,
which the caller packs and prefixes with the type. CORRUPTION is one of
none, big, table, unterminated, negative, liar, long (the last
member's size runs 1000000 bytes past the body).
"""
import struct
import sys


def name_hash(name):
    value = 0
    for byte in name.encode():
        signed = byte - 256 if byte >= 128 else byte
        lower = signed + 32 if 65 <= signed <= 90 else signed
        value = (value * 31 + lower) & 0xFFFFFFFF
    return value


def main():
    out, body_type, corruption = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    members = []
    for spec in sys.argv[4:]:
        name, member_type, path = spec.split(':')
        with open(path, 'rb') as f:
            members.append((name, int(member_type), f.read()))
    count = len(members)

    names = b''
    name_offsets = []
    names_start = 16 + 32 * count
    for name, _, _ in members:
        name_offsets.append(names_start + len(names))
        names += name.encode() + b'\0'
    if corruption == 'unterminated':
        names = names[:-1]
    size = names_start + len(names)

    start = (4 if body_type in (0, 9) else 0) + 4 + size
    offsets = []
    for _, _, data in members:
        offsets.append(start)
        start += len(data)

    sizes = [len(data) for _, _, data in members]
    if corruption == 'long' and count:
        sizes[-1] += 1000000

    keys = [name_hash(m[0]) for m in members]
    if corruption == 'liar' and count:
        keys[0] = name_hash('ghost.bin')
    by_hash = sorted(range(count), key=lambda i: keys[i])
    by_name = sorted(range(count), key=lambda i: members[i][0].lower())
    hash_count = -1 if corruption == 'negative' else count
    entry_offset = size if corruption == 'table' else 16 + 16 * count
    block = struct.pack('<iiii', hash_count, 16, count, entry_offset)
    for i in by_hash:
        block += struct.pack('<iiiI', members[i][1], offsets[i], sizes[i], keys[i])
    for i in by_name:
        block += struct.pack('<iiii', members[i][1], offsets[i], sizes[i], name_offsets[i])
    block += names

    size_field = size + 1000000 if corruption == 'big' else size
    body = struct.pack('<i', size_field) + block + b''.join(data for _, _, data in members)
    with open(out, 'wb') as f:
        if body_type in (0, 9):
            f.write(struct.pack('<i', body_type))
        f.write(body)


main()
