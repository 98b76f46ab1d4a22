// Walks the markers of a JPEG 2000 code stream by their lengths only: the main header up to
// the first tile part, then each tile part by its declared length. Everything read is bounded
// by the bytes the file has.
#include "imagecodecs/J2kCompleteRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagecodecs/J2kMarkers.h"

namespace {

using j2kmarkers::Be16;
using j2kmarkers::Be32;
using j2kmarkers::FindCodeStream;
using j2kmarkers::ReadAt;

constexpr size_t kMaxTiles = 1u << 20;

// Steps from the start of the code stream over SOC and the main header to the first tile
// part. False when a marker is missing or a segment length is impossible.
bool SkipMainHeader(CxFile* file, long long& pos) {
  BYTE marker[4];
  if (!ReadAt(file, pos, marker, 2) || Be16(marker) != 0xFF4F) return false;
  pos += 2;
  for (;;) {
    if (!ReadAt(file, pos, marker, 4) || marker[0] != 0xFF) return false;
    if (Be16(marker) == 0xFF90) return true;
    const uint32_t length = Be16(marker + 2);
    if (length < 2) return false;
    pos += 2 + length;
  }
}

// The reference grid and its tiles, from the SIZ segment after SOC.
struct TileGrid : j2kmarkers::SizGrid {
  uint64_t across = 0, down = 0;
  uint64_t dy = 1;  // the first component's row step
};

// False when the code stream at `pos` does not begin with SOC and SIZ, or its tiles
// cannot cover the image.
bool ReadTileGrid(CxFile* file, long long pos, TileGrid& g) {
  // SOC, then the SIZ segment: Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz, Csiz and
  // the first component's Ssiz XRsiz YRsiz.
  BYTE siz[4 + 4 + 32 + 2 + 3];
  if (!ReadAt(file, pos, siz, sizeof(siz)) || Be16(siz) != 0xFF4F || Be16(siz + 2) != 0xFF51) return false;
  static_cast<j2kmarkers::SizGrid&>(g) = j2kmarkers::ReadSizGrid(siz + 8);
  g.dy = siz[sizeof(siz) - 1];
  if (g.dy == 0 || g.yosiz >= g.ysiz) return false;
  if (g.xt == 0 || g.yt == 0 || g.xto >= g.xsiz || g.yto >= g.ysiz) return false;
  g.across = (g.xsiz - g.xto + g.xt - 1) / g.xt;
  g.down = (g.ysiz - g.yto + g.yt - 1) / g.yt;
  return true;
}

struct TileState {
  bool seen = false;
  bool whole = true;      // every tile part seen lies in the file
  bool lastSeen = false;  // the part numbered last of the tile's declared count was seen
};

}  // namespace

