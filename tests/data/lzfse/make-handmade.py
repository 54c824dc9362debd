#!/usr/bin/env python3
"""Writes the hand-made LZFSE cases in handmade/ (run from this folder). Each NAME.lzfse that must decode has
NAME.out beside it with the expected bytes; the others must fail to decode."""
import struct
from pathlib import Path

OUT = Path("handmade")
END = b"bvx$"


def stored(data: bytes) -> bytes:
    return b"bvx-" + struct.pack("<I", len(data)) + data


def lzvn(raw_bytes: int, payload: bytes) -> bytes:
    return b"bvxn" + struct.pack("<II", raw_bytes, len(payload)) + payload


LZVN_EOS = bytes([0x06]) + bytes(7)


def v2_to_v1(stream: bytes) -> bytes:
    """Rewrites a single-block bvx2 stream as the same block with a plain bvx1 header."""
    assert stream[:4] == b"bvx2"
    raw, w0, w1, w2 = struct.unpack_from("<IQQQ", stream, 4)
    field = lambda w, off, n: (w >> off) & ((1 << n) - 1)
    header_size = field(w2, 0, 32)
    freqs, acc, nbits, pos = [], 0, 0, 32
    for _ in range(20 + 20 + 64 + 256):
        while pos < header_size and nbits + 8 <= 32:
            acc |= stream[pos] << nbits
            nbits += 8
            pos += 1
        if acc & 1 == 0:
            n, v = 2, (acc >> 1) & 1
        elif acc & 3 == 1:
            n, v = 3, 2 + ((acc >> 2) & 1)
        elif acc & 7 == 3:
            n, v = 5, 4 + ((acc >> 3) & 3)
        elif acc & 15 == 7:
            n, v = 8, 8 + ((acc >> 4) & 0xF)
        else:
            n, v = 14, 24 + ((acc >> 4) & 0x3FF)
        freqs.append(v)
        acc >>= n
        nbits -= n
    lit_payload, lmd_payload = field(w0, 20, 20), field(w1, 40, 20)
    header = struct.pack(
        "<4sIIIIIIi4Hi3H",
        b"bvx1", raw, lit_payload + lmd_payload, field(w0, 0, 20), field(w0, 40, 20), lit_payload, lmd_payload,
        field(w0, 60, 3) - 7, *[field(w1, 10 * i, 10) for i in range(4)], field(w1, 60, 3) - 7,
        field(w2, 32, 10), field(w2, 42, 10), field(w2, 52, 10),
    ) + struct.pack("<360H", *freqs) + bytes(2)
    assert len(header) == 772
    payload = stream[header_size:header_size + lit_payload + lmd_payload]
    assert stream[header_size + len(payload):] == END
    return header + payload + END


def write(name: str, stream: bytes, expected: bytes | None = None) -> None:
    (OUT / f"{name}.lzfse").write_bytes(stream)
    if expected is not None:
        (OUT / f"{name}.out").write_bytes(expected)


OUT.mkdir(exist_ok=True)
# Decodable.
write("v1-de-vault", v2_to_v1(Path("de-vault.json.lzfse").read_bytes()), Path("de-vault.json").read_bytes())
write("empty", END, b"")
write("stored-three-blocks", stored(b"{\"a\":") + stored(b"") + stored(b"\"b\"}") + END, b"{\"a\":\"b\"}")
# An LZVN match reaching back into the previous stored block (distance 6, length 3).
write("lzvn-match-into-previous-block", stored(b"abcdef") + lzvn(3, bytes([0x00, 0x06]) + LZVN_EOS) + END,
      b"abcdefabc")
# Overlapping LZVN match: 1 literal then 7 copies at distance 1 (small-distance form, L=1, M=7).
write("lzvn-overlapping-match", lzvn(8, bytes([0x60, 0x01]) + b"z" + LZVN_EOS) + END, b"z" * 8)
# Must fail.
write("bad-magic", b"bvx?" + bytes(8) + END)
write("no-end-block", stored(b"{}"))
write("stored-overrun", b"bvx-" + struct.pack("<I", 100) + b"{}" + END)
write("trailing-bytes", stored(b"{}") + END + b"\x00")
write("lzvn-distance-before-start", lzvn(3, bytes([0x00, 0x06]) + LZVN_EOS) + END)
write("lzvn-undefined-opcode", lzvn(1, bytes([0x1E]) + LZVN_EOS) + END)
write("lzvn-no-end-opcode", lzvn(2, bytes([0xE2]) + b"{}") + END)
write("lzvn-size-mismatch", lzvn(5, bytes([0xE2]) + b"{}" + LZVN_EOS) + END)
write("lzvn-previous-distance-unset", lzvn(4, bytes([0xF4]) + LZVN_EOS) + END)
