// Counts code blocks as OpenJPEG lays them out: for each tile, component and resolution, the
// subbands are cut into blocks of the coding style's size, or of the precinct's where that is
// smaller, on a grid anchored at the band's origin.
#include "imagecodecs/J2kCodeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imagecodecs/J2kMarkers.h"

namespace {

using j2kmarkers::Be16;
using j2kmarkers::Be32;
using j2kmarkers::ReadAt;

constexpr unsigned kMaxResolutions = 33;  // 32 decomposition levels and the lowest band

// One component's coding style: block and precinct sizes as powers of two.
struct CodingStyle {
  unsigned resolutions = 1;
  unsigned blockWidth = 6, blockHeight = 6;
  uint8_t precinctWidth[kMaxResolutions], precinctHeight[kMaxResolutions];
  CodingStyle() {
    std::fill(precinctWidth, precinctWidth + kMaxResolutions, uint8_t{15});
    std::fill(precinctHeight, precinctHeight + kMaxResolutions, uint8_t{15});
  }
};

// Resolutions of components counted for tiles with coding styles of their own, beyond which
// the count is given up (a tenth of a second): legitimate files rarely set a tile's style at
// all, a hostile one may set it in every tile part.
constexpr double kMaxTileResolutions = 1 << 22;

struct Component {
  uint64_t dx = 1, dy = 1;
};

// The reference grid, its tiles and its components, from SIZ.
struct Grid : j2kmarkers::SizGrid {
  uint64_t across = 0, down = 0;
  std::vector<Component> components;
};

// The extent of one tile along one axis of the reference grid.
struct Span {
  uint64_t from = 0, to = 0;
};

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Parses SPcod / SPcoc (from the decomposition levels on) into `style`; `precincts` says
// whether a size byte per resolution follows. False when the segment is too short.
bool ParseStyle(const BYTE* p, size_t n, bool precincts, CodingStyle& style) {
  if (n < 5) return false;
  style.resolutions = std::min<unsigned>(p[0], kMaxResolutions - 1) + 1;
  // OpenJPEG refuses exponents beyond 10; a larger block only lowers the count.
  style.blockWidth = std::min<unsigned>(p[1], 8) + 2;
  style.blockHeight = std::min<unsigned>(p[2], 8) + 2;
  if (!precincts) {
    std::fill(style.precinctWidth, style.precinctWidth + kMaxResolutions, uint8_t{15});
    std::fill(style.precinctHeight, style.precinctHeight + kMaxResolutions, uint8_t{15});
    return true;
  }
  if (n < 5 + style.resolutions) return false;
  for (unsigned r = 0; r < style.resolutions; ++r) {
    style.precinctWidth[r] = static_cast<uint8_t>(p[5 + r] & 0x0F);
    style.precinctHeight[r] = static_cast<uint8_t>(p[5 + r] >> 4);
  }
  return true;
}

struct Segment {
  uint32_t marker;
  std::vector<BYTE> body;
};

// Applies COD segments (all components) and then COC segments (one each) to `styles`, as a
// component's own style takes precedence over the common one wherever it stands. False when
// one is malformed.
bool ApplySegments(const std::vector<Segment>& segments, std::vector<CodingStyle>& styles) {
  for (const Segment& s : segments) {
    if (s.marker != 0xFF52) continue;
    // Scod, progression order, layers, colour transform, then SPcod.
    CodingStyle style;
    if (s.body.size() < 5 || !ParseStyle(s.body.data() + 5, s.body.size() - 5, (s.body[0] & 1) != 0, style)) {
      return false;
    }
    std::fill(styles.begin(), styles.end(), style);
  }
  // Ccoc (two bytes past 256 components), Scoc, then SPcoc.
  const size_t wide = styles.size() > 256 ? 2 : 1;
  for (const Segment& s : segments) {
    if (s.marker != 0xFF53) continue;
    if (s.body.size() < wide + 1) return false;
    const size_t c = wide == 2 ? Be16(s.body.data()) : s.body[0];
    if (c >= styles.size()) return false;
    if (!ParseStyle(s.body.data() + wide + 1, s.body.size() - wide - 1, (s.body[wide] & 1) != 0, styles[c])) {
      return false;
    }
  }
  return true;
}

// Blocks of 2^e on a grid anchored at 0 that the band [from, to) meets.
uint64_t Cells(uint64_t from, uint64_t to, unsigned e) {
  return to > from ? ((to - 1) >> e) - (from >> e) + 1 : 0;
}

// The band of a tile-component span [a, b): the lowest band at `level` decompositions
// (high = false, level may be 0), or a high band at `level` >= 1.
Span BandOf(uint64_t a, uint64_t b, unsigned level, bool high) {
  const uint64_t scale = uint64_t{1} << level;
  const uint64_t offset = high ? scale / 2 : 0;
  // ceil((x - offset) / scale), never below 0 for x >= 0
  const auto edge = [&](uint64_t x) { return x >= offset ? CeilDiv(x - offset, scale) : 0; };
  return Span{edge(a), edge(b)};
}

// Blocks one band meets along one axis, summed over the tiles of that axis: exactly for the
// first and last tiles, from the widest possible band for those between.
struct Axis {
  Span first, second, last;  // tile spans on the reference grid, as far as there are tiles
  uint64_t count = 0;        // tiles along the axis
  uint64_t tileSize = 0;
};

double AxisCells(const Axis& axis, uint64_t step, unsigned level, bool high, unsigned e) {
  const auto exact = [&](Span s) {
    const Span band = BandOf(CeilDiv(s.from, step), CeilDiv(s.to, step), level, high);
    return static_cast<double>(Cells(band.from, band.to, e));
  };
  double sum = exact(axis.first);
  if (axis.count >= 2) sum += exact(axis.last);
  if (axis.count <= 2) return sum;
  // Tiles that are whole multiples of the block on this band repeat the second tile's count;
  // otherwise a component span of a tile is at most ceil(size / step) wide, its band at
  // most ceil(that / 2^level), and a band that wide meets at most one more block than it
  // fills.
  const unsigned shift = level + e;
  if (shift < 48 && axis.tileSize % (step << shift) == 0) {
    sum += static_cast<double>(axis.count - 2) * exact(axis.second);
  } else {
    const uint64_t width = CeilDiv(CeilDiv(axis.tileSize, step), uint64_t{1} << level);
    sum += static_cast<double>(axis.count - 2) * static_cast<double>(((width + (uint64_t{1} << e) - 1) >> e) + 1);
  }
  return sum;
}

// Code blocks of component `c` over the tiles the axes describe.
double ComponentBlocks(const Axis& x, const Axis& y, const Component& c, const CodingStyle& style) {
  double total = 0;
  for (unsigned r = 0; r < style.resolutions; ++r) {
    const unsigned level = style.resolutions - 1 - r;
    // Blocks are no larger than the precinct, which a high band sees halved.
    const unsigned shrink = r == 0 ? 0 : 1;
    const unsigned pw = style.precinctWidth[r], ph = style.precinctHeight[r];
    const unsigned ew = std::min(style.blockWidth, pw > shrink ? pw - shrink : 0u);
    const unsigned eh = std::min(style.blockHeight, ph > shrink ? ph - shrink : 0u);
    if (r == 0) {
      total += AxisCells(x, c.dx, level, false, ew) * AxisCells(y, c.dy, level, false, eh);
      continue;
    }
    const unsigned band = level + 1;
    const double xl = AxisCells(x, c.dx, band, false, ew), xh = AxisCells(x, c.dx, band, true, ew);
    const double yl = AxisCells(y, c.dy, band, false, eh), yh = AxisCells(y, c.dy, band, true, eh);
    total += xh * yl + xl * yh + xh * yh;
  }
  return total;
}

// The tiles of one axis: first tile at `origin` (the tile grid's), the image from `from` to `to`.
Axis AxisOf(uint64_t tileOrigin, uint64_t tileSize, uint64_t from, uint64_t to, uint64_t count) {
  Axis axis;
  axis.count = count;
  axis.tileSize = tileSize;
  axis.first = Span{std::max(tileOrigin, from), std::min(tileOrigin + tileSize, to)};
  axis.second = Span{tileOrigin + tileSize, tileOrigin + 2 * tileSize};
  axis.last = Span{std::max(tileOrigin + (count - 1) * tileSize, from), to};
  return axis;
}

// One tile, `index` in raster order, as axes of one tile each.
void TileAxes(const Grid& g, uint64_t index, Axis& x, Axis& y) {
  const uint64_t p = index % g.across, q = index / g.across;
  x = AxisOf(g.xto + p * g.xt, g.xt, g.xosiz, g.xsiz, 1);
  y = AxisOf(g.yto + q * g.yt, g.yt, g.yosiz, g.ysiz, 1);
}

double Blocks(const Grid& g, const Axis& x, const Axis& y, const std::vector<CodingStyle>& styles) {
  double total = 0;
  for (size_t c = 0; c < g.components.size(); ++c) total += ComponentBlocks(x, y, g.components[c], styles[c]);
  return total;
}

// The SIZ, COD and COC segments from `pos` up to the marker `stop`, which `pos` is left on.
// False when the walk leaves the file or meets a byte that is no marker.
bool ReadSegments(CxFile* file, long long& pos, long long end, uint32_t stop, std::vector<Segment>& segments) {
  BYTE head[4];
  while (pos + 2 <= end && ReadAt(file, pos, head, 2) && head[0] == 0xFF) {
    if (Be16(head) == stop) return true;
    if (pos + 4 > end || !ReadAt(file, pos, head, 4) || Be16(head + 2) < 2) return false;
    const uint32_t length = Be16(head + 2);
    const uint32_t marker = Be16(head);
    if (marker == 0xFF51 || marker == 0xFF52 || marker == 0xFF53) {
      segments.push_back(Segment{marker, std::vector<BYTE>(length - 2)});
      if (!ReadAt(file, pos + 4, segments.back().body.data(), length - 2)) {
        segments.pop_back();
        return false;
      }
    }
    pos += 2 + length;
  }
  return false;
}

bool ParseSiz(const std::vector<BYTE>& b, Grid& g) {
  // Rsiz, Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz, Csiz, then 3 bytes a component.
  if (b.size() < 36) return false;
  static_cast<j2kmarkers::SizGrid&>(g) = j2kmarkers::ReadSizGrid(b.data() + 2);
  const size_t count = Be16(b.data() + 34);
  if (count == 0 || b.size() < 36 + 3 * count) return false;
  if (g.xt == 0 || g.yt == 0 || g.xosiz >= g.xsiz || g.yosiz >= g.ysiz || g.xto > g.xosiz || g.yto > g.yosiz) return false;
  g.across = CeilDiv(g.xsiz - g.xto, g.xt);
  g.down = CeilDiv(g.ysiz - g.yto, g.yt);
  g.components.resize(count);
  for (size_t c = 0; c < count; ++c) {
    g.components[c].dx = std::max<BYTE>(b[36 + 3 * c + 1], 1);
    g.components[c].dy = std::max<BYTE>(b[36 + 3 * c + 2], 1);
  }
  return true;
}

double CountBlocks(CxFile* file, long long pos, long long end) {
  BYTE soc[2];
  if (!ReadAt(file, pos, soc, 2) || Be16(soc) != 0xFF4F) return -1;
  pos += 2;
  std::vector<Segment> segments;
  if (!ReadSegments(file, pos, end, 0xFF90, segments) || segments.empty() || segments[0].marker != 0xFF51) return -1;
  Grid g;
  if (!ParseSiz(segments[0].body, g)) return -1;
  const bool coded = std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.marker == 0xFF52; });
  std::vector<CodingStyle> main(g.components.size());
  if (!coded || !ApplySegments(segments, main)) return -1;
  const Axis x = AxisOf(g.xto, g.xt, g.xosiz, g.xsiz, g.across);
  const Axis y = AxisOf(g.yto, g.yt, g.yosiz, g.ysiz, g.down);
  double total = Blocks(g, x, y, main);
  double resolutions = 0;
  // A tile-part header may set a tile's own coding style: that tile is counted again with it
  // (counting it twice keeps the total above what is made).
  BYTE sot[12];
  while (pos + 12 <= end && ReadAt(file, pos, sot, 12) && Be16(sot) == 0xFF90 && Be16(sot + 2) == 10) {
    const uint64_t index = Be16(sot + 4);
    const uint32_t length = Be32(sot + 6);
    if (index / g.across >= g.down || (length != 0 && length < 14)) break;
    // The header lies within the tile part: walking it no further keeps the whole walk
    // linear in the file's size.
    long long at = pos + 12;
    segments.clear();
    ReadSegments(file, at, length == 0 ? end : std::min<long long>(end, pos + length), 0xFF93, segments);
    if (!segments.empty()) {
      std::vector<CodingStyle> tile = main;
      if (ApplySegments(segments, tile)) {
        for (const CodingStyle& style : tile) resolutions += style.resolutions;
        if (resolutions > kMaxTileResolutions) return -1;
        Axis tx, ty;
        TileAxes(g, index, tx, ty);
        total += Blocks(g, tx, ty, tile);
      }
    }
    if (length == 0) break;
    pos += length;
  }
  return total;
}

}  // namespace

double J2kDeclaredCodeBlocks(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  double blocks = -1;
  if (start >= 0 && fileSize > start && j2kmarkers::FindCodeStream(file, start, fileSize, jp2, pos, end)) {
    // OpenJPEG reads the code stream on to the end of the file, whatever length its box states.
    blocks = CountBlocks(file, pos, fileSize);
  }
  file->Seek(start, SEEK_SET);
  return blocks;
}
