// Record and life cycle of CxRaster: creation, copy, sharing, transfer and destruction.
#include "imagecore/CxRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/LargeBlocks.h"

namespace {

constexpr const char* kErrZeroSize = "CxRaster::Create : width and height must be greater than zero";
constexpr const char* kErrNoMemory = "CxRaster::Create can't allocate memory";
constexpr const char* kErrTooLarge = "CxRaster::Create : image too large (pixel block above 2 GB)";
constexpr const char* kErrPlaneMemory = "CxRaster::Copy can't allocate memory for the selection or alpha plane";
constexpr const char* kErrShallowCopy = "CxRaster::Copy : a shallow copy cannot take buffers of its own";

// Blocks are addressed with 32-bit strides and sizes in the header; keep them below 2^31.
constexpr unsigned long long kMaxBlockBytes = 0x80000000ULL;

DWORD RoundBpp(DWORD bpp) {
  if (bpp <= 1) return 1;
  if (bpp <= 4) return 4;
  if (bpp <= 8) return 8;
  return 24;
}

DWORD ColorsOfBpp(DWORD bpp) { return bpp == 24 ? 0 : (1u << bpp); }

// Bytes of a row of pixels of a rounded depth: whole 32-bit words.
unsigned long long RowStride(DWORD width, DWORD bpp) {
  return ((static_cast<unsigned long long>(width) * bpp + 31) >> 5) * 4;
}

}  // namespace

void FreeBlock(void* block) {
  if (block) std::free(block);
}

// The most negative LONG has no positive counterpart; it gives the largest LONG.
LONG AbsInt(LONG value) {
  if (value == INT32_MIN) return INT32_MAX;
  return value < 0 ? -value : value;
}

float PowerOf(float base, LONG exponent) {
  bool reciprocal = exponent < 0;
  unsigned long long e = reciprocal ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(exponent))
                                    : static_cast<unsigned long long>(exponent);
  float result = 1.0f;
  float factor = base;
  while (e) {
    if (e & 1) result *= factor;
    factor *= factor;
    e >>= 1;
  }
  return reciprocal ? 1.0f / result : result;
}

CxRaster::CxRaster(DWORD imageType) { Init(imageType); }

CxRaster::CxRaster(DWORD width, DWORD height, DWORD bpp, DWORD imageType) {
  Init(imageType);
  Create(width, height, bpp, imageType);
}

CxRaster::CxRaster(const CxRaster& source, bool copyPixels, bool copySelection, bool copyAlpha) {
  Init(source.GetType());
  Copy(source, copyPixels, copySelection, copyAlpha);
}

CxRaster& CxRaster::operator=(const CxRaster& source) {
  if (this != &source) Copy(source, true, true, true);
  return *this;
}

CxRaster::~CxRaster() {
  DestroyFrames();
  Destroy();
  ReleaseSharing();
}

void CxRaster::Init(DWORD imageType) {
  dib = selection = alpha = nullptr;
  ownedDib.reset();
  ownedSelection.reset();
  ownedAlpha.reset();
  companion.reset();
  ownedLayers.clear();
  ownedFrames.clear();
  header = BITMAPINFOHEADER{};
  info = ImageInfo{};
  info.jpegQuality = 90.0f;
  info.type = fileFormat = imageType;
  info.alphaMax = 255;
  info.backgroundIndex = -1;
  info.enabled = 1;
  info.jpegScale = 1;
  SetXDpi(96);
  SetYDpi(96);
  info.littleEndian = 1;
}

void CxRaster::SetLastError(const char* text) {
  std::strncpy(info.lastError, text, kLastErrorSize - 1);
  info.lastError[kLastErrorSize - 1] = '\0';
}

unsigned long long CxRaster::DibBlockBytes(DWORD width, DWORD height, DWORD bpp) {
  bpp = RoundBpp(bpp);
  return sizeof(BITMAPINFOHEADER) + ColorsOfBpp(bpp) * 4ULL + RowStride(width, bpp) * height;
}

