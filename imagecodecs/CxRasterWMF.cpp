#include "imagecodecs/CxRasterWMF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "platform/GdiCanvas.h"

namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr DWORD kEmfSignature = 0x464D4520;
constexpr LONG kMaxSide = 4000;
// The screen resolution of the playback surface.
constexpr LONG kScreenDpi = 96;
constexpr COLORREF kWindowColor = RGB(255, 255, 255);
constexpr size_t kMaxObjects = 4096;
constexpr long long kMaxMetafileBytes = 1LL << 27;

struct GdiObject {
  enum Kind { None, Pen, Brush, Other } kind = None;
  bool visible = true;
  COLORREF color = 0;
  int width = 1;
};

short S16(const BYTE* p) { return static_cast<short>(codecguard::Le16(p)); }
LONG S32(const BYTE* p) { return static_cast<LONG>(codecguard::Le32(p)); }

// Logical coordinates to canvas pixels through the window origin and extent.
struct Mapping {
  double orgX = 0, orgY = 0, extX = 1, extY = 1;
  double scaleX = 1, scaleY = 1;
  void Fit(LONG width, LONG height) {
    scaleX = extX != 0 ? width / extX : 0;
    scaleY = extY != 0 ? height / extY : 0;
  }
  GdiPointD Map(double x, double y) const { return {(x - orgX) * scaleX, (y - orgY) * scaleY}; }
};

void Select(GdiCanvas& canvas, const GdiObject& o) {
  if (o.kind == GdiObject::Pen) canvas.SetPen(o.visible, o.color, o.width);
  if (o.kind == GdiObject::Brush) canvas.SetBrush(o.visible, o.color);
}

struct WmfHeader {
  short left, top, right, bottom;
  WORD inch;
};

// ---- placeable WMF -----------------------------------------------------------------------

