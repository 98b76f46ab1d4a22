"""Reads a DXF file with ezdxf, audits it and prints what the export tests check.

One line per item, fields separated by single spaces:
  AUDIT <errors> <fixes>
  HEADER <name> <value>
  LAYER <name> <colour>
  LWPOLYLINE <colour> <closed> <elevation> <n> x y x y ...
  POLYLINE <colour> <closed> <n> x y z ...
  LINE <colour> x1 y1 z1 x2 y2 z2
  SPLINE <colour> <degree> <nknots> k ... <nctrl> x y ...
  SPLINECURVE x y ... (17 points of the curve at evenly spaced parameters)
  ARC <colour> cx cy r start end
  CIRCLE <colour> cx cy r
  POINT <colour> x y z
A file that cannot be read prints ERROR and the reason, and exits with 1.
"""
import sys

import ezdxf
from ezdxf import recover


def fmt(v):
    return repr(float(v))


def main(path):
    try:
        doc, auditor = recover.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("ERROR", str(e).replace("\n", " "))
        return 1
    # recover fixes what it can while loading; a clean file needs no fix at all.
    audit = doc.audit()
    print("AUDIT", len(auditor.errors) + len(audit.errors), len(auditor.fixes) + len(audit.fixes))
    for name in ("$INSUNITS", "$USERI1", "$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX", "$ACADVER"):
        if name in doc.header:
            v = doc.header[name]
            if isinstance(v, (tuple, list)) or hasattr(v, "x"):
                v = " ".join(fmt(c) for c in tuple(v)[:2])
            print("HEADER", name, v)
    for layer in doc.layers:
        print("LAYER", layer.dxf.name, layer.dxf.color)
    for e in doc.modelspace():
        t = e.dxftype()
        c = e.dxf.get("color", 256)
        if t == "LWPOLYLINE":
            pts = list(e.get_points("xy"))
            print("LWPOLYLINE", c, int(e.closed), fmt(e.dxf.get("elevation", 0.0)), len(pts),
                  " ".join(fmt(v) for p in pts for v in p))
        elif t == "POLYLINE":
            pts = [v.dxf.location for v in e.vertices]
            print("POLYLINE", c, int(e.is_closed), len(pts), " ".join(fmt(v) for p in pts for v in p))
        elif t == "LINE":
            print("LINE", c, " ".join(fmt(v) for v in tuple(e.dxf.start) + tuple(e.dxf.end)))
        elif t == "SPLINE":
            knots = list(e.knots)
            ctrl = list(e.control_points)
            print("SPLINE", c, e.dxf.degree, len(knots), " ".join(fmt(k) for k in knots), len(ctrl),
                  " ".join(fmt(v) for p in ctrl for v in tuple(p)[:2]))
            # The curve itself, as a reader computes it from knots and control points.
            curve = e.construction_tool()
            lo, hi = knots[0], knots[-1]
            pts = [curve.point(lo + (hi - lo) * k / 16.0) for k in range(17)]
            print("SPLINECURVE", " ".join(fmt(v) for p in pts for v in tuple(p)[:2]))
        elif t == "ARC":
            print("ARC", c, fmt(e.dxf.center[0]), fmt(e.dxf.center[1]), fmt(e.dxf.radius),
                  fmt(e.dxf.start_angle), fmt(e.dxf.end_angle))
        elif t == "CIRCLE":
            print("CIRCLE", c, fmt(e.dxf.center[0]), fmt(e.dxf.center[1]), fmt(e.dxf.radius))
        elif t == "POINT":
            print("POINT", c, " ".join(fmt(v) for v in e.dxf.location))
        else:
            print("OTHER", t)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
