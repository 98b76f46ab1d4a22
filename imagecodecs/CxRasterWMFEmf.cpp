// Enhanced metafile records played on the shared playback state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterWMFPlayer.h"
#include "platform/GdiRegion.h"

namespace {

// Caps how many created objects the handle table holds. A handle already present can still be
// replaced when the table is full.
constexpr size_t kMaxObjects = 4096;

// Record names indexed by record type, used in the unplayed-record report.
const char* const kEmfNames[] = {
    "", "EMR_HEADER", "EMR_POLYBEZIER", "EMR_POLYGON", "EMR_POLYLINE", "EMR_POLYBEZIERTO", "EMR_POLYLINETO",
    "EMR_POLYPOLYLINE", "EMR_POLYPOLYGON", "EMR_SETWINDOWEXTEX", "EMR_SETWINDOWORGEX", "EMR_SETVIEWPORTEXTEX",
    "EMR_SETVIEWPORTORGEX", "EMR_SETBRUSHORGEX", "EMR_EOF", "EMR_SETPIXELV", "EMR_SETMAPPERFLAGS", "EMR_SETMAPMODE",
    "EMR_SETBKMODE", "EMR_SETPOLYFILLMODE", "EMR_SETROP2", "EMR_SETSTRETCHBLTMODE", "EMR_SETTEXTALIGN",
    "EMR_SETCOLORADJUSTMENT", "EMR_SETTEXTCOLOR", "EMR_SETBKCOLOR", "EMR_OFFSETCLIPRGN", "EMR_MOVETOEX",
    "EMR_SETMETARGN", "EMR_EXCLUDECLIPRECT", "EMR_INTERSECTCLIPRECT", "EMR_SCALEVIEWPORTEXTEX",
    "EMR_SCALEWINDOWEXTEX", "EMR_SAVEDC", "EMR_RESTOREDC", "EMR_SETWORLDTRANSFORM", "EMR_MODIFYWORLDTRANSFORM",
    "EMR_SELECTOBJECT", "EMR_CREATEPEN", "EMR_CREATEBRUSHINDIRECT", "EMR_DELETEOBJECT", "EMR_ANGLEARC",
    "EMR_ELLIPSE", "EMR_RECTANGLE", "EMR_ROUNDRECT", "EMR_ARC", "EMR_CHORD", "EMR_PIE", "EMR_SELECTPALETTE",
    "EMR_CREATEPALETTE", "EMR_SETPALETTEENTRIES", "EMR_RESIZEPALETTE", "EMR_REALIZEPALETTE", "EMR_EXTFLOODFILL",
    "EMR_LINETO", "EMR_ARCTO", "EMR_POLYDRAW", "EMR_SETARCDIRECTION", "EMR_SETMITERLIMIT", "EMR_BEGINPATH",
    "EMR_ENDPATH", "EMR_CLOSEFIGURE", "EMR_FILLPATH", "EMR_STROKEANDFILLPATH", "EMR_STROKEPATH", "EMR_FLATTENPATH",
    "EMR_WIDENPATH", "EMR_SELECTCLIPPATH", "EMR_ABORTPATH", "EMR_69", "EMR_GDICOMMENT", "EMR_FILLRGN",
    "EMR_FRAMERGN", "EMR_INVERTRGN", "EMR_PAINTRGN", "EMR_EXTSELECTCLIPRGN", "EMR_BITBLT", "EMR_STRETCHBLT",
    "EMR_MASKBLT", "EMR_PLGBLT", "EMR_SETDIBITSTODEVICE", "EMR_STRETCHDIBITS", "EMR_EXTCREATEFONTINDIRECTW",
    "EMR_EXTTEXTOUTA", "EMR_EXTTEXTOUTW", "EMR_POLYBEZIER16", "EMR_POLYGON16", "EMR_POLYLINE16",
    "EMR_POLYBEZIERTO16", "EMR_POLYLINETO16", "EMR_POLYPOLYLINE16", "EMR_POLYPOLYGON16", "EMR_POLYDRAW16",
    "EMR_CREATEMONOBRUSH", "EMR_CREATEDIBPATTERNBRUSHPT", "EMR_EXTCREATEPEN", "EMR_POLYTEXTOUTA",
    "EMR_POLYTEXTOUTW", "EMR_SETICMMODE", "EMR_CREATECOLORSPACE", "EMR_SETCOLORSPACE", "EMR_DELETECOLORSPACE",
    "EMR_GLSRECORD", "EMR_GLSBOUNDEDRECORD", "EMR_PIXELFORMAT", "EMR_DRAWESCAPE", "EMR_EXTESCAPE", "EMR_107",
    "EMR_SMALLTEXTOUT", "EMR_FORCEUFIMAPPING", "EMR_NAMEDESCAPE", "EMR_COLORCORRECTPALETTE", "EMR_SETICMPROFILEA",
    "EMR_SETICMPROFILEW", "EMR_ALPHABLEND", "EMR_SETLAYOUT", "EMR_TRANSPARENTBLT", "EMR_117", "EMR_GRADIENTFILL",
    "EMR_SETLINKEDUFIS", "EMR_SETTEXTJUSTIFICATION", "EMR_COLORMATCHTOTARGETW", "EMR_CREATECOLORSPACEW"};

// Types past the end of the name table get a generated name with the number, such as "EMR record
// 130".
std::string EmfName(DWORD type) {
  if (type < sizeof(kEmfNames) / sizeof(kEmfNames[0])) return kEmfNames[type];
  char text[32];
  std::snprintf(text, sizeof(text), "EMR record %u", static_cast<unsigned>(type));
  return text;
}

// Records that change nothing this reader keeps or draws, passed over without a count.
bool Harmless(DWORD type) {
  // These types return without any call to the player and are not counted as unplayed.
  switch (type) {
    case 1: case 13: case 16: case 20: case 21: case 23: case 28: case 51: case 52: case 58: case 65:
    case 98: case 99: case 100: case 101: case 104: case 105: case 106: case 109: case 110: case 111: case 112:
    case 113: case 115: case 119: case 120: case 121: case 122:
      return true;
    default:
      return false;
  }
}

// One record's parameters (after type and size), read with bounds checks; a missing field
// reads as 0, and the record is refused when a field it needs is missing.
struct Rec {
  const BYTE* record;  // the record from its type field
  size_t size;         // whole record
  // The test is written as offset <= size and then bytes <= size - offset, so a huge offset or
  // length cannot wrap the sum.
  bool Has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
  LONG I32(size_t o) const { return Has(o, 4) ? static_cast<LONG>(codecguard::Le32(record + o)) : 0; }
  DWORD U32(size_t o) const { return Has(o, 4) ? codecguard::Le32(record + o) : 0; }
  short I16(size_t o) const { return Has(o, 2) ? static_cast<short>(codecguard::Le16(record + o)) : 0; }
  WORD U16(size_t o) const { return Has(o, 2) ? codecguard::Le16(record + o) : 0; }
  // A NaN or infinite float reads as 0, so bad transform or angle fields cannot spread non-finite
  // values into drawing.
  double F32(size_t o) const {
    const DWORD bits = U32(o);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return std::isfinite(f) ? f : 0.0;
  }
  // The 16-bit record forms store each point as two shorts (4 bytes), and the others as two 32-bit
  // values (8 bytes).
  GdiPointD Point(size_t o, bool small) const {
    return small ? GdiPointD{static_cast<double>(I16(o)), static_cast<double>(I16(o + 2))}
                 : GdiPointD{static_cast<double>(I32(o)), static_cast<double>(I32(o + 4))};
  }
};

// An empty result means the count did not fit in the record. Callers compare the size with the
// count they asked for, so a truncated record draws nothing.
std::vector<GdiPointD> Points(const Rec& r, size_t at, size_t count, bool small) {
  std::vector<GdiPointD> pts;
  const size_t each = small ? 4 : 8;
  if (!r.Has(at, 0) || count > (r.size - at) / each) return pts;
  pts.reserve(count);
  for (size_t i = 0; i < count; ++i) pts.push_back(r.Point(at + i * each, small));
  return pts;
}

// EMR_POLYPOLYGON and friends: bounds, number of figures, total points, counts, points.
std::vector<std::vector<GdiPointD>> Figures(const Rec& r, bool small) {
  std::vector<std::vector<GdiPointD>> out;
  const size_t figures = r.U32(24), total = r.U32(28);
  // The figure count must fit in the bytes after the 32-byte fixed part, so 4 * figures cannot run
  // past the record.
  if (figures > (r.size - std::min<size_t>(r.size, 32)) / 4) return out;
  // Points follow the per-figure counts. For example, 2 figures put the counts at 32 and 36 and
  // the points at 40.
  const size_t pointsAt = 32 + 4 * figures;
  const std::vector<GdiPointD> all = Points(r, pointsAt, total, small);
  if (all.size() != total) return out;
  size_t next = 0;
  for (size_t i = 0; i < figures; ++i) {
    const size_t n = r.U32(32 + 4 * i);
    // Counts that add up to more than the total points make the whole record draw nothing. Counts
    // that add up to less leave the trailing points unused.
    if (n > total - next) return {};
    out.emplace_back(all.begin() + static_cast<long>(next), all.begin() + static_cast<long>(next + n));
    next += n;
  }
  return out;
}

// Region data: a 32-byte header (size, type, count, bytes, bounds) and the rectangles.
std::vector<std::vector<double>> RegionRects(const Rec& r, size_t at, size_t bytes) {
  std::vector<std::vector<double>> rects;
  if (!r.Has(at, bytes) || bytes < 32) return rects;
  // The rectangle count sits at offset 8 of the region header. It must fit in the bytes after the
  // 32-byte header, at 16 bytes per rectangle.
  const size_t count = r.U32(at + 8);
  if (count > (bytes - 32) / 16) return rects;
  for (size_t i = 0; i < count; ++i) {
    const size_t o = at + 32 + 16 * i;
    rects.push_back({static_cast<double>(r.I32(o)), static_cast<double>(r.I32(o + 4)), static_cast<double>(r.I32(o + 8)),
                     static_cast<double>(r.I32(o + 12))});
  }
  return rects;
}

// The high bit marks a stock object and is cleared before the switch. An index not listed returns
// a default MfObject.
MfObject StockObject(DWORD index) {
  MfObject o;
  switch (index & 0x7FFFFFFF) {
    case 0: o.kind = MfObject::Brush; o.color = RGB(255, 255, 255); break;
    case 1: o.kind = MfObject::Brush; o.color = RGB(192, 192, 192); break;
    case 2: o.kind = MfObject::Brush; o.color = RGB(128, 128, 128); break;
    case 3: o.kind = MfObject::Brush; o.color = RGB(64, 64, 64); break;
    case 4: case 18: o.kind = MfObject::Brush; o.color = RGB(0, 0, 0); break;
    case 5: o.kind = MfObject::Brush; o.visible = false; break;
    case 6: o.kind = MfObject::Pen; o.color = RGB(255, 255, 255); break;
    case 7: case 19: o.kind = MfObject::Pen; o.color = RGB(0, 0, 0); break;
    case 8: o.kind = MfObject::Pen; o.visible = false; break;
    case 10: case 11: case 16: o.kind = MfObject::Font; o.face = "Courier"; break;
    case 12: case 13: case 14: case 17: o.kind = MfObject::Font; break;
    default: break;
  }
  return o;
}

// A picture named by offset and size fields inside the record.
bool RecordDib(const Rec& r, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits, DWORD usage,
               const std::vector<COLORREF>& palette, GdiBitmap& out, bool& bottomUp) {
  // A zero-sized header is refused here, so callers that allow a missing picture test the size
  // before calling.
  if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits) || cbBmi == 0) return false;
  return ReadMetafileDib(r.record + offBmi, cbBmi, r.record + offBits, cbBits, usage, palette, out, bottomUp);
}

