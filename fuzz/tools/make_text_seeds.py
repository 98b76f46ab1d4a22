#!/usr/bin/python3
"""Seeds of the text readers and the camera raw decoder, written field by field.

Writes into fuzz/corpus/<target>/. Run from anywhere; existing seeds of the same name are
replaced.
"""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def tiff(entries, extra, order="<"):
    """A one-directory TIFF: entries are (tag, type, count, value-or-bytes)."""
    size = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 11: 4, 12: 8, 16: 8}
    head = (b"II" if order == "<" else b"MM") + struct.pack(order + "HI", 42, 8)
    ifd_len = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_len
    blobs = b""
    ifd = struct.pack(order + "H", len(entries))
    for tag, typ, count, value in sorted(entries, key=lambda e: e[0]):
        if isinstance(value, bytes):
            raw = value
        elif typ == 3:
            raw = b"".join(struct.pack(order + "H", v) for v in (value if isinstance(value, list) else [value]))
        elif typ == 12:
            raw = b"".join(struct.pack(order + "d", v) for v in value)
        elif typ == 5:
            raw = b"".join(struct.pack(order + "II", n, d) for n, d in value)
        else:
            raw = b"".join(struct.pack(order + "I", v) for v in (value if isinstance(value, list) else [value]))
        if len(raw) <= 4:
            ifd += struct.pack(order + "HHI", tag, typ, count) + raw.ljust(4, b"\0")
        else:
            off = data_at + len(blobs)
            ifd += struct.pack(order + "HHII", tag, typ, count, off)
            blobs += raw + (b"\0" if len(raw) % 2 else b"")
    ifd += struct.pack(order + "I", 0)
    return head + ifd + blobs + extra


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
    georef_seeds()
    app_seeds()
    sys.exit(0)