BYTE* CxRaster::Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType) {
  if (!Destroy()) return nullptr;
  if (width == 0 || height == 0) {
    SetLastError(kErrZeroSize);
    return nullptr;
  }
  bpp = RoundBpp(bpp);
  const DWORD colors = ColorsOfBpp(bpp);
  const unsigned long long stride = RowStride(width, bpp);
  const unsigned long long pixelBytes = stride * height;
  const unsigned long long blockBytes = DibBlockBytes(width, height, bpp);
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || blockBytes >= kMaxBlockBytes) {
    SetLastError(kErrTooLarge);
    return nullptr;
  }
  info.rowStride = static_cast<LONG>(stride);
  info.type = fileFormat = imageType;

  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = static_cast<LONG>(width);
  header.biHeight = static_cast<LONG>(height);
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bpp);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixelBytes);
  header.biClrUsed = colors;

  // Zero-filled, so a new image never exposes stale memory. The block is readied before
  // it is cleared: cleared first (as calloc does with memory the heap had held before),
  // its pages would be mapped a fault at a time and the advice would come too late.
  Block block(static_cast<BYTE*>(std::malloc(static_cast<size_t>(blockBytes))));
  if (!block) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  PrepareFilledBlock(block.get(), static_cast<size_t>(blockBytes));
  std::memset(block.get(), 0, static_cast<size_t>(blockBytes));
  ownedDib = std::move(block);
  dib = ownedDib.get();
  std::memcpy(dib, &header, sizeof(header));
  info.pixels = dib + sizeof(BITMAPINFOHEADER) + colors * 4;
  return dib;
}

bool CxRaster::Destroy() {
  DestroyCompanion();
  if (IsShallow()) return false;
  DestroyLayers();
  ownedSelection.reset();
  ownedAlpha.reset();
  ownedDib.reset();
  selection = alpha = dib = nullptr;
  info.pixels = nullptr;
  return true;
}

bool CxRaster::DestroyFrames() {
  if (IsShallow()) return false;
  ownedFrames.clear();
  info.frameCount = 0;
  return true;
}

// A shallow copy forgets the borrowed views; it never frees them.
void CxRaster::ReleaseSharing() {
  if (!IsShallow()) return;
  dib = selection = alpha = nullptr;
  info.pixels = nullptr;
  info.shallowSource = nullptr;
}

// Takes the settings of another block but keeps this image's own ownership fields: its
// pixel pointer, sharing, parent, layer count and frame count.
void CxRaster::CopyValueFields(const ImageInfo& source) {
  BYTE* const pixels = info.pixels;
  CxRaster* const shallowSource = info.shallowSource;
  CxRaster* const parent = info.parent;
  const LONG layerCount = info.layerCount;
  const LONG frameCount = info.frameCount;
  info = source;
  info.pixels = pixels;
  info.shallowSource = shallowSource;
  info.parent = parent;
  info.layerCount = layerCount;
  info.frameCount = frameCount;
}

bool CxRaster::OwnsImage(const CxRaster* image) const {
  if (!image) return false;
  if (companion && (companion.get() == image || companion->OwnsImage(image))) return true;
  for (const ImageList* list : {&ownedLayers, &ownedFrames}) {
    for (const auto& child : *list) {
      if (child && (child.get() == image || child->OwnsImage(image))) return true;
    }
  }
  return false;
}

bool CxRaster::IsSharedBy(const CxRaster* image) const {
  for (const CxRaster* p = image ? image->info.shallowSource : nullptr; p; p = p->info.shallowSource) {
    if (p == this) return true;
  }
  return false;
}

bool CxRaster::CanShareFrom(const CxRaster* source) const {
  if (!source) return false;
  for (const CxRaster* p = source; p; p = p->info.shallowSource) {
    if (p == this || OwnsImage(p) || p->OwnsImage(this)) return false;
  }
  return true;
}