// Combines a high surrogate followed by a low one into one code point. An unpaired surrogate is
// kept as its own value, so the result can be shorter than units.
std::u32string Utf16(const Rec& r, size_t at, size_t units) {
  std::u32string s;
  if (!r.Has(at, 0) || units > (r.size - at) / 2) return s;
  for (size_t i = 0; i < units; ++i) {
    char32_t c = r.U16(at + 2 * i);
    // A high surrogate in the last unit has no partner and is kept as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const char32_t low = r.U16(at + 2 * i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    s.push_back(c);
  }
  return s;
}

// Turns each record into calls on the shared player and keeps the file's table of created objects:
// pens, brushes, fonts and palettes, keyed by handle. Select and delete records look objects up in
// that table; stock handles are built on demand instead.
class EmfPlayback {
 public:
  explicit EmfPlayback(MetafilePlayer& p) : player(p) {}
  // False at the end-of-file record.
  bool Play(DWORD type, const Rec& r);

 private:
  void Create(DWORD handle, const MfObject& o) {
    // A new handle is stored only while there is room, but an existing handle is always
    // overwritten.
    if (objects.size() < kMaxObjects || objects.count(handle)) objects[handle] = o;
  }
  const MfObject* Find(DWORD handle) const {
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
  }
  void Blt(DWORD type, const Rec& r);
  void Dib(DWORD type, const Rec& r);
  void Masked(DWORD type, const Rec& r);
  void Text(DWORD type, const Rec& r);
  void Font(const Rec& r);
  void Gradient(const Rec& r);
  void SmallText(const Rec& r);