void PlayWmf(const std::vector<BYTE>& data, size_t first, const WmfHeader& h, GdiCanvas& canvas, const DWORD& cancel) {
  Mapping map;
  map.orgX = h.left;
  map.orgY = h.top;
  map.extX = h.right - h.left;
  map.extY = h.bottom - h.top;
  map.Fit(canvas.Width(), canvas.Height());
  std::vector<GdiObject> objects;
  size_t pos = first;
  while (pos + 6 <= data.size() && !canvas.Exhausted() && !cancel) {
    const DWORD words = codecguard::Le32(&data[pos]);
    const WORD function = codecguard::Le16(&data[pos + 4]);
    if (words < 3 || words > (data.size() - pos) / 2) break;
    const BYTE* p = &data[pos + 6];
    const size_t params = words - 3;  // 16-bit parameters
    pos += static_cast<size_t>(words) * 2;
    auto arg = [&](size_t i) -> double { return i < params ? S16(p + 2 * i) : 0; };
    auto create = [&](const GdiObject& o) {
      for (GdiObject& slot : objects)
        if (slot.kind == GdiObject::None) {
          slot = o;
          return;
        }
      if (objects.size() < kMaxObjects) objects.push_back(o);
    };
    switch (function) {
      case 0x0000: return;
      case 0x020B: map.orgY = arg(0); map.orgX = arg(1); break;
      case 0x020C:
        map.extY = arg(0);
        map.extX = arg(1);
        map.Fit(canvas.Width(), canvas.Height());
        break;
      case 0x0106: canvas.SetAlternateFill(arg(0) != 2); break;
      case 0x02FA: {
        if (params < 5) break;
        GdiObject o;
        o.kind = GdiObject::Pen;
        o.visible = (codecguard::Le16(p) & 0x0F) != 5;
        o.width = static_cast<int>(std::clamp(std::fabs(arg(1) * map.scaleX) + 0.5, 1.0, 64.0));
        o.color = codecguard::Le32(p + 6) & 0xFFFFFF;
        create(o);
        break;
      }
      case 0x02FC: {
        if (params < 3) break;
        GdiObject o;
        o.kind = GdiObject::Brush;
        o.visible = codecguard::Le16(p) != 1;
        o.color = codecguard::Le32(p + 2) & 0xFFFFFF;
        create(o);
        break;
      }
      case 0x00F7: case 0x01F9: case 0x0142: case 0x02FB: case 0x06FF: {
        GdiObject o;
        o.kind = GdiObject::Other;
        create(o);
        break;
      }
      case 0x012D: {
        const size_t i = static_cast<WORD>(arg(0));
        if (i < objects.size()) Select(canvas, objects[i]);
        break;
      }
      case 0x01F0: {
        const size_t i = static_cast<WORD>(arg(0));
        if (i < objects.size()) objects[i] = GdiObject{};
        break;
      }
      case 0x0214: { const GdiPointD q = map.Map(arg(1), arg(0)); canvas.MoveTo(q.x, q.y); break; }
      case 0x0213: { const GdiPointD q = map.Map(arg(1), arg(0)); canvas.LineTo(q.x, q.y); break; }
      case 0x0324:
      case 0x0325: {
        const size_t n = std::min<size_t>(static_cast<WORD>(arg(0)), (params - std::min<size_t>(params, 1)) / 2);
        std::vector<GdiPointD> pts;
        for (size_t i = 0; i < n; ++i) pts.push_back(map.Map(arg(1 + 2 * i), arg(2 + 2 * i)));
        if (function == 0x0324) canvas.Polygon(pts);
        else canvas.Polyline(pts);
        break;
      }
      case 0x0538: {
        const size_t polys = static_cast<WORD>(arg(0));
        size_t at = 1 + polys;
        for (size_t k = 0; k < polys && at <= params; ++k) {
          const size_t n = static_cast<WORD>(arg(1 + k));
          if (at + 2 * n > params) break;
          std::vector<GdiPointD> pts;
          for (size_t i = 0; i < n; ++i) pts.push_back(map.Map(arg(at + 2 * i), arg(at + 2 * i + 1)));
          canvas.Polygon(pts);
          at += 2 * n;
        }
        break;
      }
      case 0x041B:
      case 0x0418: {
        const GdiPointD a = map.Map(arg(3), arg(2)), b = map.Map(arg(1), arg(0));
        if (function == 0x041B) canvas.Rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        else canvas.Ellipse(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        break;
      }
      default: break;  // records that do not draw line art are passed over
    }
  }
}

// ---- enhanced metafile -----------------------------------------------------------------

GdiObject StockObject(DWORD index) {
  GdiObject o;
  switch (index & 0x7FFFFFFF) {
    case 0: o.kind = GdiObject::Brush; o.color = RGB(255, 255, 255); break;
    case 1: o.kind = GdiObject::Brush; o.color = RGB(192, 192, 192); break;
    case 2: o.kind = GdiObject::Brush; o.color = RGB(128, 128, 128); break;
    case 3: o.kind = GdiObject::Brush; o.color = RGB(64, 64, 64); break;
    case 4: o.kind = GdiObject::Brush; o.color = RGB(0, 0, 0); break;
    case 5: o.kind = GdiObject::Brush; o.visible = false; break;
    case 6: o.kind = GdiObject::Pen; o.color = RGB(255, 255, 255); break;
    case 7: o.kind = GdiObject::Pen; o.color = RGB(0, 0, 0); break;
    case 8: o.kind = GdiObject::Pen; o.visible = false; break;
    default: break;
  }
  return o;
}

void PlayEmf(const std::vector<BYTE>& data, const LONG bounds[4], GdiCanvas& canvas, const DWORD& cancel) {
  Mapping map;
  map.orgX = bounds[0];
  map.orgY = bounds[1];
  map.extX = static_cast<double>(bounds[2]) - bounds[0];
  map.extY = static_cast<double>(bounds[3]) - bounds[1];
  map.Fit(canvas.Width(), canvas.Height());
  std::map<DWORD, GdiObject> objects;
  size_t pos = 0;
  while (pos + 8 <= data.size() && !canvas.Exhausted() && !cancel) {
    const DWORD type = codecguard::Le32(&data[pos]);
    const DWORD size = codecguard::Le32(&data[pos + 4]);
    if (size < 8 || size % 4 || size > data.size() - pos) break;
    const BYTE* p = &data[pos + 8];
    const size_t n = size - 8;
    pos += size;
    auto l = [&](size_t i) -> double { return 4 * i + 4 <= n ? S32(p + 4 * i) : 0; };
    switch (type) {
      case 14: return;
      case 9: map.extX = l(0); map.extY = l(1); map.Fit(canvas.Width(), canvas.Height()); break;
      case 10: map.orgX = l(0); map.orgY = l(1); break;
      case 19: canvas.SetAlternateFill(l(0) != 2); break;
      case 27: { const GdiPointD q = map.Map(l(0), l(1)); canvas.MoveTo(q.x, q.y); break; }
      case 54: { const GdiPointD q = map.Map(l(0), l(1)); canvas.LineTo(q.x, q.y); break; }
      case 3: case 4: case 86: case 87: {
        if (n < 20) break;
        const bool small = type >= 86;
        const size_t count = codecguard::Le32(p + 16);
        const size_t each = small ? 4 : 8;
        if (count > (n - 20) / each) break;
        std::vector<GdiPointD> pts;
        for (size_t i = 0; i < count; ++i) {
          const BYTE* q = p + 20 + i * each;
          pts.push_back(small ? map.Map(S16(q), S16(q + 2)) : map.Map(S32(q), S32(q + 4)));
        }
        if (type == 3 || type == 86) canvas.Polygon(pts);
        else canvas.Polyline(pts);
        break;
      }
      case 42: case 43: {
        const GdiPointD a = map.Map(l(0), l(1)), b = map.Map(l(2), l(3));
        if (type == 43) canvas.Rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        else canvas.Ellipse(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        break;
      }
      case 38: case 39: {
        if (n < 16 || objects.size() >= kMaxObjects) break;
        GdiObject o;
        const DWORD handle = codecguard::Le32(p);
        if (type == 38) {
          if (n < 20) break;
          o.kind = GdiObject::Pen;
          o.visible = (codecguard::Le32(p + 4) & 0x0F) != 5;
          o.width = static_cast<int>(std::clamp(std::fabs(l(2) * map.scaleX) + 0.5, 1.0, 64.0));
          o.color = codecguard::Le32(p + 16) & 0xFFFFFF;
        } else {
          o.kind = GdiObject::Brush;
          o.visible = codecguard::Le32(p + 4) != 1;
          o.color = codecguard::Le32(p + 8) & 0xFFFFFF;
        }
        objects[handle] = o;
        break;
      }
      case 37: {
        const DWORD handle = static_cast<DWORD>(l(0));
        if (handle & 0x80000000u) Select(canvas, StockObject(handle));
        else if (objects.count(handle)) Select(canvas, objects[handle]);
        break;
      }
      case 40: objects.erase(static_cast<DWORD>(l(0))); break;
      default: break;
    }
  }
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
    GdiCanvas canvas(width, height, kWindowColor);
    if (placeable) PlayWmf(data, firstRecord, wmf, canvas, info.cancel);
    else PlayEmf(data, emfBounds, canvas, info.cancel);
    if (info.cancel) throw "Cancelled";
    if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, FormatWmf)) throw "";
    for (LONG y = 0; y < height; ++y) {
      const BYTE* src = canvas.RowRgb(y);
      BYTE* dst = GetRowUnchecked(height - 1 - y);
      for (LONG x = 0; x < width; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterWMF::Encode(CxFile* file) {
  if (file) SetLastError("Save WMF not supported");
  return false;
}
