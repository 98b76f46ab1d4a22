#include "imagecodecs/CxRasterWMF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterWMFPlayer.h"
#include "platform/GdiCanvas.h"

namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr DWORD kEmfSignature = 0x464D4520;
constexpr LONG kMaxSide = 4000;
// The screen resolution of the playback surface.
constexpr LONG kScreenDpi = 96;
constexpr COLORREF kWindowColor = RGB(255, 255, 255);
constexpr long long kMaxMetafileBytes = 1LL << 27;

short S16(const BYTE* p) { return static_cast<short>(codecguard::Le16(p)); }
LONG S32(const BYTE* p) { return static_cast<LONG>(codecguard::Le32(p)); }

struct WmfHeader {
  short left, top, right, bottom;
  WORD inch;
};

// Drawing work a file may cause, in pixels of a plain fill (the canvas charges other work
// by its cost against that): enough to fill the canvas many times over, more for a longer
// file, never more than a ceiling that the sanitizer build plays through in a second or two.
long long WorkBudget(LONG width, LONG height, size_t bytes) {
  const long long pixels = static_cast<long long>(width) * height;
  return std::min<long long>(300LL * 1000 * 1000, 12 * pixels + 256 * static_cast<long long>(bytes) + 1000000);
}

}  // namespace

bool CxRasterWMF::Decode(CxFile* file, LONG forcedWidth, LONG forcedHeight) {
  if (!file) return false;
  try {
    const LONG start = file->Tell();
    const long long total = codecguard::BytesLeft(file);
    if (total > kMaxMetafileBytes) throw "corrupted WMF";
    std::vector<BYTE> data;
    bool placeable = false;
    WmfHeader wmf{};
    LONG emfBounds[4] = {};
    double emfPixelsPerMm[2] = {0, 0};
    LONG width = 0, height = 0;
    size_t firstRecord = 0;
    BYTE head[40];
    if (file->Read(head, 1, 40) == 40 && codecguard::Le32(head) == kPlaceableKey) {
      WORD sum = 0;
      for (int i = 0; i < 10; ++i) sum ^= codecguard::Le16(head + 2 * i);
      wmf = WmfHeader{S16(head + 6), S16(head + 8), S16(head + 10), S16(head + 12), codecguard::Le16(head + 14)};
      const WORD type = codecguard::Le16(head + 22), headerWords = codecguard::Le16(head + 24);
      const long long bytes = 2LL * codecguard::Le32(head + 28);
      if (sum == codecguard::Le16(head + 20) && wmf.inch >= 1 && wmf.inch <= 2540 && (type == 1 || type == 2) &&
          headerWords >= 9 && bytes >= 18 && bytes <= total - 22) {
        placeable = true;
        data.resize(static_cast<size_t>(bytes));
        file->Seek(start + 22, SEEK_SET);
        if (file->Read(data.data(), 1, data.size()) != data.size()) throw "corrupted WMF";
        firstRecord = std::min<size_t>(data.size(), headerWords * 2u);
        width = static_cast<LONG>((std::abs(wmf.right - wmf.left) * kScreenDpi + wmf.inch / 2) / wmf.inch);
        height = static_cast<LONG>((std::abs(wmf.bottom - wmf.top) * kScreenDpi + wmf.inch / 2) / wmf.inch);
      }
    }
    if (!placeable) {
      file->Seek(start, SEEK_SET);
      BYTE emf[88];
      if (file->Read(emf, 1, sizeof(emf)) != sizeof(emf) || codecguard::Le32(emf) != 1 ||
          codecguard::Le32(emf + 40) != kEmfSignature)
        throw "corrupted WMF";
      const long long bytes = codecguard::Le32(emf + 48);
      if (bytes < 88 || bytes > total) throw "corrupted WMF";
      for (int i = 0; i < 4; ++i) emfBounds[i] = S32(emf + 8 + 4 * i);
      // The reference device: pixels and millimetres, for the metric mapping modes.
      for (int i = 0; i < 2; ++i) {
        const LONG pixels = S32(emf + 72 + 4 * i), mm = S32(emf + 80 + 4 * i);
        if (pixels > 0 && mm > 0) emfPixelsPerMm[i] = static_cast<double>(pixels) / mm;
      }
      const long long w = static_cast<long long>(emfBounds[2]) - emfBounds[0];
      const long long h = static_cast<long long>(emfBounds[3]) - emfBounds[1];
      if (w < 0 || h < 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) throw "corrupted WMF";
      width = static_cast<LONG>(w);
      height = static_cast<LONG>(h);
      data.resize(static_cast<size_t>(bytes));
      file->Seek(start, SEEK_SET);
      if (file->Read(data.data(), 1, data.size()) != data.size()) throw "corrupted WMF";
    }
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = width;
      header.biHeight = height;
      info.type = FormatWmf;
      SetLastError("output dimensions returned");
      return true;
    }
    if (width == 0 || height == 0) throw "empty WMF";
    if (forcedWidth > 0) width = forcedWidth;
    if (forcedHeight > 0) height = forcedHeight;
    if (width > kMaxSide) {
      height = std::max<LONG>(1, static_cast<LONG>(static_cast<long long>(height) * kMaxSide / width));
      width = kMaxSide;
    }
    if (height > kMaxSide) {
      width = std::max<LONG>(1, static_cast<LONG>(static_cast<long long>(width) * kMaxSide / height));
      height = kMaxSide;
    }
    // The picture is drawn straight into the image's rows, the top one stored last; a file
    // that turns out to draw nothing leaves the image as it found it.
    const BITMAPINFOHEADER before = header;
    const auto abandon = [&] {
      Destroy();
      header = before;
    };
    if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, FormatWmf)) throw "";
    GdiCanvas canvas(GetRowUnchecked(height - 1), -static_cast<ptrdiff_t>(GetRowStride()), width, height, kWindowColor);
    canvas.SetBudget(WorkBudget(width, height, data.size()));
    unplayed = 0;
    firstUnplayed.clear();
    if (placeable) {
      MetafilePlayer player(canvas, info.cancel, wmf.left, wmf.top, static_cast<double>(wmf.right) - wmf.left,
                            static_cast<double>(wmf.bottom) - wmf.top);
      PlayWmfRecords(data, firstRecord, player);
      Tally(player);
    } else {
      MetafilePlayer player(canvas, info.cancel, emfBounds[0], emfBounds[1],
                            static_cast<double>(emfBounds[2]) - emfBounds[0],
                            static_cast<double>(emfBounds[3]) - emfBounds[1], emfPixelsPerMm[0], emfPixelsPerMm[1]);
      PlayEmfRecords(data, player);
      Tally(player);
    }
    if (info.cancel) {
      abandon();
      throw "Cancelled";
    }
    // A picture cut short by the work limit: what follows the limit counts as not played,
    // and the text says the picture is incomplete, as a cut file's does.
    const bool cut = canvas.Exhausted();
    if (cut && unplayed++ == 0) firstUnplayed = "drawing work limit";
    if (drawnRecords == 0 && unplayed > 0) {
      // Nothing was drawn: an empty picture must not pass for the file's content.
      abandon();
      const std::string text = cut ? std::string("WMF: the drawing work limit was reached before anything was drawn")
                                   : "unsupported metafile record " + firstUnplayed;
      SetLastError(text.c_str());
      return false;
    }
    if (cut) {
      const std::string text = "WMF: picture incomplete: playback stopped at the drawing work limit, in drawing record " +
                               std::to_string(drawnRecords);
      SetLastError(text.c_str());
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

void CxRasterWMF::Tally(const MetafilePlayer& player) {
  drawnRecords = player.DrawnCount();
  unplayed = player.UnplayedCount();
  firstUnplayed = player.FirstUnplayed();
}

bool CxRasterWMF::Encode(CxFile* file) {
  if (file) SetLastError("Save WMF not supported");
  return false;
}
