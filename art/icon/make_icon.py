#!/usr/bin/env python3
"""The default icon: a cream cat in the loaf pose, facing right.

Drawn from a few signed-distance shapes and supersampled, so every size is rendered from the same
drawing (no upscaling). Writes:
  desktop/host/src/bundle/default_icon_rgba.inc   the 32 x 32 RGBA bytes compiled into the host
  desktop/host/icons/32x32.png 128x128.png 128x128@2x.png icon.ico icon.icns
Needs only Python 3; icon.ico is made with /usr/bin/convert when it is there.
Run from anywhere: python3 art/icon/make_icon.py
"""
import math
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
HOST = os.path.join(ROOT, 'desktop', 'host')

# Colours (RGB) and the outline width, in 32-pixel units.
CREAM = (252, 239, 226)
CREAM_SHADE = (241, 221, 201)
OUTLINE = (108, 74, 54)
EAR_PINK = (244, 178, 180)
NOSE_PINK = (236, 128, 146)
AMBER = (236, 164, 38)
PUPIL = (46, 30, 22)
SHADOW = (70, 48, 36)
SHADOW_ALPHA = 0.3
LINE_W = 1.0


def ellipse(px, py, cx, cy, rx, ry):
    """Approximate signed distance to an ellipse (negative inside)."""
    dx, dy = (px - cx) / rx, (py - cy) / ry
    return (math.hypot(dx, dy) - 1.0) * min(rx, ry)


def superellipse(px, py, cx, cy, a, b, n):
    dx, dy = abs(px - cx) / a, abs(py - cy) / b
    return ((dx ** n + dy ** n) ** (1.0 / n) - 1.0) * min(a, b)


def segment(px, py, ax, ay, bx, by, r):
    """Distance to a capsule from a to b with radius r."""
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy) - r


def triangle(px, py, a, b, c, r=0.0):
    """Signed distance to a triangle, rounded by r."""
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        wx, wy = px - p[0], py - p[1]
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = math.hypot(wx - ex * t, wy - ey * t)
        cross = ex * wy - ey * wx
        return d, cross
    d1, c1 = edge(a, b)
    d2, c2 = edge(b, c)
    d3, c3 = edge(c, a)
    d = min(d1, d2, d3)
    inside = (c1 >= 0 and c2 >= 0 and c3 >= 0) or (c1 <= 0 and c2 <= 0 and c3 <= 0)
    return (-d if inside else d) - r


# The drawing, in 32-pixel units (x right, y down).
def body(x, y):
    return max(superellipse(x, y, 12.6, 18.3, 11.5, 7.8, 2.7), y - 25.6)


def head(x, y):
    return min(ellipse(x, y, 22.2, 13.7, 6.7, 6.1), ellipse(x, y, 26.2, 16.1, 2.6, 2.3))


FAR_EAR = ((16.6, 11.0), (18.0, 6.75), (21.6, 8.9))
NEAR_EAR = ((22.8, 8.7), (26.5, 6.75), (28.1, 11.3))
NEAR_EAR_INNER = ((24.1, 9.3), (26.3, 8.1), (27.2, 10.7))


def ears(x, y):
    return min(triangle(x, y, *FAR_EAR, r=0.55), triangle(x, y, *NEAR_EAR, r=0.55))


def tail(x, y):
    return min(segment(x, y, 3.2, 23.9, 11.5, 24.1, 1.55), segment(x, y, 11.5, 24.1, 15.6, 23.3, 1.55))


def silhouette(x, y):
    return min(body(x, y), head(x, y), ears(x, y))


def colour_at(x, y):
    """RGB and coverage (0..1) of one sample point."""
    s = silhouette(x, y)
    if s > 0:
        # A soft shadow on the ground, so the loaf sits on something.
        d = ellipse(x, y, 14.6, 25.4, 13.8, 1.9)
        if d < 0:
            return SHADOW, SHADOW_ALPHA * min(1.0, -d / 1.2)
        return None
    return paint(x, y), 1.0


