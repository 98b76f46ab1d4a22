// Windows metafile records played on the shared playback state.
#include <algorithm>
#include <cstdio>
#include <set>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterWMFPlayer.h"
#include "platform/GdiRegion.h"

namespace {

constexpr size_t kMaxObjects = 4096;

// Gives the name reported for an unplayed record. The bitmap, fill, region, text and
// palette-animation codes get their names; any other code gets its hex form, so 0x0626 becomes
// "META record 0x0626".
std::string WmfName(WORD function) {
  switch (function) {
    case 0x0922: return "META_BITBLT";
    case 0x0B23: return "META_STRETCHBLT";
    case 0x0940: return "META_DIBBITBLT";
    case 0x0B41: return "META_DIBSTRETCHBLT";
    case 0x0F43: return "META_STRETCHDIB";
    case 0x0D33: return "META_SETDIBTODEV";
    case 0x0419: return "META_FLOODFILL";
    case 0x0548: return "META_EXTFLOODFILL";
    case 0x012A: return "META_INVERTREGION";
    case 0x0429: return "META_FRAMEREGION";
    case 0x0220: return "META_OFFSETCLIPRGN";
    case 0x0521: return "META_TEXTOUT";
    case 0x0A32: return "META_EXTTEXTOUT";
    case 0x0D37: return "META_ANIMATEPALETTE";
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "META record 0x%04X", static_cast<unsigned>(function));
  return text;
}

// Codes listed here are skipped silently when Play has no case for them; any other unhandled code
// goes to Unplayed.
bool Harmless(WORD function) {
  switch (function) {
    case 0x0103: case 0x0104: case 0x0105: case 0x0107: case 0x0108: case 0x0231: case 0x020A: case 0x0626:
    case 0x0149: case 0x0035: case 0x0139: case 0x0436: case 0x020D: case 0x020E: case 0x0211: case 0x0412:
      return true;
    default:
      return false;
  }
}

// One record's 16-bit parameters, read with bounds checks: a missing one reads as 0.
struct Params {
  const BYTE* p;
  size_t count;  // 16-bit words
  size_t Bytes() const { return 2 * count; }
  // The word is read as a signed short before it widens to double, so bytes FF FF give -1.0.
  double S(size_t i) const { return i < count ? static_cast<short>(codecguard::Le16(p + 2 * i)) : 0; }
  WORD U(size_t i) const { return i < count ? codecguard::Le16(p + 2 * i) : 0; }
  // Needs both words i and i + 1 inside the record; the low word comes first, as Le32 reads four
  // little-endian bytes.
  DWORD U32(size_t i) const { return i + 1 < count ? codecguard::Le32(p + 2 * i) : 0; }
  BYTE Byte(size_t at) const { return at < Bytes() ? p[at] : 0; }
};

// A DIB stored whole (header, colour table, bits) from byte `at` of the parameters.
bool PackedDib(const Params& a, size_t at, DWORD usage, const std::vector<COLORREF>& palette, GdiBitmap& out,
               bool& bottomUp) {
  // At least 16 bytes must remain from `at`. The header size picks the layout: 12 for the short
  // header with its depth at byte 10, else a header of at least 40 bytes with depth at 14,
  // compression at 16 and used-colour count at 32.
  if (at + 16 > a.Bytes()) return false;
  const BYTE* info = a.p + at;
  const size_t bytes = a.Bytes() - at;
  const DWORD headerSize = codecguard::Le32(info);
  size_t bitsAt = 0;
  if (headerSize == 12) {
    const unsigned depth = codecguard::Le16(info + 10);
    // The short header's colour table has 2^depth entries of 2 bytes when usage is 1, else 3.
    // Depth 4 with usage 0 puts the bits at 12 + 16 * 3 = 60.
    bitsAt = 12 + (depth <= 8 ? (size_t{1} << depth) * (usage == 1 ? 2 : 3) : 0);
  } else {
    if (headerSize < 40 || headerSize > bytes) return false;
    const unsigned depth = codecguard::Le16(info + 14);
    const DWORD compression = codecguard::Le32(info + 16);
    const DWORD used = codecguard::Le32(info + 32);
    // Up to 8 bits, the used count is capped at 2^depth, and used 0 means all 2^depth entries.
    // Deeper pictures take only the used count, capped at 65536, so depth 8 with used 0 gives 256
    // entries.
    size_t entries = depth <= 8 ? (used ? std::min<size_t>(used, size_t{1} << std::min(depth, 8u)) : size_t{1} << depth) : std::min<size_t>(used, 1u << 16);
    // Compression 3 with a 40-byte header adds 12 mask bytes. Entries take 2 bytes when usage is
    // 1, else 4, so 256 entries with usage 0 give 40 + 1024 = 1064.
    bitsAt = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0) + entries * (usage == 1 ? 2 : 4);
  }
  if (bitsAt > bytes) return false;
  return ReadMetafileDib(info, bitsAt, info + bitsAt, bytes - bitsAt, usage, palette, out, bottomUp);
}

