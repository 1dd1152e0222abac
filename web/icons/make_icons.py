#!/usr/bin/python3
"""Draws the page's app icons (web/site/icon-192.png and icon-512.png): a
blue tile with a small sprite on it, drawn on a 16 by 16 grid and enlarged
with sharp edges.  Run again only when the drawing changes; the PNGs are
committed."""

import os
import struct
import zlib

# The sprite: '#' light, '+' dark, '.' the tile.
SPRITE = [
    '................',
    '................',
    '......####......',
    '.....######.....',
    '.....#+##+#.....',
    '.....######.....',
    '......####......',
    '....########....',
    '...##########...',
    '...#.######.#...',
    '...#.######.#...',
    '.....##..##.....',
    '.....##..##.....',
    '....###..###....',
    '................',
    '................',
]
TILE = (0x2C, 0x63, 0xC9, 0xFF)
COLOURS = {'.': TILE, '#': (0xF3, 0xD9, 0x8B, 0xFF), '+': (0x1B, 0x1D, 0x21, 0xFF)}
CLEAR = (0, 0, 0, 0)


def pixel(x, y, size):
    """The icon's colour at (x, y): the sprite on a tile with rounded corners."""
    radius = size // 8
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
        return CLEAR
    cell = size // 16
    return COLOURS[SPRITE[min(y // cell, 15)][min(x // cell, 15)]]


def png(size):
    rows = b''.join(b'\0' + bytes(c for x in range(size) for c in pixel(x, y, size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def main():
    site = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'site')
    for size in (192, 512):
        with open(os.path.join(site, f'icon-{size}.png'), 'wb') as file:
            file.write(png(size))


if __name__ == '__main__':
    main()