long long J2kCompleteRows(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  if (start < 0 || fileSize <= start || !FindCodeStream(file, start, fileSize, jp2, pos, end)) return -1;
  TileGrid grid;
  if (!ReadTileGrid(file, pos, grid)) return -1;
  const uint64_t ysiz = grid.ysiz, yt = grid.yt, yto = grid.yto;
  const uint64_t across = grid.across, down = grid.down;
  if (across * down > kMaxTiles) return -1;
  std::vector<TileState> tiles(static_cast<size_t>(across * down));

  if (!SkipMainHeader(file, pos)) return -1;
  BYTE marker[12];
  // Tile parts: SOT, Lsot, Isot, Psot, TPsot, TNsot. A Psot of 0 runs to the end marker.
  BYTE last[2] = {};
  const bool endMarker = ReadAt(file, end - 2, last, 2) && Be16(last) == 0xFFD9;
  bool reachedEnd = false;
  while (pos + 12 <= end && ReadAt(file, pos, marker, 12)) {
    if (Be16(marker) == 0xFFD9) {
      reachedEnd = true;
      break;
    }
    if (Be16(marker) != 0xFF90 || Be16(marker + 2) != 10) break;
    const uint32_t index = Be16(marker + 4);
    const uint32_t length = Be32(marker + 6);
    if (index >= tiles.size() || (length != 0 && length < 14)) break;
    TileState& tile = tiles[index];
    const long long partEnd = length == 0 ? end - 2 : pos + length;
    const bool whole = length == 0 ? endMarker : partEnd <= end;
    tile.seen = true;
    tile.whole = tile.whole && whole;
    if (marker[11] != 0 && marker[10] + 1 == marker[11]) tile.lastSeen = true;
    if (!whole) break;
    pos = partEnd;
    if (pos + 2 <= end && ReadAt(file, pos, last, 2) && Be16(last) == 0xFFD9) {
      reachedEnd = true;
      break;
    }
  }

  // Leading rows of tiles that are whole, as an edge on the reference grid, then as rows of
  // the first component.
  uint64_t edge = std::max(yto, grid.yosiz);
  for (uint64_t row = 0; row < down; ++row) {
    const auto first = tiles.begin() + static_cast<long>(row * across);
    const bool whole = std::all_of(first, first + static_cast<long>(across), [&](const TileState& t) {
      return t.seen && t.whole && (t.lastSeen || reachedEnd);
    });
    if (!whole) break;
    edge = std::min<uint64_t>(ysiz, yto + (row + 1) * yt);
  }
  const uint64_t dy = grid.dy;
  const uint64_t top = (grid.yosiz + dy - 1) / dy;
  const uint64_t bottom = (edge + dy - 1) / dy;
  const uint64_t height = (ysiz + dy - 1) / dy - top;
  return static_cast<long long>(std::min<uint64_t>(bottom > top ? bottom - top : 0, height));
}

long long J2kTilePartOvershoot(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  if (start < 0 || fileSize <= start || !FindCodeStream(file, start, fileSize, jp2, pos, end)) return -1;
  // OpenJPEG reads the code stream on to the end of the file, whatever length its box
  // states: so are its tile parts measured, or one behind a short box escapes the bound.
  end = fileSize;
  if (!SkipMainHeader(file, pos)) return -1;
  BYTE marker[12];
  while (pos + 12 <= end && ReadAt(file, pos, marker, 12)) {
    if (Be16(marker) != 0xFF90 || Be16(marker + 2) != 10) return 0;
    const uint32_t length = Be32(marker + 6);
    if (length == 0) return 0;  // runs to the end marker: nothing declared beyond the file
    if (length < 14) return -1;
    if (pos + length > end) return pos + length - end;
    pos += length;
  }
  return 0;
}

long long J2kLargestTilePartOvershoot(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  if (start < 0 || fileSize <= start || !FindCodeStream(file, start, fileSize, jp2, pos, end)) return -1;
  end = fileSize;
  // Every SOT segment in the stream, wherever it stands: packet data never holds the bytes
  // FF 90 (they are stuffed), so what matches is a marker OpenJPEG may reach.
  constexpr size_t kChunk = 64 * 1024, kSot = 12;
  std::vector<BYTE> buffer(kChunk + kSot);
  long long largest = 0;
  for (long long at = pos; at + static_cast<long long>(kSot) <= end; at += kChunk) {
    const size_t n = static_cast<size_t>(std::min<long long>(end - at, kChunk + kSot));
    if (!ReadAt(file, at, buffer.data(), n)) return -1;
    for (size_t i = 0; i + kSot <= n && i < kChunk; ++i) {
      const BYTE* m = buffer.data() + i;
      if (m[0] != 0xFF || m[1] != 0x90 || m[2] != 0 || m[3] != 10) continue;
      const long long length = Be32(m + 6);
      largest = std::max(largest, at + static_cast<long long>(i) + length - end);
    }
  }
  return largest;
}

unsigned long long J2kDeclaredTiles(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  TileGrid grid;
  const bool found = start >= 0 && fileSize > start && FindCodeStream(file, start, fileSize, jp2, pos, end) &&
                     ReadTileGrid(file, pos, grid);
  file->Seek(start, SEEK_SET);
  return found ? grid.across * grid.down : 0;
}

