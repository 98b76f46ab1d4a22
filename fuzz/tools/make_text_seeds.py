#!/usr/bin/python3
"""Seeds of the text readers and the camera raw decoder, written field by field.

Writes into fuzz/corpus/<target>/. Run from anywhere; existing seeds of the same name are
replaced.
"""
import io
import os
import struct
import sys

from PIL import Image

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def encode_value(typ, value, order):
    if isinstance(value, bytes):
        return value
    values = value if isinstance(value, list) else [value]
    if typ == 3:
        return b"".join(struct.pack(order + "H", v) for v in values)
    if typ == 12:
        return b"".join(struct.pack(order + "d", v) for v in values)
    if typ == 11:
        return b"".join(struct.pack(order + "f", v) for v in values)
    if typ == 5:
        return b"".join(struct.pack(order + "II", n, d) for n, d in values)
    if typ == 10:
        return b"".join(struct.pack(order + "ii", n, d) for n, d in values)
    return b"".join(struct.pack(order + "I", v) for v in values)


def tiff_chain(ifds, payloads, order="<"):
    """Directories linked one after another; an entry value ("@", i) stands for the offset of
    payloads[i], which follow the directories."""
    def build(payload_at):
        out = bytearray((b"II" if order == "<" else b"MM") + struct.pack(order + "HI", 42, 8))
        for n, entries in enumerate(ifds):
            data_at = len(out) + 2 + 12 * len(entries) + 4
            table = struct.pack(order + "H", len(entries))
            blobs = b""
            for tag, typ, count, value in sorted(entries, key=lambda e: e[0]):
                if isinstance(value, tuple):
                    value = payload_at[value[1]]
                raw = encode_value(typ, value, order)
                if len(raw) <= 4:
                    table += struct.pack(order + "HHI", tag, typ, count) + raw.ljust(4, b"\0")
                else:
                    table += struct.pack(order + "HHII", tag, typ, count, data_at + len(blobs))
                    blobs += raw + (b"\0" if len(raw) % 2 else b"")
            table += struct.pack(order + "I", data_at + len(blobs) if n + 1 < len(ifds) else 0)
            out += table + blobs
        at = []
        for p in payloads:
            at.append(len(out))
            out += p
        return bytes(out), at

    _, at = build([0] * len(payloads))
    data, again = build(at)
    assert at == again
    return data


def tiff(entries, extra, order="<"):
    """A one-directory TIFF: entries are (tag, type, count, value-or-bytes)."""
    return tiff_chain([entries], [], order) + extra


def sensor_tiff(make, model, width=16, height=12, bits=16, order="<", dng=False, cfa=True):
    pixels = b"".join(struct.pack(order + "H", (x * 97 + y * 31) % 4000) for y in range(height) for x in range(width))
    header_guess = 8 + 2 + 12 * 16 + 4 + 200
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
        (262, 3, 1, 32803 if cfa else 1),
        (271, 2, len(make) + 1, make.encode() + b"\0"), (272, 2, len(model) + 1, model.encode() + b"\0"),
        (273, 4, 1, 0), (274, 3, 1, 1), (277, 3, 1, 1), (279, 4, 1, len(pixels)),
    ]
    if dng:
        entries += [(50706, 1, 4, bytes([1, 4, 0, 0])), (33421, 3, 2, [2, 2]), (33422, 1, 4, bytes([0, 1, 1, 2])),
                    (50717, 4, 1, 4095)]
    # Two passes: the strip offset depends on the directory size.
    first = tiff(entries, b"", order)
    entries = [e if e[0] != 273 else (273, 4, 1, len(first)) for e in entries]
    return tiff(entries, pixels, order)