  MetafilePlayer& player;
  std::map<DWORD, MfObject> objects;
};

bool EmfPlayback::Play(DWORD type, const Rec& r) {
  // L(i) reads the i-th signed 32-bit field after the type and size fields.
  const auto L = [&](size_t i) { return static_cast<double>(r.I32(8 + 4 * i)); };
  switch (type) {
    // End of file: returning false makes PlayEmfRecords stop reading.
    case 14: return false;
    case 9: player.SetWindowExt(L(0), L(1)); break;
    case 10: player.SetWindowOrg(L(0), L(1)); break;
    case 11: player.SetViewportExt(L(0), L(1)); break;
    case 12: player.SetViewportOrg(L(0), L(1)); break;
    case 17: player.SetMapMode(r.I32(8)); break;
    case 18: player.SetBkMode(r.I32(8)); break;
    case 19: player.SetFillMode(r.I32(8)); break;
    case 22: player.SetTextAlign(r.U32(8)); break;
    case 24: player.SetTextColor(r.U32(8)); break;
    case 25: player.SetBkColor(r.U32(8)); break;
    case 57: player.SetArcDirection(r.I32(8)); break;
    case 31: player.ScaleViewportExt(L(0), L(1), L(2), L(3)); break;
    case 32: player.ScaleWindowExt(L(0), L(1), L(2), L(3)); break;
    case 33: player.SaveDC(); break;
    case 34: player.RestoreDC(r.I32(8)); break;
    case 35:
    case 36: {
      MfXform x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
      // EMR_SETWORLDTRANSFORM is passed to ModifyWorld with mode 4, and EMR_MODIFYWORLDTRANSFORM
      // with the mode stored after its matrix.
      player.ModifyWorld(x, type == 35 ? 4 : r.I32(32));
      break;
    }
    case 27: player.MoveTo(L(0), L(1)); break;
    case 54: player.LineTo(L(0), L(1)); break;
    case 15: player.SetPixel(L(0), L(1), r.U32(16)); break;
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: {
      const bool small = type >= 85;
      // Subtracting 83 maps the 16-bit forms onto the same bases: 85 becomes 2 (bezier), 86
      // becomes 3 (polygon), up to 89 becoming 6 (polyline-to).
      const DWORD base = small ? type - 83 : type;  // the 16-bit forms follow the same order
      const std::vector<GdiPointD> pts = Points(r, 28, r.U32(24), small);
      // A point count larger than the record holds draws nothing and is not counted as unplayed.
      if (pts.size() != r.U32(24)) break;
      if (base == 2) player.PolyBezier(pts, false);
      else if (base == 3) player.Polygons({pts});
      else if (base == 4) player.Polyline(pts);
      else if (base == 5) player.PolyBezier(pts, true);
      else player.PolylineTo(pts);
      break;
    }
    case 7: case 8: case 90: case 91: {
      const std::vector<std::vector<GdiPointD>> figures = Figures(r, type >= 90);
      if (type == 8 || type == 91) player.Polygons(figures);
      else player.Polylines(figures);
      break;
    }
    case 42: player.Ellipse(L(0), L(1), L(2), L(3)); break;
    case 43: player.Rectangle(L(0), L(1), L(2), L(3)); break;
    case 44: player.RoundRect(L(0), L(1), L(2), L(3), L(4), L(5)); break;
    case 45: case 46: case 47: case 55: {
      // The kinds are 0 for an arc, 1 for a chord, 2 for a pie and 3 for an arc-to, each using the
      // box and the two radial points.
      const int kind = type == 45 ? 0 : type == 46 ? 1 : type == 47 ? 2 : 3;
      player.Arc(L(0), L(1), L(2), L(3), L(4), L(5), L(6), L(7), kind);
      break;
    }
    // Centre, unsigned radius, then the start and sweep angles as floats.
    case 41: player.AngleArc(L(0), L(1), r.U32(16), r.F32(20), r.F32(24)); break;
    case 59: player.BeginPath(); break;
    case 60: player.EndPath(); break;
    case 61: player.CloseFigure(); break;
    // DrawPath(fill, stroke): fill-path fills only, stroke-and-fill does both, and stroke-path
    // strokes only.
    case 62: player.DrawPath(true, false); break;
    case 63: player.DrawPath(true, true); break;
    case 64: player.DrawPath(false, true); break;
    case 67: player.ClipPath(r.I32(8)); break;
    case 68: player.AbortPath(); break;
    case 29: player.ExcludeClipRect(L(0), L(1), L(2), L(3)); break;
    case 30: player.IntersectClipRect(L(0), L(1), L(2), L(3)); break;
    case 75: {
      const size_t bytes = r.U32(8);
      const int mode = r.I32(12);
      // Region data of zero bytes resets the clip only in copy mode; any other mode without data
      // changes nothing.
      if (bytes == 0) {
        if (mode == RGN_COPY) player.ResetClip();
        break;
      }
      player.SelectClipRects(RegionRects(r, 16, bytes), mode, false);
      break;
    }
    case 71: {
      const DWORD h = r.U32(28);
      const MfObject stock = StockObject(h);
      // A brush handle with the high bit set names a stock brush. Otherwise it must be in the
      // table and be a brush, or the record draws nothing.
      const MfObject* brush = (h & 0x80000000u) ? &stock : Find(h);
      if (brush && brush->kind == MfObject::Brush) player.FillRects(RegionRects(r, 32, r.U32(24)), brush);
      break;
    }
    // The region data starts at 28, and no brush object is passed to FillRects.
    case 74: player.FillRects(RegionRects(r, 28, r.U32(24)), nullptr); break;
    case 37: {
      const DWORD h = r.U32(8);
      // A handle that is neither stock nor in the table is ignored, and the current selection
      // stays.
      if (h & 0x80000000u) player.Select(StockObject(h));
      else if (const MfObject* o = Find(h)) player.Select(*o);
      break;
    }
    // Erasing a handle that was never created, a stock one included, changes nothing.
    case 40: objects.erase(r.U32(8)); break;
    case 38: {
      MfObject o;
      o.kind = MfObject::Pen;
      // Style 5 in the low nibble makes an invisible pen. The width is the absolute x of the
      // stored width point; its y field at 20 is skipped.
      o.visible = (r.U32(12) & 0x0F) != 5;
      o.style = static_cast<int>(r.U32(12) & 0x0F);
      o.width = std::abs(static_cast<double>(r.I32(16)));
      o.color = r.U32(24);
      Create(r.U32(8), o);
      break;
    }
    case 95: {
      MfObject o;
      o.kind = MfObject::Pen;
      const DWORD style = r.U32(28);
      o.visible = (style & 0x0F) != 5 && r.U32(36) != 1;
      // Bits 16..19 of the style set to zero mark a cosmetic pen. A brush style of 1 at offset 36
      // also hides the pen.
      o.cosmetic = (style & 0x000F0000) == 0;
      o.style = static_cast<int>(style & 0x0F);
      o.width = r.U32(32);
      o.color = r.U32(40);
      Create(r.U32(8), o);
      break;
    }
    case 39: {
      MfObject o;
      o.kind = MfObject::Brush;
      o.visible = r.U32(12) != 1;
      o.color = r.U32(16);
      // Style 1 is a hollow brush, and style 2 reads a hatch number capped at 6.
      if (r.U32(12) == 2) o.hatch = static_cast<int>(std::min<DWORD>(r.U32(20), 6));
      Create(r.U32(8), o);
      break;
    }
    case 93: case 94: {
      MfObject o;
      o.kind = MfObject::Brush;
      GdiBitmap pattern;
      bool bottomUp = true;
      // A pattern brush paints with the mean colour of its picture; a picture that cannot be read
      // gives mid grey.
      if (RecordDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(12), player.Palette(), pattern, bottomUp))
        o.color = AverageColour(pattern);
      else
        o.color = RGB(128, 128, 128);
      Create(r.U32(8), o);
      break;
    }
    case 82: Font(r); break;
    case 70:
      // GDI+ records ride in comments; a file drawn only with them draws nothing here.
      if (r.U32(12) == 0x2B464D45) player.Unplayed("EMR_GDICOMMENT (EMF+)");
      break;
    case 49: {
      MfObject o;
      o.kind = MfObject::Palette;
      // Entries are four bytes each (red, green, blue, flags) from offset 16. If the stated count
      // does not fit, no palette is created.
      const size_t count = r.U16(14);
      if (!r.Has(16, 4 * count)) break;
      for (size_t i = 0; i < count; ++i) o.palette.push_back(RGB(r.record[16 + 4 * i], r.record[17 + 4 * i], r.record[18 + 4 * i]));
      Create(r.U32(8), o);
      break;
    }
    case 48: {
      const DWORD h = r.U32(8);
      if (const MfObject* o = Find(h)) player.Select(*o);
      break;
    }
    case 50: {
      auto it = objects.find(r.U32(8));
      const size_t start = r.U32(12), count = r.U32(16);
      // A start past 4096 or entries past the record end leave the palette as it was.
      if (it == objects.end() || it->second.kind != MfObject::Palette || !r.Has(20, 4 * count) || start > 4096) break;
      std::vector<COLORREF>& pal = it->second.palette;
      // The palette grows to cover the written range, but never past 4096 entries; entries beyond
      // that are dropped by the loop bound.
      if (start + count > pal.size()) pal.resize(std::min<size_t>(start + count, 4096));
      for (size_t i = 0; i < count && start + i < pal.size(); ++i)
        pal[start + i] = RGB(r.record[20 + 4 * i], r.record[21 + 4 * i], r.record[22 + 4 * i]);
      break;
    }
    case 76: case 77: case 114: case 116: Blt(type, r); break;
    case 56: case 92: {
      const bool small = type == 92;
      const size_t count = r.U32(24);
      const std::vector<GdiPointD> pts = Points(r, 28, count, small);
      // One type byte per point follows the points, so the byte offset depends on whether the
      // points are 16-bit or 32-bit.
      const size_t kindsAt = 28 + count * (small ? 4 : 8);
      if (pts.size() != count || !r.Has(kindsAt, count)) break;
      player.PolyDraw(pts, std::vector<BYTE>(r.record + kindsAt, r.record + kindsAt + count));
      break;
    }
    // Start point, colour at 16, fill mode at 20.
    case 53: player.FloodFill(L(0), L(1), r.U32(16), r.I32(20)); break;
    case 72: {
      const DWORD h = r.U32(28);
      const MfObject stock = StockObject(h);
      const MfObject* brush = (h & 0x80000000u) ? &stock : Find(h);
      if (brush && brush->kind == MfObject::Brush)
        player.FrameRects(RegionRects(r, 40, r.U32(24)), *brush, r.I32(32), r.I32(36));
      break;
    }
    // Region data starts at 28; no brush is involved.
    case 73: player.InvertRects(RegionRects(r, 28, r.U32(24))); break;
    case 26: player.OffsetClip(L(0), L(1)); break;
    case 118: Gradient(r); break;
    case 108: SmallText(r); break;
    case 80: case 81: Dib(type, r); break;
    case 78: case 79: Masked(type, r); break;
    case 83: case 84: Text(type, r); break;
    default:
      if (!Harmless(type)) player.Unplayed(EmfName(type));
      break;
  }
  return true;
}