class WmfPlayback {
 public:
  explicit WmfPlayback(MetafilePlayer& p) : player(p) {}
  // False at the end-of-file record.
  bool Play(WORD function, const Params& a, bool hasBitmap);

 private:
  // A new object takes the lowest empty slot of the table, else a new one at its end.
  void Create(const MfObject& o) {
    // Takes the lowest index in emptySlots. With none, it appends while the table is below
    // kMaxObjects, and otherwise the object is dropped.
    size_t slot = objects.size();
    if (!emptySlots.empty()) {
      slot = *emptySlots.begin();
      emptySlots.erase(emptySlots.begin());
      objects[slot] = o;
    } else if (objects.size() < kMaxObjects) {
      objects.push_back(o);
    } else {
      return;
    }
    // A None object counts as empty, so its slot goes straight back to the set for the next
    // create.
    if (o.kind == MfObject::None) emptySlots.insert(slot);
  }
  // Indices past the table are ignored. Deleting a slot that is already empty reinserts an index
  // the set already holds, which changes nothing.
  void Delete(size_t i) {
    if (i >= objects.size()) return;
    objects[i] = MfObject{};
    emptySlots.insert(i);
  }
  // An emptied slot still yields its default object, so callers that care must check the kind.
  const MfObject* At(size_t i) const { return i < objects.size() ? &objects[i] : nullptr; }
  std::vector<GdiPointD> Points(const Params& a, size_t at, size_t n) const {
    std::vector<GdiPointD> pts;
    // Either all 2n words from `at` fit or no points are returned. Dividing instead of computing
    // at + 2n keeps a huge n from overflowing. With count 7, at 1 and n 3, the test 3 <= 3 passes
    // and words 1-6 are read.
    if (at > a.count || n > (a.count - at) / 2) return pts;
    pts.reserve(n);
    for (size_t i = 0; i < n; ++i) pts.push_back({a.S(at + 2 * i), a.S(at + 2 * i + 1)});
    return pts;
  }
  void Region(const Params& a);
  void Text(WORD function, const Params& a);
  void Dib(WORD function, const Params& a, bool hasBitmap);

  MetafilePlayer& player;
  std::vector<MfObject> objects;
  // Empty slots of `objects`, kept in order: finding the lowest by walking the table made
  // every object record cost the whole table.
  std::set<size_t> emptySlots;
};