def raw_seeds():
    for make, model in [("Canon", "EOS 350D"), ("NIKON CORPORATION", "NIKON D70"), ("PENTAX", "K10D"),
                        ("OLYMPUS", "E-1"), ("SONY", "DSLR-A100"), ("Panasonic", "DMC-FZ8"),
                        ("KODAK", "DCS Pro 14N"), ("Leaf", "Aptus 22"), ("SAMSUNG", "GX-1S"),
                        ("TestMaker", "TM-1")]:
        name = make.split()[0].lower()
        put("fmt_raw", f"sensor_{name}.tif", sensor_tiff(make, model))
    put("fmt_raw", "sensor_bigendian.tif", sensor_tiff("NIKON", "E5700", order=">"))
    put("fmt_raw", "sensor_12bit.tif", sensor_tiff("Canon", "EOS D30", bits=12))
    put("fmt_raw", "dng_bayer.dng", sensor_tiff("Adobe", "DNG", dng=True))
    put("fmt_raw", "dng_linear.dng", sensor_tiff("Adobe", "DNG", dng=True, cfa=False))
    # Files that announce a camera by their first bytes only.
    for name, head in [("fuji.raf", b"FUJIFILMCCD-RAW 0201FF383501"), ("riff.avi", b"RIFF\x20\0\0\0AVI LIST"),
                       ("foveon.x3f", b"FOVb\x00\x02\x00\x00"), ("cine.cin", b"CI\x2c\0\x01\0\0\0"),
                       ("canon.crw", b"II\x1a\0\0\0HEAPCCDR\x02\0\x01\0"),
                       ("phaseone.iiq", b"IIII\0\0\0\0\0\0\0\0raw\0"), ("minolta.mrw", b"\0MRM\0\0\0\x10\0PRD\0\0\0\x08"),
                       ("exif.jpg", b"\xff\xd8\xff\xe1\0\x10Exif\0\0II*\0\x08\0\0\0\0\0")]:
        put("fmt_raw", name, head + bytes(range(64)))
    for f in ("sensor_canon.tif", "dng_bayer.dng", "fuji.raf"):
        with open(os.path.join(ROOT, "fmt_raw", f), "rb") as src:
            put("raw_thumbnail", f, src.read())


def ljpeg(samples, width, height, bits=12):
    """Lossless JPEG of one component: predictor 1 and one table giving every difference
    category a five-bit code."""
    out = bytearray(b"\xff\xd8")

    def segment(tag, body):
        out.extend(struct.pack(">HH", tag, len(body) + 2) + body)

    segment(0xFFC4, bytes([0]) + bytes([0, 0, 0, 0, 17] + [0] * 11) + bytes(range(17)))
    segment(0xFFC3, struct.pack(">BHHB", bits, height, width, 1) + bytes([1, 0x11, 0]))
    segment(0xFFDA, bytes([1, 1, 0x00, 1, 0, 0]))
    acc, held, data = 0, 0, bytearray()

    def put(value, count):
        nonlocal acc, held
        acc, held = (acc << count) | value, held + count
        while held >= 8:
            held -= 8
            byte = (acc >> held) & 0xFF
            data.append(byte)
            if byte == 0xFF:
                data.append(0)

    column0 = 1 << (bits - 1)
    for r in range(height):
        for c in range(width):
            v = samples[r * width + c]
            pred = column0 if c == 0 else samples[r * width + c - 1]
            if c == 0:
                column0 = v
            d = v - pred
            s = abs(d).bit_length()
            put(s, 5)
            if s:
                put(d if d > 0 else d + (1 << s) - 1, s)
    if held:
        put((1 << (8 - held)) - 1, 8 - held)
    return bytes(out + data + b"\xff\xd9")


def small_jpeg(width=24, height=16):
    picture = Image.new("RGB", (width, height))
    picture.putdata([(x * 10 % 256, y * 15 % 256, (x + y) * 5 % 256) for y in range(height) for x in range(width)])
    out = io.BytesIO()
    picture.save(out, "JPEG", quality=70)
    return out.getvalue()


def ramp(width, height, top=4000):
    return [(x * 97 + y * 31) % top for y in range(height) for x in range(width)]