// The stored font structure starts at 12: height, width, escapement, orientation and weight, then
// one byte each for italic, underline and strikeout at 32..34.
void EmfPlayback::Font(const Rec& r) {
  MfObject o;
  o.kind = MfObject::Font;
  o.height = r.I32(12);
  o.escapement = r.I32(20);
  o.weight = r.I32(28);
  o.italic = r.Has(32, 1) && r.record[32] != 0;
  o.underline = r.Has(33, 1) && r.record[33] != 0;
  o.strikeout = r.Has(34, 1) && r.record[34] != 0;
  // The face name is 32 UTF-16 units from offset 40. It stops at the first NUL, and characters
  // past 127 become '?'.
  const std::u32string face = Utf16(r, 40, 32);
  for (char32_t c : face) {
    if (c == 0) break;
    o.face.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  Create(r.U32(8), o);
}

// EMR_BITBLT, EMR_STRETCHBLT, EMR_ALPHABLEND, EMR_TRANSPARENTBLT: destination box, then a
// source picture (or none: the brush paints).
void EmfPlayback::Blt(DWORD type, const Rec& r) {
  const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
  const DWORD rop = r.U32(40);
  const LONG sx = r.I32(44), sy = r.I32(48);
  const size_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
  const DWORD usage = r.U32(80);
  LONG sw = static_cast<LONG>(w), sh = static_cast<LONG>(h);
  // Only EMR_BITBLT takes the source size from the destination size; the other types read it at
  // 100 and 104.
  if (type != 76) {
    sw = r.I32(100);
    sh = r.I32(104);
  }
  // Without a picture, BitBlt and StretchBlt paint through PatBlt with the raster operation.
  // AlphaBlend and TransparentBlt are counted as unplayed.
  if (cbBmi == 0) {
    if (type == 76 || type == 77) player.PatBlt(x, y, w, h, rop);
    else player.Unplayed(EmfName(type));
    return;
  }
  GdiBitmap picture;
  bool bottomUp = true;
  if (!RecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, player.Palette(), picture, bottomUp)) {
    player.Unplayed(EmfName(type));
    return;
  }
  if (type == 114) {
    // BLENDFUNCTION: operation, flags, constant alpha, format (1: the source has alpha).
    player.AlphaBitmap(x, y, w, h, picture, sx, sy, sw, sh, (rop >> 16) & 0xFF, ((rop >> 24) & 1) != 0);
    return;
  }
  // TransparentBlt copies and keeps the low 24 bits of its rop field as the colour passed last.
  // The other types pass all ones there.
  player.Bitmap(x, y, w, h, picture, sx, sy, sw, sh, type == 116 ? SRCCOPY : rop,
                type == 116 ? (rop & 0xFFFFFF) : 0xFFFFFFFF);
}

