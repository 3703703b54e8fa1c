#!/usr/bin/env python3
"""Applies an IPS or BPS patch: patch_apply.py SOURCE PATCH OUT.

Written from the formats' public descriptions, apart from the program's own
patch writer and reader, so that tests can check what the program writes with
a patcher it does not share code with. Exits 1, saying why, when the patch is
malformed or (BPS) made for another source.
"""

import sys
import zlib


def apply_ips(source, patch):
    if patch[:5] != b"PATCH":
        sys.exit("not an IPS patch")
    out = bytearray(source)
    at = 5
    while True:
        if patch[at:at + 3] == b"EOF":
            at += 3
            break
        offset = int.from_bytes(patch[at:at + 3], "big")
        size = int.from_bytes(patch[at + 3:at + 5], "big")
        at += 5
        if size == 0:
            count = int.from_bytes(patch[at:at + 2], "big")
            data = patch[at + 2:at + 3] * count
            at += 3
        else:
            data = patch[at:at + size]
            at += size
        if len(data) != (size or count):
            sys.exit("IPS patch ends inside a record")
        if offset + len(data) > len(out):
            out.extend(b"\0" * (offset + len(data) - len(out)))
        out[offset:offset + len(data)] = data
    if len(patch) - at == 3:
        del out[int.from_bytes(patch[at:at + 3], "big"):]
    elif len(patch) != at:
        sys.exit("bytes after the IPS EOF mark")
    return bytes(out)


def apply_bps(source, patch):
    if patch[:4] != b"BPS1":
        sys.exit("not a BPS patch")
    if zlib.crc32(patch[:-4]) != int.from_bytes(patch[-4:], "little"):
        sys.exit("BPS patch checksum wrong")
    pos = [4]

    def number():
        value, shift = 0, 1
        while True:
            byte = patch[pos[0]]
            pos[0] += 1
            value += (byte & 0x7F) * shift
            if byte & 0x80:
                return value
            shift <<= 7
            value += shift

    source_size, target_size, metadata = number(), number(), number()
    pos[0] += metadata
    if source_size != len(source) or zlib.crc32(source) != int.from_bytes(patch[-12:-8], "little"):
        sys.exit("BPS patch made for another source")
    target = bytearray()
    source_rel = target_rel = 0
    end = len(patch) - 12
    while pos[0] < end:
        data = number()
        kind, length = data & 3, (data >> 2) + 1
        if kind == 0:
            target += source[len(target):len(target) + length]
        elif kind == 1:
            target += patch[pos[0]:pos[0] + length]
            pos[0] += length
        else:
            offset = number()
            delta = -(offset >> 1) if offset & 1 else offset >> 1
            if kind == 2:
                source_rel += delta
                target += source[source_rel:source_rel + length]
                source_rel += length
            else:
                target_rel += delta
                for _ in range(length):
                    target.append(target[target_rel])
                    target_rel += 1
    if len(target) != target_size or zlib.crc32(target) != int.from_bytes(patch[-8:-4], "little"):
        sys.exit("BPS result wrong")
    return bytes(target)


def main():
    source = open(sys.argv[1], "rb").read()
    patch = open(sys.argv[2], "rb").read()
    out = apply_bps(source, patch) if patch[:4] == b"BPS1" else apply_ips(source, patch)
    open(sys.argv[3], "wb").write(out)


if __name__ == "__main__":
    main()