def dng_entries(width, height, compression, extra_colour=()):
    """The raw directory of a DNG with a Bayer pattern, colour matrices and white balance."""
    return [
        (254, 4, 1, 0), (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 12), (259, 3, 1, compression),
        (262, 3, 1, 32803), (271, 2, 6, b"Adobe\0"), (272, 2, 4, b"DNG\0"), (273, 4, 1, ("@", 0)),
        (277, 3, 1, 1), (279, 4, 1, 0), (33421, 3, 2, [2, 2]), (33422, 1, 4, bytes([0, 1, 1, 2])),
        (50706, 1, 4, bytes([1, 4, 0, 0])), (50714, 4, 1, 64), (50717, 4, 1, 4095),
        (50721, 10, 9, [(8000, 10000), (-2000, 10000), (-600, 10000), (-4000, 10000), (12000, 10000),
                        (1500, 10000), (-800, 10000), (2100, 10000), (6000, 10000)]),
        (50723, 10, 9, [(10000, 10000), (0, 1), (0, 1), (0, 1), (10000, 10000), (0, 1), (0, 1), (0, 1),
                        (10000, 10000)]),
        (50727, 5, 3, [(1, 1), (1, 1), (1, 1)]),
        (50728, 5, 3, [(450, 1000), (1, 1), (620, 1000)]),
    ] + list(extra_colour)


def with_count(entries, tag, value):
    return [e if e[0] != tag else (tag, e[1], e[2], value) for e in entries]


def demosaic_seeds():
    """DNGs whose colour tags reach the colour matrix and white balance the AHD path converts."""
    w, h = 32, 24
    pixels = b"".join(struct.pack("<H", v) for v in ramp(w, h))
    plain = dng_entries(w, h, 1)
    put("raw_ahd", "dng_matrix.dng", tiff_chain([with_count(plain, 279, len(pixels))], [pixels]))
    stream = ljpeg(ramp(w, h), w, h)
    coded = dng_entries(w, h, 7, [(50729, 5, 2, [(3127, 10000), (3290, 10000)])])
    put("raw_ahd", "dng_ljpeg.dng", tiff_chain([with_count(coded, 279, len(stream))], [stream]))
    # Frames below 22 rows are no raw pictures to the decoder: these are developed.
    for make, model in [("OLYMPUS", "E-1"), ("NIKON CORPORATION", "NIKON D70"), ("PENTAX", "K10D")]:
        put("raw_ahd", f"sensor_{make.split()[0].lower()}.tif", sensor_tiff(make, model, width=w, height=h))
    put("fmt_raw", "dng_ljpeg.dng", tiff_chain([with_count(coded, 279, len(stream))], [stream]))