// EMR_MASKBLT (a destination box, two raster operations chosen by a mask) and EMR_PLGBLT
// (a parallelogram, the mask choosing between the source and what is there).
void EmfPlayback::Masked(DWORD type, const Rec& r) {
  const bool plg = type == 79;
  GdiPointD corners[3];
  LONG sx = 0, sy = 0, sw = 0, sh = 0;
  // backRop is used when the mask chooses the background. For PLGBLT it keeps the constant that
  // leaves the destination.
  DWORD rop = SRCCOPY, backRop = 0x00AA0029;  // back: leave the destination
  size_t at = 0;
  if (plg) {
    // Three corners of the parallelogram: the top-left, top-right and bottom-left images of the
    // source rectangle.
    for (int i = 0; i < 3; ++i) corners[i] = r.Point(24 + 8 * static_cast<size_t>(i), false);
    sx = r.I32(48), sy = r.I32(52), sw = r.I32(56), sh = r.I32(60);
    at = 92;  // iUsageSrc
  } else {
    const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
    corners[0] = {x, y};
    corners[1] = {x + w, y};
    corners[2] = {x, y + h};
    rop = r.U32(40) & 0xFFFFFF;
    // MASKBLT packs the background operation in bits 24..31. For rop 0xAACC0020 this gives rop
    // 0xCC0020 and backRop 0xAA0020.
    backRop = ((r.U32(40) >> 8) & 0xFF0000) | (rop & 0xFFFF);
    sx = r.I32(44), sy = r.I32(48), sw = static_cast<LONG>(w), sh = static_cast<LONG>(h);
    at = 80;
  }
  // Both layouts share the same picture and mask fields from the usage field on, which is why the
  // picture and mask fields are read relative to it.
  const DWORD usage = r.U32(at);
  const size_t offBmi = r.U32(at + 4), cbBmi = r.U32(at + 8), offBits = r.U32(at + 12), cbBits = r.U32(at + 16);
  const LONG mx = r.I32(at + 20), my = r.I32(at + 24);
  const size_t offMask = r.U32(at + 32), cbMask = r.U32(at + 36), offMaskBits = r.U32(at + 40), cbMaskBits = r.U32(at + 44);
  GdiBitmap picture, mask;
  bool bottomUp = true;
  if (cbBmi && !RecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, player.Palette(), picture, bottomUp)) {
    player.Unplayed(EmfName(type));
    return;
  }
  const bool masked = cbMask != 0;
  // The mask is always read with usage 0, so its colour table is stored colours and not palette
  // indices.
  if (masked && !RecordDib(r, offMask, cbMask, offMaskBits, cbMaskBits, 0, player.Palette(), mask, bottomUp)) {
    player.Unplayed(EmfName(type));
    return;
  }
  // PLGBLT needs a source picture, while MASKBLT without one still goes to MappedBitmap with an
  // empty picture.
  if (plg && !cbBmi) return;
  player.MappedBitmap(corners, picture, sx, sy, sw, sh, rop, masked ? &mask : nullptr, mx, my, backRop);
}