bool WmfPlayback::Play(WORD function, const Params& a, bool hasBitmap) {
  switch (function) {
    // Returns false so that PlayWmfRecords stops.
    case 0x0000: return false;
    case 0x001E: player.SaveDC(); break;
    case 0x0127: player.RestoreDC(static_cast<long>(a.S(0))); break;
    case 0x0102: player.SetBkMode(a.U(0)); break;
    case 0x0106: player.SetFillMode(a.U(0)); break;
    case 0x012E: player.SetTextAlign(a.U(0)); break;
    case 0x0201: player.SetBkColor(a.U32(0)); break;
    case 0x0209: player.SetTextColor(a.U32(0)); break;
    // Coordinate pairs are stored y first, so x is word 1 and y word 0.
    case 0x020B: player.SetWindowOrg(a.S(1), a.S(0)); break;
    case 0x020C: player.SetWindowExt(a.S(1), a.S(0)); break;
    case 0x020F: player.OffsetWindowOrg(a.S(1), a.S(0)); break;
    case 0x0410: player.ScaleWindowExt(a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x0214: player.MoveTo(a.S(1), a.S(0)); break;
    case 0x0213: player.LineTo(a.S(1), a.S(0)); break;
    case 0x0324:
    case 0x0325: {
      // Word 0 is the point count and the points start at word 1; one list serves both the polygon
      // and the polyline.
      const std::vector<GdiPointD> pts = Points(a, 1, a.U(0));
      if (function == 0x0324) player.Polygons({pts});
      else player.Polyline(pts);
      break;
    }
    case 0x0538: {
      // Word 0 counts the polygons, one point count per polygon follows, then all points in order.
      // For polygons of 3 and 4 points, the counts are words 1-2, the first points start at word 3
      // and the second at 3 + 6 = 9.
      const size_t polys = a.U(0);
      if (polys > a.count) break;
      std::vector<std::vector<GdiPointD>> all;
      size_t at = 1 + polys;
      for (size_t k = 0; k < polys; ++k) {
        const size_t n = a.U(1 + k);
        std::vector<GdiPointD> pts = Points(a, at, n);
        // A polygon whose points do not all fit ends the list, and the polygons read before it are
        // still drawn.
        if (pts.size() != n) break;
        all.push_back(std::move(pts));
        at += 2 * n;
      }
      player.Polygons(all);
      break;
    }
    case 0x041B: player.Rectangle(a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x0418: player.Ellipse(a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x061C: player.RoundRect(a.S(5), a.S(4), a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x0817: case 0x081A: case 0x0830: {
      // The three arc records share one layout and differ only in the kind: 0 for 0x0817, 1 for
      // 0x0830, 2 for 0x081A.
      const int kind = function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2;
      player.Arc(a.S(7), a.S(6), a.S(5), a.S(4), a.S(3), a.S(2), a.S(1), a.S(0), kind);
      break;
    }
    case 0x041F: player.SetPixel(a.S(3), a.S(2), a.U32(0)); break;
    case 0x0415: player.ExcludeClipRect(a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x0416: player.IntersectClipRect(a.S(3), a.S(2), a.S(1), a.S(0)); break;
    case 0x012C: {
      // A region object becomes the clip; a bad index or any other kind resets the clip instead.
      const MfObject* o = At(a.U(0));
      if (o && o->kind == MfObject::Region) player.Select(*o);
      else player.ResetClip();
      break;
    }
    case 0x0228: {
      // Paints only when both indices name objects of the right kinds; this record passes the
      // brush, while 0x012B passes null.
      const MfObject* region = At(a.U(0));
      const MfObject* brush = At(a.U(1));
      if (region && brush && region->kind == MfObject::Region && brush->kind == MfObject::Brush)
        player.FillRects(region->rects, brush);
      break;
    }
    case 0x012B: {
      const MfObject* region = At(a.U(0));
      if (region && region->kind == MfObject::Region) player.FillRects(region->rects, nullptr);
      break;
    }
    case 0x012D: {
      // Selects any existing object, whatever its kind, including an emptied slot.
      if (const MfObject* o = At(a.U(0))) player.Select(*o);
      break;
    }
    case 0x0234: {
      const MfObject* o = At(a.U(0));
      if (o && o->kind == MfObject::Palette) player.Select(*o);
      break;
    }
    case 0x01F0: {
      Delete(a.U(0));
      break;
    }
    case 0x02FA: {
      MfObject o;
      o.kind = MfObject::Pen;
      // The style is the low four bits of word 0, and style 5 makes the pen invisible. The width
      // comes from word 1 made non-negative, the colour from words 3-4.
      o.visible = (a.U(0) & 0x0F) != 5;
      o.style = a.U(0) & 0x0F;
      o.width = std::abs(a.S(1));
      o.color = a.U32(3);
      Create(o);
      break;
    }
    case 0x02FC: {
      MfObject o;
      o.kind = MfObject::Brush;
      // Style 1 is invisible, and only style 2 reads a hatch from word 3, capped at 6.
      o.visible = a.U(0) != 1;
      o.color = a.U32(1);
      if (a.U(0) == 2) o.hatch = std::min<int>(a.U(3), 6);
      Create(o);
      break;
    }
    case 0x0142: case 0x01F9: {
      MfObject o;
      o.kind = MfObject::Brush;
      // Starts as mid grey. Only 0x0142 with a readable DIB from byte 4, using word 1 as its
      // colour usage, swaps this for the pattern's average colour.
      o.color = RGB(128, 128, 128);
      GdiBitmap pattern;
      bool bottomUp = true;
      if (function == 0x0142 && PackedDib(a, 4, a.U(1), player.Palette(), pattern, bottomUp)) {
        o.color = AverageColour(pattern);
      }
      Create(o);
      break;
    }
    case 0x02FB: {
      MfObject o;
      o.kind = MfObject::Font;
      // Height is word 0, escapement word 2 and weight word 4; italic, underline and strikeout are
      // bytes 10-12.
      o.height = a.S(0);
      o.escapement = a.S(2);
      o.weight = static_cast<int>(a.S(4));
      o.italic = a.Byte(10) != 0;
      o.underline = a.Byte(11) != 0;
      o.strikeout = a.Byte(12) != 0;
      // The face is at most 32 bytes from byte 18 and stops at a zero byte; past the record's end
      // Byte also gives 0.
      for (size_t i = 18; i < 50 && a.Byte(i); ++i) o.face.push_back(static_cast<char>(a.Byte(i)));
      Create(o);
      break;
    }
    case 0x00F7: {
      MfObject o;
      o.kind = MfObject::Palette;
      const size_t n = a.U(1);
      // Entries are 4 bytes each from byte 4, with red, green and blue first. A record too short
      // for n entries creates no object.
      if (4 + 4 * n > a.Bytes()) break;
      for (size_t i = 0; i < n; ++i) o.palette.push_back(RGB(a.p[4 + 4 * i], a.p[5 + 4 * i], a.p[6 + 4 * i]));
      Create(o);
      break;
    }
    case 0x0037: {
      std::vector<COLORREF> pal = player.Palette();
      const size_t start = a.U(0), n = a.U(1);
      if (4 + 4 * n > a.Bytes()) break;
      // The current palette is grown with black when start + n passes its end, then overwritten
      // from start. A size of 16 with start 14 and n 4 grows it to 18.
      if (start + n > pal.size()) pal.resize(start + n, RGB(0, 0, 0));
      for (size_t i = 0; i < n; ++i) pal[start + i] = RGB(a.p[4 + 4 * i], a.p[5 + 4 * i], a.p[6 + 4 * i]);
      player.SetPalette(pal);
      break;
    }
    case 0x06FF: Region(a); break;
    case 0x0419: player.FloodFill(a.S(3), a.S(2), a.U32(0), 0); break;
    // The extended fill reads its mode from word 0, which shifts the point and colour up by one
    // word.
    case 0x0548: player.FloodFill(a.S(4), a.S(3), a.U32(1), a.U(0)); break;
    case 0x012A: {
      const MfObject* region = At(a.U(0));
      if (region && region->kind == MfObject::Region) player.InvertRects(region->rects);
      break;
    }
    case 0x0429: {
      const MfObject* region = At(a.U(0));
      const MfObject* brush = At(a.U(1));
      if (region && brush && region->kind == MfObject::Region && brush->kind == MfObject::Brush)
        player.FrameRects(region->rects, *brush, a.S(3), a.S(2));
      break;
    }
    case 0x0220: player.OffsetClip(a.S(1), a.S(0)); break;
    case 0x0521: case 0x0A32: Text(function, a); break;
    case 0x061D: player.PatBlt(a.S(5), a.S(4), a.S(3), a.S(2), a.U32(0)); break;
    case 0x0922: case 0x0B23: case 0x0940: case 0x0B41: case 0x0F43: case 0x0D33: Dib(function, a, hasBitmap); break;
    default:
      if (!Harmless(function)) player.Unplayed(WmfName(function));
      break;
  }
  return true;
}

// A region object: a header, its bounds, then scans of left/right pairs between a top and
// a bottom.
void WmfPlayback::Region(const Params& a) {
  MfObject o;
  o.kind = MfObject::Region;
  // Word 5 counts the scans, and they start at word 11. Each scan is xs, top, bottom, xs words of
  // left/right pairs, then one closing word: 3 + xs + 1 words in all.
  const size_t scans = a.U(5);
  size_t at = 11;  // words
  for (size_t s = 0; s < scans && at + 3 <= a.count; ++s) {
    const size_t xs = a.U(at);
    const double top = a.S(at + 1), bottom = a.S(at + 2);
    // A scan that does not fit ends the region, and earlier scans keep their rectangles. With xs
    // 4, a scan gives two rectangles and the next scan starts 8 words later.
    if (xs > a.count || at + 3 + xs + 1 > a.count) break;
    for (size_t k = 0; k + 1 < xs; k += 2) o.rects.push_back({a.S(at + 3 + k), top, a.S(at + 4 + k), bottom});
    at += 3 + xs + 1;
  }
  Create(o);
}

void WmfPlayback::Text(WORD function, const Params& a) {
  std::u32string text;
  double x = 0, y = 0;
  UINT options = 0;
  double box[4] = {0, 0, 0, 0};
  std::vector<double> dx;
  if (function == 0x0521) {
    // Word 0 counts the bytes, which start at byte 2 and are padded to whole words; y and x
    // follow. With n 5 the text fills 3 words, so y is word 4 and x word 5.
    const size_t n = a.U(0);
    if (2 + n > a.Bytes()) return;
    for (size_t i = 0; i < n; ++i) text.push_back(MetafileAnsiChar(a.p[2 + i]));
    const size_t after = 1 + (n + 1) / 2;
    y = a.S(after);
    x = a.S(after + 1);
  } else {
    y = a.S(0);
    x = a.S(1);
    const size_t n = a.U(2);
    options = a.U(3);
    size_t at = 4;
    // Either bit of mask 6 in the options adds a four-word rectangle before the string.
    if (options & 6) {
      for (int i = 0; i < 4; ++i) box[i] = a.S(at + static_cast<size_t>(i));
      at += 4;
    }
    if (2 * at + n > a.Bytes()) return;
    for (size_t i = 0; i < n; ++i) text.push_back(MetafileAnsiChar(a.p[2 * at + i]));
    at += (n + 1) / 2;
    // The spacing follows the padded string and is used only when all n entries fit.
    if (at + n <= a.count)
      for (size_t i = 0; i < n; ++i) dx.push_back(a.S(at + i));
  }
  player.Text(x, y, text, options, (options & 6) ? box : nullptr, dx.empty() ? nullptr : &dx,
              function == 0x0521 ? "META_TEXTOUT" : "META_EXTTEXTOUT");
}

// Bitmap transfers; without a bitmap the brush paints the destination.
void WmfPlayback::Dib(WORD function, const Params& a, bool hasBitmap) {
  const DWORD rop = a.U32(0);
  // Without a picture, the first four codes paint with PatBlt. Rop comes from words 0-1, and the
  // destination from the last four words whatever the record's length.
  if (!hasBitmap && (function == 0x0940 || function == 0x0B41 || function == 0x0922 || function == 0x0B23)) {
    // destination: height, width, y, x as the last four words
    const size_t n = a.count;
    // Six words are the least that hold the rop and the destination.
    if (n < 6) return;
    player.PatBlt(a.S(n - 1), a.S(n - 2), a.S(n - 3), a.S(n - 4), rop);
    return;
  }
  GdiBitmap picture;
  bool bottomUp = true;
  double x = 0, y = 0, w = 0, h = 0;
  LONG sx = 0, sy = 0, sw = 0, sh = 0;
  bool ok = false;
  switch (function) {
    // Each DIB starts after its record's fixed words: byte 22 here, 20, 16 and 18 below.
    // Unstretched records use the destination size as the source size.
    case 0x0F43:
      ok = PackedDib(a, 22, a.U(2), player.Palette(), picture, bottomUp);
      sh = static_cast<LONG>(a.S(3)), sw = static_cast<LONG>(a.S(4)), sy = static_cast<LONG>(a.S(5)), sx = static_cast<LONG>(a.S(6));
      h = a.S(7), w = a.S(8), y = a.S(9), x = a.S(10);
      break;
    case 0x0B41:
      ok = PackedDib(a, 20, 0, player.Palette(), picture, bottomUp);
      sh = static_cast<LONG>(a.S(2)), sw = static_cast<LONG>(a.S(3)), sy = static_cast<LONG>(a.S(4)), sx = static_cast<LONG>(a.S(5));
      h = a.S(6), w = a.S(7), y = a.S(8), x = a.S(9);
      break;
    case 0x0940:
      ok = PackedDib(a, 16, 0, player.Palette(), picture, bottomUp);
      sy = static_cast<LONG>(a.S(2)), sx = static_cast<LONG>(a.S(3));
      h = a.S(4), w = a.S(5), y = a.S(6), x = a.S(7);
      sw = static_cast<LONG>(w), sh = static_cast<LONG>(h);
      break;
    case 0x0D33:
      ok = PackedDib(a, 18, a.U(0), player.Palette(), picture, bottomUp);
      sy = static_cast<LONG>(a.S(3)), sx = static_cast<LONG>(a.S(4));
      h = a.S(5), w = a.S(6), y = a.S(7), x = a.S(8);
      sw = static_cast<LONG>(w), sh = static_cast<LONG>(h);
      break;
    default: break;  // device-dependent bitmaps of the 16-bit interface
  }
  // Covers unreadable DIBs, and 0x0922 and 0x0B23 records that carry a picture.
  if (!ok) {
    player.Unplayed(WmfName(function));
    return;
  }
  if (function == 0x0D33) {
    // Word 2 is a start scan. A bottom-up picture of height 100 with sy 10, start 0 and sh 20
    // gives a source y of 100 - 10 - 20 = 70. This record always copies with SRCCOPY.
    if (bottomUp) sy = picture.height - (sy - static_cast<LONG>(a.U(2))) - sh;
    player.Bitmap(x, y, w, h, picture, sx, sy, sw, sh, SRCCOPY);
    return;
  }
  // Source rectangles of stretched DIBs count from the bottom row of a bottom-up picture.
  if (bottomUp && function == 0x0F43) sy = picture.height - sy - sh;
  player.Bitmap(x, y, w, h, picture, sx, sy, sw, sh, rop);
}

}  // namespace

void PlayWmfRecords(const std::vector<BYTE>& data, size_t first, MetafilePlayer& player) {
  WmfPlayback playback(player);
  size_t pos = first;
  // Each record is a 32-bit word count that includes its 3-word header, then the function, then
  // the parameters. The loop also stops when the player reports Stopped.
  while (pos + 6 <= data.size() && !player.Stopped()) {
    const DWORD words = codecguard::Le32(&data[pos]);
    const WORD function = codecguard::Le16(&data[pos + 4]);
    // Dividing the remaining bytes avoids overflow in words * 2. Fewer than 3 words, or more than
    // the data holds, ends playback.
    if (words < 3 || words > (data.size() - pos) / 2) break;
    const Params a{&data[pos + 6], static_cast<size_t>(words) - 3};
    // Moves past the whole record before playing it; 7 words move 14 bytes.
    pos += static_cast<size_t>(words) * 2;
    // Bitmap transfers carry a picture when the record is longer than its fixed part.
    const bool hasBitmap = words != static_cast<DWORD>((function >> 8) + 3);
    // A fixed part is function >> 8 words of parameters plus 3 header words: 0x0940 gives 9 + 3 =
    // 12, so exactly 12 words means no picture.
    if (!playback.Play(function, a, hasBitmap)) return;
  }
}
