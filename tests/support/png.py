"""Reads a PNG in pure Python (zlib and struct only), so the tests can look
at the pixels of an uploaded sheet without trusting the code that wrote it.

Handles 8-bit greyscale, RGB, RGBA, grey+alpha and palette images, not
interlaced, with the five scanline filters. Pixels come back as straight
(not premultiplied) RGBA tuples."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PngError(ValueError):
    pass


class Png:
    def __init__(self, width, height, bit_depth, colour_type, interlace, rows):
        self.width = width
        self.height = height
        self.bit_depth = bit_depth
        self.colour_type = colour_type
        self.interlace = interlace
        self._rows = rows  # one bytes object of RGBA per row

    @property
    def size(self):
        return (self.width, self.height)

    def pixel(self, x, y):
        row = self._rows[y]
        return tuple(row[4 * x:4 * x + 4])

    def row(self, y):
        """All pixels of row y as RGBA tuples."""
        row = self._rows[y]
        return [tuple(row[i:i + 4]) for i in range(0, len(row), 4)]

    def alpha_row(self, y):
        return self._rows[y][3::4]


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG signature")
    position = len(SIGNATURE)
    while position < len(data):
        if position + 8 > len(data):
            raise PngError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc, = struct.unpack(">I", data[position + 8 + length:position + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise PngError(f"bad CRC in {kind!r}")
        yield kind, body
        position += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(kind, line, previous, bpp):
    if kind == 0:
        return line
    out = bytearray(line)
    n = len(out)
    if kind == 1:
        for i in range(bpp, n):
            out[i] = (out[i] + out[i - bpp]) & 0xFF
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + previous[i]) & 0xFF
    elif kind == 3:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            up_left = previous[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + _paeth(left, previous[i], up_left)) & 0xFF
    else:
        raise PngError(f"unknown filter type {kind}")
    return bytes(out)


def read(data):
    header = None
    palette = None
    transparency = None
    compressed = bytearray()
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, colour, _compression, _filter, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise PngError(f"unsupported: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = CHANNELS[colour]
    stride = width * bpp
    raw = zlib.decompress(bytes(compressed))
    if len(raw) != height * (stride + 1):
        raise PngError(f"{len(raw)} bytes of image data for {width}x{height}")

    rows = []
    previous = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, bpp)
        previous = line
        if colour == 6:
            rows.append(line)
            continue
        rgba = bytearray()
        for x in range(width):
            sample = line[x * bpp:(x + 1) * bpp]
            if colour == 0:
                rgba += bytes((sample[0],) * 3) + b"\xff"
            elif colour == 4:
                rgba += bytes((sample[0],) * 3) + bytes((sample[1],))
            elif colour == 2:
                rgba += sample + b"\xff"
            else:
                index = sample[0]
                alpha = transparency[index] if transparency and index < len(transparency) else 255
                rgba += bytes(palette[index]) + bytes((alpha,))
        rows.append(bytes(rgba))
    return Png(width, height, depth, colour, interlace, rows)