// EMR_SETDIBITSTODEVICE and EMR_STRETCHDIBITS: the source rectangle counts from the
// picture's bottom row when the picture is stored bottom-up.
void EmfPlayback::Dib(DWORD type, const Rec& r) {
  // Destination point, then the source rectangle, the picture's offsets and sizes, and the usage
  // field at 64.
  const double x = r.I32(24), y = r.I32(28);
  const LONG sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
  const size_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
  const DWORD usage = r.U32(64);
  GdiBitmap picture;
  bool bottomUp = true;
  if (!RecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, player.Palette(), picture, bottomUp)) {
    player.Unplayed(EmfName(type));
    return;
  }
  double w = sw, h = sh;
  DWORD rop = SRCCOPY;
  LONG top = sy;
  // STRETCHDIBITS carries its own raster operation and destination size; SETDIBITSTODEVICE draws
  // at the source size.
  if (type == 81) {
    rop = r.U32(68);
    w = r.I32(72);
    h = r.I32(76);
  } else {
    // The scans in the record start at the given scan line of the full picture.
    const long long startScan = r.U32(68);
    // The record may hold only some scans. For example, 50 scans starting at scan 30, with sy 40
    // and sh 10, give top = 50 - 10 - 10 = 30. The clamp keeps the result within plus or minus
    // 2^30.
    if (bottomUp) top = static_cast<LONG>(std::clamp<long long>(picture.height - (sy - startScan) - sh, -(1LL << 30), 1LL << 30));
    player.Bitmap(x, y, w, h, picture, sx, top, sw, sh, rop);
    return;
  }
  // Bottom-up rows are counted from the picture's bottom. For example, height 100, sy 10 and sh 20
  // give top = 70.
  if (bottomUp) top = static_cast<LONG>(std::clamp<long long>(static_cast<long long>(picture.height) - sy - sh, -(1LL << 30), 1LL << 30));
  player.Bitmap(x, y, w, h, picture, sx, top, sw, sh, rop);
}

