"""Prints every closed outline of a DXF file as ezdxf reads it, one line per entity:
  OUTLINE <n> x y x y ...
Polylines give their vertices; a SPLINE is flattened by ezdxf's own evaluation of its
knots and control points, finely enough (0.01 units) to tell which pixel centres it
encloses. A file that cannot be read prints ERROR and the reason, and exits with 1.
"""
import sys

import ezdxf
from ezdxf import recover


def outline(e):
    t = e.dxftype()
    if t == "LWPOLYLINE":
        return list(e.get_points("xy"))
    if t == "POLYLINE":
        return [v.dxf.location for v in e.vertices]
    if t == "SPLINE":
        return list(e.construction_tool().flattening(0.01, segments=8))
    return None


def main(path):
    try:
        doc, _ = recover.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("ERROR", str(e).replace("\n", " "))
        return 1
    for e in doc.modelspace():
        pts = outline(e)
        if pts is None:
            continue
        print("OUTLINE", len(pts), " ".join(repr(float(v)) for p in pts for v in tuple(p)[:2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
