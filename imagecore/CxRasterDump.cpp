// Serialisation of a whole CxRaster into one buffer and back. The information block is
// written field by field in a fixed order without its pointer fields, so a dump never
// carries an address and reading one back never trusts one. Reading is bounded by the
// buffer size and rejects any size or depth that creation would not make.
#include <algorithm>
#include <cstring>

#include "imagecore/CxRaster.h"

namespace {

// Writes into a buffer, or only counts when there is none.
struct DumpSink {
  BYTE* out;
  size_t count = 0;
  void Put(const void* data, size_t size) {
    if (out && size) std::memcpy(out + count, data, size);
    count += size;
  }
  template <typename T>
  void Value(const T& v) {
    Put(&v, sizeof(T));
  }
  void Flag(bool set) { Value(static_cast<BYTE>(set ? 1 : 0)); }
};

struct DumpSource {
  const BYTE* in;
  const BYTE* end;
  bool Get(void* data, size_t size) {
    if (static_cast<size_t>(end - in) < size) return false;
    if (size) std::memcpy(data, in, size);
    in += size;
    return true;
  }
  template <typename T>
  bool Value(T& v) {
    return Get(&v, sizeof(T));
  }
  bool Holds(unsigned long long size) const { return static_cast<unsigned long long>(end - in) >= size; }
};

// Nesting of layers and frames that a dump may carry; deeper dumps are refused.
constexpr int kMaxDumpDepth = 8;

// The value fields of the information block, in dump order.
template <typename Io, typename Info>
bool VisitInfo(Io& io, Info& info) {
  bool ok = true;
  auto v = [&](auto& field) { ok = ok && io.Value(field); };
  v(info.type);
  v(info.lastError);
  v(info.progress);
  v(info.cancel);
  v(info.backgroundIndex);
  v(info.backgroundColor);
  v(info.jpegQuality);
  v(info.jpegScale);
  v(info.frameIndex);
  v(info.frameCount);
  v(info.frameDelay);
  v(info.xDpi);
  v(info.yDpi);
  v(info.selectionBox);
  v(info.alphaMax);
  v(info.alphaPaletteEnabled);
  v(info.enabled);
  v(info.xOffset);
  v(info.yOffset);
  v(info.codecOptions);
  v(info.layerCount);
  v(info.flags);
  v(info.disposalMethod);
  v(info.retrieveAllFrames);
  v(info.littleEndian);
  v(info.exif);
  return ok;
}

// The sink's Value takes const fields; this adapter lets VisitInfo serve both ways.
struct ConstSink {
  DumpSink& sink;
  template <typename T>
  bool Value(const T& v) {
    sink.Value(v);
    return true;
  }
};

}  // namespace

size_t CxRaster::DumpInto(BYTE* out) const {
  DumpSink sink{out};
  sink.Value(header);
  ConstSink writer{sink};
  VisitInfo(writer, info);
  sink.Value(fileFormat);
  sink.Flag(dib != nullptr);
  if (dib) sink.Put(dib, GetDibSize());
  sink.Flag(alpha != nullptr);
  if (alpha) sink.Put(alpha, PlaneSize());
  sink.Flag(selection != nullptr);
  if (selection) sink.Put(selection, PlaneSize());
  for (const ImageList* list : {&Layers(), &Frames()}) {
    sink.Flag(!list->empty());
    if (list->empty()) continue;
    sink.Value(static_cast<DWORD>(list->size()));
    for (const auto& image : *list) sink.count += image->DumpInto(out ? out + sink.count : nullptr);
  }
  return sink.count;
}

size_t CxRaster::GetDumpSize() const { return DumpInto(nullptr); }

size_t CxRaster::Dump(BYTE* destination) const {
  if (!destination) return 0;
  return DumpInto(destination);
}

size_t CxRaster::UnDump(const BYTE* source, size_t size) {
  if (!source) return 0;
  const BYTE* in = source;
  if (!UnDumpFrom(in, source + size, 0)) {
    DestroyFrames();
    Destroy();
    SetLastError("CxRaster::UnDump : the dump is cut short or malformed");
    return 0;
  }
  return static_cast<size_t>(in - source);
}

bool CxRaster::UnDumpFrom(const BYTE*& in, const BYTE* end, int depth) {
  if (depth > kMaxDumpDepth) return false;
  if (!DestroyFrames() || !Destroy()) return false;
  DumpSource src{in, end};
  BITMAPINFOHEADER stored{};
  ImageInfo storedInfo{};
  DWORD storedFormat = 0;
  BYTE hasDib = 0;
  if (!src.Value(stored) || !VisitInfo(src, storedInfo) || !src.Value(storedFormat) || !src.Value(hasDib)) return false;
  storedInfo.lastError[kLastErrorSize - 1] = '\0';

  header = stored;
  CopyValueFields(storedInfo);
  fileFormat = storedFormat;
  if (hasDib) {
    const WORD bpp = stored.biBitCount;
    if (stored.biWidth <= 0 || stored.biHeight <= 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)) return false;
    // A block the bytes left cannot fill is refused before it is made: a few bytes that
    // declare a huge image must not cost its memory.
    if (!src.Holds(DibBlockBytes(static_cast<DWORD>(stored.biWidth), static_cast<DWORD>(stored.biHeight), bpp)))
      return false;
    if (!Create(static_cast<DWORD>(stored.biWidth), static_cast<DWORD>(stored.biHeight), bpp, storedInfo.type))
      return false;
    if (header.biSizeImage != stored.biSizeImage || header.biClrUsed != stored.biClrUsed) return false;
    fileFormat = storedFormat;
    if (!src.Get(dib, GetDibSize())) return false;
    // The block's own header must describe this block, whatever the dump said.
    std::memcpy(dib, &header, sizeof(header));
  } else {
    header = BITMAPINFOHEADER{};
    header.biXPelsPerMeter = stored.biXPelsPerMeter;
    header.biYPelsPerMeter = stored.biYPelsPerMeter;
  }

  BYTE hasAlpha = 0;
  if (!src.Value(hasAlpha)) return false;
  if (hasAlpha && (!src.Holds(PlaneSize()) || !CreateAlphaPlane() || !src.Get(alpha, PlaneSize()))) return false;
  BYTE hasSelection = 0;
  if (!src.Value(hasSelection)) return false;
  if (hasSelection) {
    if (!src.Holds(PlaneSize()) || !CreateSelectionPlane() || !src.Get(selection, PlaneSize())) return false;
    info.selectionBox = storedInfo.selectionBox;
  }

  for (ImageList* list : {&ownedLayers, &ownedFrames}) {
    BYTE present = 0;
    if (!src.Value(present)) return false;
    if (!present) continue;
    DWORD count = 0;
    if (!src.Value(count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      auto image = std::make_unique<CxRaster>(0);
      if (!image->UnDumpFrom(src.in, end, depth + 1)) return false;
      if (list == &ownedLayers) image->info.parent = this;
      list->push_back(std::move(image));
    }
  }
  // The counts are what the dump holds: a stored count with no frames behind it would send
  // a caller paging by GetFrameCount through frames that are not there.
  info.layerCount = static_cast<LONG>(ownedLayers.size());
  info.frameCount = static_cast<LONG>(ownedFrames.size());
  in = src.in;
  return true;
}