void EmfPlayback::Text(DWORD type, const Rec& r) {
  // bounds, graphics mode, x and y scale, then the text record.
  const double x = r.I32(36), y = r.I32(40);
  const size_t count = r.U32(44), offString = r.U32(48);
  const UINT options = r.U32(52);
  const double box[4] = {static_cast<double>(r.I32(56)), static_cast<double>(r.I32(60)), static_cast<double>(r.I32(64)),
                         static_cast<double>(r.I32(68))};
  const size_t offDx = r.U32(72);
  // Option 0x10 means the string holds glyph indices; such text is counted as unplayed instead of
  // drawn.
  if (options & 0x10) {  // glyph indices of a font that is not here
    player.Unplayed(EmfName(type));
    return;
  }
  std::u32string text;
  if (type == 84) {
    text = Utf16(r, offString, count);
  } else if (r.Has(offString, count)) {
    // 8-bit strings are mapped one byte per character through MetafileAnsiChar.
    for (size_t i = 0; i < count; ++i) text.push_back(MetafileAnsiChar(r.record[offString + i]));
  }
  // A string that runs past the record, or UTF-16 text with surrogate pairs, comes out shorter
  // than count and is not drawn.
  if (text.size() != count) return;
  std::vector<double> dx;
  // With paired advances only the x advance of each pair is kept, read at an 8-byte stride.
  const size_t per = (options & 0x2000) ? 2 : 1;  // ETO_PDY: x and y advances
  if (offDx && count && r.Has(offDx, 4 * per * count)) {
    for (size_t i = 0; i < count; ++i) dx.push_back(r.I32(offDx + 4 * per * i));
  }
  // The record's name is passed along with the text.
  player.Text(x, y, text, options, box, dx.empty() ? nullptr : &dx, kEmfNames[type]);
}

