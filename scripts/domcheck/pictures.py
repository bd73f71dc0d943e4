"""Small real pictures of known sizes, written without any image library."""

import struct
import zlib


def png(width, height, colour=(0x80, 0x40, 0x20)):
    row = b"\0" + bytes(colour) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def gif(width, height):
    """A two-colour GIF whose LZW stream clears its table before every pixel, so every code is
    three bits wide and no compressor is needed."""
    codes = []
    for i in range(width * height):
        codes += [4, (i // 3) % 2]
    codes.append(5)
    bits = value = 0
    data = bytearray()
    for code in codes:
        value |= code << bits
        bits += 3
        while bits >= 8:
            data.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        data.append(value)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255])
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) +
            b"\x20\x60\xa0\xf0\xd0\x10" +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\0;")