def paint(x, y):
    s = silhouette(x, y)
    if s > -LINE_W:
        return OUTLINE
    # Face.
    eye = ellipse(x, y, 24.8, 13.1, 1.3, 1.6)
    if eye < 0:
        if ellipse(x, y, 25.15, 13.1, 0.5, 1.15) < 0:
            return PUPIL
        return AMBER if eye < -0.35 else PUPIL
    if ellipse(x, y, 28.2, 15.1, 1.0, 0.75) < 0:
        return NOSE_PINK
    if segment(x, y, 28.0, 16.0, 27.2, 17.3, 0.28) < 0:
        return OUTLINE
    if triangle(x, y, *NEAR_EAR_INNER, r=0.2) < 0:
        return EAR_PINK
    # The line where the head meets the back, drawn only over the body.
    h = head(x, y)
    if -LINE_W * 0.8 < h < 0 and body(x, y) < 0 and x < 21.0 and y < 17.5:
        return OUTLINE
    # Tail along the bottom, with its own outline.
    t = tail(x, y)
    if t < 0:
        return OUTLINE if t > -LINE_W * 0.8 else CREAM_SHADE
    return CREAM


def render(size, samples):
    """RGBA bytes of the icon at size x size, each pixel averaged over samples^2 points."""
    scale = 32.0 / size
    out = bytearray(size * size * 4)
    n = samples * samples
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    c = colour_at(x, y)
                    if c is not None:
                        (cr, cg, cb), ca = c
                        r += cr * ca; g += cg * ca; b += cb * ca; a += ca
            i = (py * size + px) * 4
            if a:
                # Colour is the coverage-weighted average: not premultiplied.
                out[i:i + 4] = bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
    return bytes(out)


def png(size, rgba):
    rows = b''.join(b'\x00' + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def icns(pngs):
    """An icon family of PNG entries: (type code, png bytes)."""
    body = b''.join(code + struct.pack('>I', len(data) + 8) + data for code, data in pngs)
    return b'icns' + struct.pack('>I', len(body) + 8) + body


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    print('wrote', os.path.relpath(path, ROOT))


def main():
    small = render(32, 8)
    lines = [', '.join(str(v) for v in small[i:i + 16]) + ',' for i in range(0, len(small), 16)]
    write(os.path.join(HOST, 'src', 'bundle', 'default_icon_rgba.inc'),
          ('// 32 x 32 RGBA, rows from the top. Written by art/icon/make_icon.py; do not edit.\n'
           + '\n'.join(lines) + '\n').encode())

    icons = os.path.join(HOST, 'icons')
    p32, p64 = png(32, small), png(64, render(64, 4))
    p128, p256 = png(128, render(128, 3)), png(256, render(256, 2))
    write(os.path.join(icons, '32x32.png'), p32)
    write(os.path.join(icons, '128x128.png'), p128)
    write(os.path.join(icons, '128x128@2x.png'), p256)
    # ic11: 32 px (16@2x), ic12: 64 px (32@2x), ic07: 128 px, ic13: 256 px (128@2x).
    write(os.path.join(icons, 'icon.icns'),
          icns([(b'ic11', p32), (b'ic12', p64), (b'ic07', p128), (b'ic13', p256)]))

    convert = '/usr/bin/convert'
    if os.path.exists(convert):
        # Each size of the .ico drawn at that size, not scaled down from the largest.
        tmp = os.path.join(icons, '.ico-parts')
        os.makedirs(tmp, exist_ok=True)
        parts = []
        for size, data in ((16, png(16, render(16, 8))), (32, p32), (48, png(48, render(48, 6))),
                           (64, p64), (128, p128), (256, p256)):
            parts.append(os.path.join(tmp, '%d.png' % size))
            with open(parts[-1], 'wb') as f:
                f.write(data)
        try:
            subprocess.run([convert, *parts, os.path.join(icons, 'icon.ico')], check=True)
        finally:
            for part in parts:
                os.remove(part)
            os.rmdir(tmp)
        print('wrote', os.path.relpath(os.path.join(icons, 'icon.ico'), ROOT))
    else:
        print('no /usr/bin/convert: icon.ico not written', file=sys.stderr)
        return 1

    alpha = small[3::4]
    cols = [i % 32 for i, v in enumerate(alpha) if v]
    rows = [i // 32 for i, v in enumerate(alpha) if v]
    print('transparent', alpha.count(0), 'opaque', alpha.count(255),
          'columns', min(cols), max(cols), 'rows', min(rows), max(rows))
    return 0


if __name__ == '__main__':
    sys.exit(main())
