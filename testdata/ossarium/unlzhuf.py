"""Decodes an LZHUF packed stream (32-bit size, then the bit stream).

usage: unlzhuf.py PACKED OUT [ITEMS]
Writes the unpacked bytes to OUT and, with ITEMS, one line per item: the
item's length (1 for a literal).
"""
import struct
import sys

N, F, THRESHOLD = 4096, 60, 2
N_CHAR = 256 - THRESHOLD + F
T = N_CHAR * 2 - 1
R = T - 1
MAX_FREQ = 0x8000

LENGTHS = [3] * 1 + [4] * 3 + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16


def position_tables():
    d_code, d_len = [0] * 256, [0] * 256
    code, previous = 0, 3
    for index, length in enumerate(LENGTHS):
        code <<= length - previous
        previous = length
        first = code << (8 - length)
        for b in range(1 << (8 - length)):
            d_code[first + b] = index
            d_len[first + b] = length
        code += 1
    return d_code, d_len


class Tree:
    def __init__(self):
        self.freq = [0] * (T + 1)
        self.prnt = [0] * (T + N_CHAR)
        self.son = [0] * T
        for i in range(N_CHAR):
            self.freq[i] = 1
            self.son[i] = i + T
            self.prnt[i + T] = i
        i, j = 0, N_CHAR
        while j <= R:
            self.freq[j] = self.freq[i] + self.freq[i + 1]
            self.son[j] = i
            self.prnt[i] = self.prnt[i + 1] = j
            i += 2
            j += 1
        self.freq[T] = 0xFFFF
        self.prnt[R] = 0

    def reconst(self):
        freq, son, prnt = self.freq, self.son, self.prnt
        j = 0
        for i in range(T):
            if son[i] >= T:
                freq[j] = (freq[i] + 1) // 2
                son[j] = son[i]
                j += 1
        i, j = 0, N_CHAR
        while j < T:
            f = freq[i] + freq[i + 1]
            freq[j] = f
            k = j - 1
            while f < freq[k]:
                k -= 1
            k += 1
            freq[k + 1:j + 1] = freq[k:j]
            freq[k] = f
            son[k + 1:j + 1] = son[k:j]
            son[k] = i
            i += 2
            j += 1
        for i in range(T):
            k = son[i]
            prnt[k] = i
            if k < T:
                prnt[k + 1] = i

    def update(self, c):
        freq, son, prnt = self.freq, self.son, self.prnt
        if freq[R] == MAX_FREQ:
            self.reconst()
        c = prnt[c + T]
        while True:
            freq[c] += 1
            k = freq[c]
            l = c + 1
            if k > freq[l]:
                l += 1
                while k > freq[l]:
                    l += 1
                l -= 1
                freq[c] = freq[l]
                freq[l] = k
                i = son[c]
                prnt[i] = l
                if i < T:
                    prnt[i + 1] = l
                j = son[l]
                son[l] = i
                prnt[j] = c
                if j < T:
                    prnt[j + 1] = c
                son[c] = j
                c = l
            c = prnt[c]
            if c == 0:
                break


def main():
    data = open(sys.argv[1], 'rb').read()
    size = struct.unpack('<I', data[:4])[0]
    bits = ''.join(format(b, '08b') for b in data[4:])
    at = 0

    def take(n):
        nonlocal at
        value = int(bits[at:at + n], 2) if n else 0
        at += n
        return value

    d_code, d_len = position_tables()
    tree = Tree()
    window = bytearray(N)
    r = N - F
    out = bytearray()
    items = []
    while len(out) < size:
        c = tree.son[R]
        while c < T:
            c = tree.son[c + take(1)]
        c -= T
        tree.update(c)
        if c < 256:
            out.append(c)
            window[r] = c
            r = (r + 1) & (N - 1)
            items.append(1)
            continue
        first = take(8)
        extra = d_len[first] - 2
        low = ((first << extra) | take(extra)) & 0x3F
        position = d_code[first] << 6 | low
        start = (r - position - 1) & (N - 1)
        length = c - 255 + THRESHOLD
        items.append(length)
        for k in range(length):
            b = window[(start + k) & (N - 1)]
            out.append(b)
            window[r] = b
            r = (r + 1) & (N - 1)
    open(sys.argv[2], 'wb').write(out[:size])
    if len(sys.argv) > 3:
        open(sys.argv[3], 'w').write(''.join('%d\n' % n for n in items))


main()
