"""Prints the lines of a centre-line DXF file as ezdxf reads them, one line per entity:
  VERTICES <n> x y x y ...   (LWPOLYLINE, POLYLINE and LINE: their vertices in order,
                              the first repeated at the end of a closed one)
  CURVE <n> x y x y ...      (ARC, CIRCLE and SPLINE: points along the curve as ezdxf
                              evaluates it, no farther than 0.01 units from it)
A file that cannot be read prints ERROR and the reason, and exits with 1.
"""
import sys

import ezdxf
from ezdxf import recover


def line(kind, pts):
    print(kind, len(pts), " ".join(repr(float(v)) for p in pts for v in tuple(p)[:2]))


def main(path):
    try:
        doc, _ = recover.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("ERROR", str(e).replace("\n", " "))
        return 1
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LWPOLYLINE":
            pts = list(e.get_points("xy"))
            line("VERTICES", pts + pts[:1] if e.closed else pts)
        elif t == "POLYLINE":
            pts = [v.dxf.location for v in e.vertices]
            line("VERTICES", pts + pts[:1] if e.is_closed else pts)
        elif t == "LINE":
            line("VERTICES", [e.dxf.start, e.dxf.end])
        elif t in ("ARC", "CIRCLE"):
            line("CURVE", list(e.flattening(0.01)))
        elif t == "SPLINE":
            line("CURVE", list(e.construction_tool().flattening(0.01, segments=8)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