// EMR_GRADIENTFILL: bounds, vertex count, shape count, mode (0, 1 rectangles, 2 triangles),
// vertices (x, y, 16-bit red, green, blue, alpha), then the shapes' vertex numbers.
void EmfPlayback::Gradient(const Rec& r) {
  // Rectangle modes take two vertex numbers per shape, and the triangle mode takes three.
  const size_t vertices = r.U32(24), shapes = r.U32(28);
  const int mode = r.I32(32);
  const size_t per = mode == 2 ? 3 : 2;
  // The counts are bounded by the record size before they are multiplied, so the total length
  // cannot wrap before Has checks it.
  if (vertices > r.size / 16 || shapes > r.size / (4 * per) || !r.Has(36, 16 * vertices + 4 * per * shapes)) return;
  std::vector<GdiPointD> points;
  std::vector<COLORREF> colours;
  for (size_t i = 0; i < vertices; ++i) {
    const size_t o = 36 + 16 * i;
    points.push_back({static_cast<double>(r.I32(o)), static_cast<double>(r.I32(o + 4))});
    // Vertex colours are 16 bits a channel, and only the high byte is kept. The stored alpha is
    // not read.
    colours.push_back(RGB(static_cast<BYTE>(r.U16(o + 8) >> 8), static_cast<BYTE>(r.U16(o + 10) >> 8),
                          static_cast<BYTE>(r.U16(o + 12) >> 8)));
  }
  std::vector<std::vector<size_t>> list;
  const size_t at = 36 + 16 * vertices;
  for (size_t i = 0; i < shapes; ++i) {
    std::vector<size_t> shape;
    // Vertex numbers are passed as stored, with no range check here.
    for (size_t k = 0; k < per; ++k) shape.push_back(r.U32(at + 4 * (per * i + k)));
    list.push_back(std::move(shape));
  }
  player.GradientFill(points, colours, list, mode);
}

// EMR_SMALLTEXTOUT: reference point, count, options, graphics mode, scales, a clip box
// unless ETO_NO_RECT, then 8-bit (ETO_SMALL_CHARS) or 16-bit characters.
void EmfPlayback::SmallText(const Rec& r) {
  // The reference point comes straight after the type and size; there is no bounds rectangle
  // before it.
  const double x = r.I32(8), y = r.I32(12);
  const size_t count = r.U32(16);
  const UINT options = r.U32(20);
  size_t at = 36;
  double box[4] = {0, 0, 0, 0};
  // Option 0x100 means there is no clip box, so the characters start 16 bytes earlier.
  if (!(options & 0x100)) {
    for (int i = 0; i < 4; ++i) box[i] = r.I32(at + 4 * static_cast<size_t>(i));
    at += 16;
  }
  if (options & 0x10) {
    player.Unplayed(EmfName(108));
    return;
  }
  std::u32string text;
  // Option 0x200 means one byte per character.
  if (options & 0x200) {
    if (!r.Has(at, count)) return;
    for (size_t i = 0; i < count; ++i) text.push_back(MetafileAnsiChar(r.record[at + i]));
  } else {
    text = Utf16(r, at, count);
    if (text.size() != count) return;
  }
  // The two small-text flags are cleared before passing, and the box is null when the record had
  // none.
  player.Text(x, y, text, options & ~0x300u, (options & 0x100) ? nullptr : box, nullptr, kEmfNames[108]);
}

// The palette the end-of-file record carries: the picture's colours, realised before
// playback so that palette-index colours find them.
std::vector<COLORREF> FilePalette(const std::vector<BYTE>& data) {
  // Record sizes are checked the same way as in PlayEmfRecords. A malformed record stops the
  // search, and the result is then an empty palette.
  size_t pos = 0;
  while (pos + 8 <= data.size()) {
    const DWORD type = codecguard::Le32(&data[pos]);
    const DWORD size = codecguard::Le32(&data[pos + 4]);
    if (size < 8 || size % 4 || size > data.size() - pos) break;
    if (type == 14) {
      const Rec r{&data[pos], size};
      // The end-of-file record holds the entry count at 8 and the entries' offset at 12. Each
      // entry is red, green, blue, flags.
      const size_t count = r.U32(8), at = r.U32(12);
      std::vector<COLORREF> palette;
      // More than 4096 entries, or entries past the record, give an empty palette.
      if (count > 4096 || !r.Has(at, 4 * count)) return palette;
      for (size_t i = 0; i < count; ++i) palette.push_back(RGB(r.record[at + 4 * i], r.record[at + 4 * i + 1], r.record[at + 4 * i + 2]));
      return palette;
    }
    pos += size;
  }
  return {};
}

}  // namespace

// Plays an enhanced metafile's records in file order onto player. It stops at the end-of-file
// record, at the first malformed size, or once the player reports it has stopped.
void PlayEmfRecords(const std::vector<BYTE>& data, MetafilePlayer& player) {
  EmfPlayback playback(player);
  // The file palette must be set before any record plays, because palette-index colours in earlier
  // records look it up.
  player.SetPalette(FilePalette(data));
  size_t pos = 0;
  while (pos + 8 <= data.size() && !player.Stopped()) {
    const DWORD type = codecguard::Le32(&data[pos]);
    const DWORD size = codecguard::Le32(&data[pos + 4]);
    // Each record must be at least 8 bytes, a multiple of 4 and inside the data; otherwise
    // playback ends there.
    if (size < 8 || size % 4 || size > data.size() - pos) break;
    const Rec r{&data[pos], size};
    // pos moves past the record before it plays, so an end-of-file return leaves nothing
    // half-read.
    pos += size;
    if (!playback.Play(type, r)) return;
  }
}