def thumbnail_seeds():
    """Raw files that carry a thumbnail, one for each way of writing it out."""
    w, h = 32, 24
    pixels = b"".join(struct.pack("<H", v) for v in ramp(w, h))
    sensor = [(254, 4, 1, 0), (256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 16), (259, 3, 1, 1), (262, 3, 1, 32803),
              (271, 2, 6, b"Canon\0"), (272, 2, 9, b"EOS 350D\0"), (273, 4, 1, ("@", 1)), (277, 3, 1, 1),
              (279, 4, 1, len(pixels))]
    jpeg = small_jpeg()
    tw, th = 24, 16
    jpeg_ifd = [(254, 4, 1, 1), (256, 4, 1, tw), (257, 4, 1, th), (258, 3, 3, [8, 8, 8]), (259, 3, 1, 6),
                (262, 3, 1, 6), (273, 4, 1, ("@", 0)), (277, 3, 1, 3), (279, 4, 1, len(jpeg))]
    put("raw_thumbnail", "tiff_jpeg_thumb.tif", tiff_chain([jpeg_ifd, sensor], [jpeg, pixels]))
    rgb = bytes((x * 10 + y * 3 + c * 80) % 256 for y in range(th) for x in range(tw) for c in range(3))
    rgb_ifd = [(254, 4, 1, 1), (256, 4, 1, tw), (257, 4, 1, th), (258, 3, 3, [8, 8, 8]), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, ("@", 0)), (277, 3, 1, 3), (279, 4, 1, len(rgb))]
    put("raw_thumbnail", "tiff_rgb_thumb.tif", tiff_chain([rgb_ifd, sensor], [rgb, pixels]))
    layered = with_count(rgb_ifd, 259, 0)
    put("raw_thumbnail", "tiff_layered_thumb.tif", tiff_chain([layered, sensor], [rgb, pixels]))
    big = small_jpeg(272, 24)
    big_ifd = with_count(with_count(with_count(jpeg_ifd, 256, 272), 257, 24), 279, len(big))
    put("raw_thumbnail", "tiff_large_jpeg_thumb.tif", tiff_chain([big_ifd, sensor], [big, pixels]))
    dng = with_count(dng_entries(w, h, 1), 279, len(pixels))
    dng = [e if e[0] != 273 else (273, 4, 1, ("@", 1)) for e in dng]
    put("raw_thumbnail", "dng_jpeg_thumb.dng", tiff_chain([jpeg_ifd, dng], [jpeg, pixels]))
    # Rollei: a text header, a 5-6-5 thumbnail and packed 10-bit samples.
    head = b"DSC-Image\nHDR=256\nX  =32\nY  =24\nTX =16\nTY =12\nDAT=14.03.2005\nTIM=10:20:30\nEOHD\n"
    thumb = b"".join(struct.pack("<H", (x * 2000 + y * 700) & 0xFFFF) for y in range(12) for x in range(16))
    packed = bytes((i * 37) % 256 for i in range(32 * 24 * 10 // 8))
    rollei = head.ljust(256, b"\0") + thumb + packed
    put("raw_thumbnail", "rollei.rdc", rollei)
    put("fmt_raw", "rollei.rdc", rollei)
    # Sinar IA: named blocks for the metadata, a PPM-style thumbnail and 16-bit samples.
    meta = bytes(20) + b"Sinar IA-Test".ljust(64, b"\0") + struct.pack("<HHIHH", w, h, 0, tw, th)
    table_at, meta_at = 16, 64
    thumb_at = meta_at + len(meta)
    raw_at = thumb_at + len(rgb)
    table = b"".join(struct.pack("<II", at, 0) + name.ljust(8, b"\0")
                     for at, name in ((meta_at, b"META"), (thumb_at, b"THUMB"), (raw_at, b"RAW0")))
    sinar = (b"PWAD" + struct.pack("<II", 3, table_at)).ljust(table_at, b"\0") + table
    sinar = sinar.ljust(meta_at, b"\0") + meta + rgb + pixels
    put("raw_thumbnail", "sinar_ia.raw", sinar)
    put("fmt_raw", "sinar_ia.raw", sinar)
    # Leaf: a colour matrix and packets written as text (read through the file's scanf, so only
    # by path) and a JPEG preview packet.
    def packet(name, payload):
        return b"PKTS" + bytes(4) + name.ljust(40, b"\0") + struct.pack("<I", len(payload)) + payload
    mos = b"".join([packet(b"CaptProf_color_matrix", b"1.2 -0.1 -0.1 -0.2 1.3 -0.1 0 -0.3 1.3 "),
                    packet(b"CaptProf_number_of_planes", b"1 "), packet(b"CaptProf_raw_data_rotation", b"0 "),
                    packet(b"CaptProf_mosaic_pattern", b"0 1 0 0 "), packet(b"ImgProf_rotation_angle", b"90 "),
                    packet(b"NeutObj_neutrals", b"1000 2100 1900 1500 "), packet(b"JPEG_preview_data", jpeg)])
    matrix = b"MATRIX\0" + b"1.5 -0.2 -0.3 0.1 -0.1 1.4 -0.3 0.2 0 -0.4 1.4 0.1 \n"
    leaf = with_count(sensor, 271, b"Leaf\0")
    leaf = [(e[0], e[1], 5, e[3]) if e[0] == 271 else e for e in leaf]
    leaf += [(34307, 7, len(matrix), matrix), (34310, 7, len(mos), mos)]
    leaf = [e if e[0] != 273 else (273, 4, 1, ("@", 0)) for e in leaf]
    put("raw_thumbnail", "leaf_mos.tif", tiff_chain([leaf], [pixels]))
    put("fmt_raw", "leaf_mos.tif", tiff_chain([leaf], [pixels]))


def georef_seeds():
    put("worldfile", "north_up.tfw", "0.5\n0.0\n0.0\n-0.5\n1000.25\n2000.75\n")
    put("worldfile", "rotated.jgw", "0.35355\n0.35355\n0.35355\n-0.35355\n500000\n4200000\n")
    put("worldfile", "exponents_crlf.pgw", "1e-3\r\n0\r\n0\r\n-1E-3\r\n-7.5e+2\r\n+3.25\r\n")
    put("worldfile", "degenerate.tfw", "1\n1\n1\n1\n0\n0\n")
    put("controlpoints", "three_points.grp", "0 0 1000 2000\n100 0 1100 2000\n0 100 1000 1900\n")
    put("controlpoints", "hex_octal_blank.grp", "0x10 010 5.5 6.5\n\n  200 300 -1e3 2.5e2\n# note\n400 40 7 8 extra\n")
    put("controlpoints", "many.grp", "".join(f"{x} {y} {x * 0.5 + 10} {y * -0.5 + 99}\n"
                                            for x in range(0, 1000, 137) for y in range(0, 800, 211)))
    put("controlpoints", "one_point.grp", "5 5 1 1\n")
    # GeoTIFF: a 2 x 2 grey image with a tie point and pixel scale, then one with a matrix.
    pix = bytes([0, 64, 128, 255])
    base = [(256, 3, 1, 2), (257, 3, 1, 2), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
            (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 2), (279, 4, 1, 4)]
    keys = [1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32633]
    variants = {
        "tiepoint_scale.tif": [(33550, 12, 3, [0.5, 0.5, 0.0]), (33922, 12, 6, [0, 0, 0, 440720.0, 3751320.0, 0])],
        "matrix.tif": [(34264, 12, 16, [2.0, 0.5, 0, 1000.0, 0.5, -2.0, 0, 5000.0, 0, 0, 0, 0, 0, 0, 0, 1])],
        "geographic.tif": [(33550, 12, 3, [0.001, 0.001, 0.0]), (33922, 12, 6, [0, 0, 0, 10.5, 50.25, 0])],
    }
    for name, extra in variants.items():
        k = keys if name != "geographic.tif" else [1, 1, 0, 2, 1024, 0, 1, 2, 2048, 0, 1, 4326]
        entries = base + extra + [(34735, 3, len(k), k)]
        first = tiff(entries, b"")
        entries = [e if e[0] != 273 else (273, 4, 1, len(first)) for e in entries]
        put("geotiff_keys", name, tiff(entries, pix))


def app_seeds():
    put("settings", "typical.ini", "[Options]\nWindowMode=true\nForceToBlackAndWhite=false\n"
        "[ViewSettings]\nViewBgColor=12632256\nIsBezier=1\n[DXF]\nDxfLineMode=0\n"
        "[XYZ]\nFileExt=xyz\nSeparator=2\n[General]\nLastPreset=Drawing\n")
    put("settings", "escapes.ini", "[Options]\nSmoothTolerance=1.25e0\nText=\"quoted, \\\"x\\\" \\n\"\n"
        "Name=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12QStringList)\nList=a, b, c\n[%U4E2D]\nkey=\\x4e2d\n")
    put("settings", "empty.ini", "")
    preset = ("[Options]\nPresetName = Drawing\nIsPredefined = 1\nUnitsType = 0\nRasterPreprocessingMode = 1\n"
              "IsSmartTrace = 0\nIsSmooth = 1\nIsBezier = 0\nSmoothTolerance = 1.5\nBridgeContLen = 3\n"
              "DeadEndContLen = 3\nAzimutBase = 15\nMaxGapLen = 10\nMinIsoContLen = 3\nVecMode = 0\n"
              "IsWidthLimitMode = 0\nWidthLimit = 64\nIsArcRecognize = 1\nMinAngle = 1.3089969754219055\n"
              "MinArcLength = 50\nIsOrtho = 0\nIsSnapToGrid = 0\nGridStep = 1\n")
    put("preset", "drawing.vpf", preset)
    put("preset", "crlf_utf8.vpf", preset.replace("Drawing", "Plan \u00e9tage").replace("\n", "\r\n"))
    put("preset", "unnamed.vpf", "[Options]\nVecMode = 2\nGridStep = -1e308\n")


if __name__ == "__main__":
    raw_seeds()
    demosaic_seeds()
    thumbnail_seeds()
    georef_seeds()
    app_seeds()
    sys.exit(0)