namespace {

enum class Walk { Cut, Stopped, Broken };

// Steps over the marker segments from `pos` up to the marker `stop` (pos is left on it):
// Cut when they run past `fileEnd` first, Broken at a byte that is no marker or a length
// that is impossible (a damaged file, not a cut one).
Walk WalkSegments(CxFile* file, long long& pos, long long fileEnd, uint32_t stop) {
  BYTE head[4];
  for (;;) {
    if (pos + 2 > fileEnd) return Walk::Cut;
    if (!ReadAt(file, pos, head, 2) || head[0] != 0xFF) return Walk::Broken;
    if (Be16(head) == stop) return Walk::Stopped;
    if (pos + 4 > fileEnd) return Walk::Cut;
    if (!ReadAt(file, pos, head, 4) || Be16(head + 2) < 2) return Walk::Broken;
    pos += 2 + Be16(head + 2);
  }
}

// Steps over the JP2 boxes before the code stream to its first byte.
Walk WalkBoxes(CxFile* file, long long& pos, long long fileEnd) {
  BYTE head[8];
  for (;;) {
    if (pos + 8 > fileEnd) return Walk::Cut;
    if (!ReadAt(file, pos, head, 8)) return Walk::Broken;
    const uint32_t length = Be32(head);
    if (std::memcmp(head + 4, "jp2c", 4) == 0) {
      pos += length == 1 ? 16 : 8;
      return Walk::Stopped;
    }
    // An extended or open-ended box before the code stream: not for this walk to judge.
    if (length < 8) return Walk::Broken;
    if (static_cast<long long>(length) > fileEnd - pos) return Walk::Cut;
    pos += length;
  }
}

}  // namespace

bool J2kHeaderCutShort(CxFile* file, LONG start, bool jp2) {
  const long long fileEnd = file->Size();
  long long pos = start;
  Walk walk = jp2 ? WalkBoxes(file, pos, fileEnd) : Walk::Stopped;
  // SOC, the main header up to the first tile part (SOT), and that part's header up to SOD.
  if (walk == Walk::Stopped) walk = WalkSegments(file, pos, fileEnd, 0xFF4F);
  if (walk == Walk::Stopped) {
    pos += 2;
    walk = WalkSegments(file, pos, fileEnd, 0xFF90);
  }
  if (walk == Walk::Stopped) {
    pos += 12;
    walk = WalkSegments(file, pos, fileEnd, 0xFF93);
  }
  file->Seek(start, SEEK_SET);
  return walk == Walk::Cut;
}

unsigned long long J2kDeclaredHeight(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  // SOC, SIZ up to its first component: Ysiz, YOsiz and that component's YRsiz.
  BYTE siz[4 + 4 + 32 + 2 + 3];
  const bool found = start >= 0 && fileSize > start && FindCodeStream(file, start, fileSize, jp2, pos, end) &&
                     ReadAt(file, pos, siz, sizeof(siz)) && Be16(siz) == 0xFF4F && Be16(siz + 2) == 0xFF51;
  file->Seek(start, SEEK_SET);
  if (!found) return 0;
  const uint64_t ysiz = Be32(siz + 12), yosiz = Be32(siz + 20), dy = siz[sizeof(siz) - 1];
  if (dy == 0 || yosiz >= ysiz) return 0;
  return (ysiz + dy - 1) / dy - (yosiz + dy - 1) / dy;
}

bool J2kEndsWithEndMarker(CxFile* file, LONG start, bool jp2) {
  const LONG fileSize = file->Size();
  long long pos = 0, end = 0;
  BYTE last[2] = {};
  const bool found = start >= 0 && fileSize > start && FindCodeStream(file, start, fileSize, jp2, pos, end) &&
                     end - pos >= 2 && ReadAt(file, end - 2, last, 2);
  file->Seek(start, SEEK_SET);
  return found && Be16(last) == 0xFFD9;
}