bool CxRaster::Copy(const CxRaster& source, bool copyPixels, bool copySelection, bool copyAlpha) {
  // A source that shares this image's buffers holds nothing this image has not already.
  if (&source == this || IsSharedBy(&source)) return true;
  if (OwnsImage(&source)) {
    // Re-creating this image would destroy the source first: copy through a temporary.
    CxRaster copy(0);
    if (!copy.Copy(source, copyPixels, copySelection, copyAlpha)) {
      SetLastError(copy.GetLastErrorText());
      return false;
    }
    return Transfer(copy, false);
  }
  if (source.IsShallow()) {
    if (!CanShareFrom(&source)) return false;
    ShareBuffersOf(const_cast<CxRaster*>(&source));
    return true;
  }
  if (IsShallow()) {
    SetLastError(kErrShallowCopy);
    return false;
  }
  header = source.header;
  CopyValueFields(source.info);
  if (!Create(static_cast<DWORD>(source.GetWidth()), static_cast<DWORD>(source.GetHeight()),
              static_cast<DWORD>(source.GetBpp()), source.GetType())) {
    return false;
  }
  if (copyPixels && source.dib) {
    std::memcpy(dib, source.dib, GetDibSize());
  } else if (source.dib && source.IsPaletteImage()) {
    SetPalette(source.GetPalette(), 256);
  }
  // A copy that silently lacks a plane asked for would lose the selection or transparency.
  const bool selectionCopied = !copySelection || !source.selection ||
                               CopyPlaneFrom(source.selection, ownedSelection, selection);
  const bool alphaCopied = !copyAlpha || !source.alpha || CopyPlaneFrom(source.alpha, ownedAlpha, alpha);
  if (!selectionCopied || !alphaCopied) {
    SetLastError(kErrPlaneMemory);
    return false;
  }
  return true;
}

CxRaster::Block CxRaster::NewPlane(size_t size) {
  Block plane(static_cast<BYTE*>(std::malloc(size ? size : 1)));
  if (plane) AdviseLargeBlock(plane.get(), size);
  return plane;
}

// Replaces one of this image's planes by a copy of source (PlaneSize() bytes); a plane
// whose allocation fails stays absent.
bool CxRaster::CopyPlaneFrom(const BYTE* source, Block& owned, BYTE*& view) {
  Block plane = NewPlane(PlaneSize());
  if (!plane) return false;
  std::memcpy(plane.get(), source, PlaneSize());
  owned = std::move(plane);
  view = owned.get();
  return true;
}

void CxRaster::ShareBuffersOf(CxRaster* source) {
  if (!CanShareFrom(source)) return;
  if (IsShallow()) {
    ReleaseSharing();
  } else {
    DestroyFrames();
    Destroy();
  }
  CxRaster* const parent = info.parent;
  header = source->header;
  info = source->info;
  info.parent = parent;
  dib = source->dib;
  selection = source->selection;
  alpha = source->alpha;
  info.pixels = source->info.pixels;
  info.shallowSource = source;
}

const CxRaster::ImageList& CxRaster::Layers() const {
  return IsShallow() ? info.shallowSource->Layers() : ownedLayers;
}

const CxRaster::ImageList& CxRaster::Frames() const {
  return IsShallow() ? info.shallowSource->Frames() : ownedFrames;
}

bool CxRaster::Transfer(CxRaster& source, bool withFrames) {
  if (&source == this) return true;
  // Destroying this image would destroy the source; taking an owner's layers into one of
  // them would make the image own itself.
  if (OwnsImage(&source) || source.OwnsImage(this)) return false;
  // A shallow source makes this image a shallow copy of what the source shares.
  if (source.IsShallow() && !CanShareFrom(source.info.shallowSource)) return false;
  if (!Destroy()) return false;
  if (withFrames) DestroyFrames();

  CxRaster* const ownParent = info.parent;
  const LONG ownFrameCount = info.frameCount;
  CxRaster* const sourceParent = source.info.parent;
  const LONG sourceFrameCount = source.info.frameCount;

  header = source.header;
  info = source.info;
  fileFormat = source.fileFormat;
  info.parent = ownParent;
  ownedDib = std::move(source.ownedDib);
  ownedSelection = std::move(source.ownedSelection);
  ownedAlpha = std::move(source.ownedAlpha);
  dib = source.dib;
  selection = source.selection;
  alpha = source.alpha;
  companion = std::move(source.companion);
  ownedLayers = std::move(source.ownedLayers);
  for (auto& layer : ownedLayers) {
    if (layer) layer->info.parent = this;
  }
  if (withFrames) {
    ownedFrames = std::move(source.ownedFrames);
  } else {
    info.frameCount = ownFrameCount;
  }

  source.header = BITMAPINFOHEADER{};
  source.info = ImageInfo{};
  source.fileFormat = 0;
  source.dib = source.selection = source.alpha = nullptr;
  source.ownedLayers.clear();
  source.info.parent = sourceParent;
  if (withFrames) {
    source.ownedFrames.clear();
  } else {
    source.info.frameCount = sourceFrameCount;
  }
  return true;
}

void CxRaster::CopyInfoBlock(const CxRaster& source) {
  if (dib || &source == this) return;
  CopyValueFields(source.info);
}

bool CxRaster::CreateFromArray(const BYTE* buffer, DWORD width, DWORD height, DWORD bpp,
                               DWORD lineBytes, bool flip) {
  if (!buffer) return false;
  return CreateFromRows(buffer, nullptr, width, height, bpp, lineBytes, flip);
}

bool CxRaster::CreateFromMatrix(const BYTE* const* rows, DWORD width, DWORD height, DWORD bpp,
                                DWORD lineBytes, bool flip) {
  if (!rows) return false;
  return CreateFromRows(nullptr, rows, width, height, bpp, lineBytes, flip);
}

// Rows are addressed one at a time, so nothing is allocated for them before Create has
// checked the size.
bool CxRaster::CreateFromRows(const BYTE* buffer, const BYTE* const* rows, DWORD width, DWORD height,
                              DWORD bpp, DWORD lineBytes, bool flip) {
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // A 32-bit source row is read pixel by pixel: it must hold the whole row.
  if (bpp == 32 && static_cast<unsigned long long>(lineBytes) < 4ULL * width) return false;
  if (!Create(width, height, bpp, 0)) return false;
  if (bpp < 24) SetGrayPalette();
  if (bpp == 32 && !CreateAlphaPlane()) return false;
  const size_t rowBytes = std::min<size_t>(static_cast<size_t>(info.rowStride), lineBytes);
  for (DWORD i = 0; i < height; ++i) {
    const BYTE* src = rows ? rows[i] : buffer + static_cast<size_t>(i) * lineBytes;
    if (!src) continue;
    const LONG y = static_cast<LONG>(flip ? height - 1 - i : i);
    BYTE* dst = RowAt(y);
    if (bpp != 32) {
      std::memcpy(dst, src, rowBytes);
      continue;
    }
    BYTE* a = alpha + PlaneOffset(0, y);
    for (DWORD x = 0; x < width; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      a[x] = src[3];
    }
  }
  return true;
}

bool CxRaster::CreateCompanion() {
  DestroyCompanion();
  auto image = std::make_unique<CxRaster>(0);
  if (!image->Create(static_cast<DWORD>(GetWidth()), static_cast<DWORD>(GetHeight()), 1, 0)) return false;
  image->Clear(1);
  companion = std::move(image);
  return true;
}

void CxRaster::DestroyCompanion() { companion.reset(); }

const char* CxRaster::GetVersion() { return "CxRaster 7.0.1"; }

float CxRaster::GetVersionNumber() { return 7.00001f; }
