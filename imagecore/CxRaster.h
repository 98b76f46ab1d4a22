#pragma once
// CxRaster: the raster image of the system. One object holds a device-independent bitmap
// (header, palette and bottom-up pixel rows in one block), an information block with the
// image's settings and last error text, and optional owned companions: a selection plane,
// an alpha plane, layer images and frame images.
//
// Coordinates: x from the left, y in stored order (y = 0 is the first stored row, the
// bottom row of the picture). Accessors named ...Unchecked, ...Fast, Read.../Write... do
// no validation at all; they are inline because the inner loops of the raster algorithms
// call them once per pixel, also from several threads on disjoint rows.
//
// Failures are reported by null or false results and, for creation and selection, by a
// text in the last-error field; nothing is thrown.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imagecore/ImageFormat.h"
#include "imagecore/ImageInfo.h"
#include "platform/GdiRegion.h"
#include "platform/WinRect.h"
#include "platform/WinTypes.h"

class CxFile;

// Releases a block of the C allocator; a null pointer is ignored.
void FreeBlock(void* block);
// The absolute value of an integer (the largest LONG for the most negative one).
LONG AbsInt(LONG value);
// base raised to an integer power by repeated squaring; the reciprocal for a negative power.
float PowerOf(float base, LONG exponent);

class CxRaster {
 public:
  // ---- life cycle -------------------------------------------------------------------
  explicit CxRaster(DWORD imageType = 0);
  CxRaster(DWORD width, DWORD height, DWORD bpp, DWORD imageType = 0);
  // Deep copy (see Copy); invalid, with the reason in the last-error text, when it fails.
  CxRaster(const CxRaster& source, bool copyPixels = true, bool copySelection = true,
           bool copyAlpha = true);
  CxRaster& operator=(const CxRaster& source);
  virtual ~CxRaster();

  void Init(DWORD imageType);
  // Makes a new zero-filled image; bpp is rounded up to 1, 4, 8 or 24. Answers the pixel
  // block, or null with a last-error text (none for a shallow copy).
  BYTE* Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType = 0);
  // Frees pixels, planes, layers and companion; false (nothing freed) for a shallow copy.
  bool Destroy();
  bool DestroyFrames();
  // Copies the source's header, settings, pixels (or only the palette) and, when asked,
  // its planes. Layers, frames, parent and sharing stay this image's own. A shallow source
  // makes this image a shallow copy of it (a source already sharing this image's buffers
  // changes nothing). False when the new image cannot be created or the sharing is refused
  // (see ShareBuffersOf).
  bool Copy(const CxRaster& source, bool copyPixels = true, bool copySelection = true,
            bool copyAlpha = true);
  // Makes this image a shallow copy of the source: it shares the source's pixels, planes,
  // layers and frames and owns none of them. Nothing happens for null, for a source that
  // already shares this image's buffers, or for an image that owns or is owned by this one.
  void ShareBuffersOf(CxRaster* source);
  // Moves everything from the source into this image; the source is left empty. With
  // withFrames the frame lists move too (with their counts); without, each image keeps
  // its own. False when this image is a shallow copy, or when the move would make it share
  // buffers of its own ownership tree (a shallow source of this image or of its members).
  bool Transfer(CxRaster& source, bool withFrames = true);
  // Takes the source's settings when this image holds no pixels.
  void CopyInfoBlock(const CxRaster& source);
  bool CreateFromArray(const BYTE* buffer, DWORD width, DWORD height, DWORD bpp,
                       DWORD lineBytes, bool flip);
  bool CreateFromMatrix(const BYTE* const* rows, DWORD width, DWORD height, DWORD bpp,
                        DWORD lineBytes, bool flip);
  bool CreateCompanion();
  void DestroyCompanion();
  CxRaster* GetCompanion() const { return companion.get(); }

  // Serialisation of the whole image (planes, layers and frames included) into one
  // buffer, for exchange within one build only.
  size_t GetDumpSize() const;
  size_t Dump(BYTE* destination) const;  // bytes written; 0 for a null buffer
  // Bytes consumed, 0 when the buffer is null, too short or malformed.
  size_t UnDump(const BYTE* source, size_t size);

  bool IsValid() const { return dib != nullptr; }
  char* GetLastErrorText() { return info.lastError; }
  const char* GetLastErrorText() const { return info.lastError; }
  static const char* GetVersion();
  static float GetVersionNumber();

  // ---- geometry and information -----------------------------------------------------
  BYTE* GetDib() const { return dib; }
  LONG GetWidth() const { return header.biWidth; }
  LONG GetHeight() const { return header.biHeight; }
  LONG GetRowStride() const { return info.rowStride; }
  LONG GetBpp() const { return header.biBitCount; }
  DWORD GetColorCount() const { return header.biClrUsed; }
  bool IsPaletteImage() const { return header.biClrUsed != 0; }
  // 4 with an alpha plane, else 2 above 8 bpp, else 1.
  LONG GetColorType() const;
  DWORD GetType() const { return info.type; }
  DWORD GetFileFormat() const { return fileFormat; }
  bool SetType(DWORD formatId);
  // Stored row n (row 0 is the bottom row); null without pixels or past the last row.
  BYTE* GetBits(DWORD row = 0) const;
  // Stored row y without any check.
  BYTE* GetRowUnchecked(LONG y) const { return RowAt(y); }
  DWORD GetDibSize() const;
  bool IsInside(LONG x, LONG y) const {
    return x >= 0 && y >= 0 && x < header.biWidth && y < header.biHeight;
  }
  DWORD GetImportantColors() const { return header.biClrImportant; }
  void SetImportantColors(DWORD count);
  const BITMAPINFOHEADER& GetHeader() const { return header; }
  const ImageInfo& GetInfo() const { return info; }

  static DWORD FormatIdFromExtension(const char* extension);
  static DWORD FormatIdToIndex(DWORD formatId);
  static DWORD FormatIndexToId(DWORD formatIndex);
  static DWORD GetFormatCount() { return 17; }
  static bool IsValidFormatId(DWORD formatId);

  // ---- pixel indices (palette images) -----------------------------------------------
  BYTE GetPixelIndex(LONG x, LONG y) const;
  BYTE GetPixelIndexUnchecked(LONG x, LONG y) const { return ReadPixelIndex(x, y); }
  BYTE ReadPixelIndex(LONG x, LONG y) const {
    const BYTE* row = RowAt(y);
    switch (header.biBitCount) {
      case 8: return row[x];
      case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
      case 4: return static_cast<BYTE>((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
      default: return 0;
    }
  }
  void SetPixelIndex(LONG x, LONG y, BYTE index);
  void SetPixelIndexUnchecked(LONG x, LONG y, BYTE index) { WritePixelIndex(x, y, index); }
  void WritePixelIndex(LONG x, LONG y, BYTE index) {
    BYTE* row = RowAt(y);
    switch (header.biBitCount) {
      case 8: row[x] = index; break;
      case 1: {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>((index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
        break;
      }
      case 4: {
        BYTE& b = row[x >> 1];
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F))
                    : static_cast<BYTE>((b & 0x0F) | ((index & 0x0F) << 4));
        break;
      }
      default: break;
    }
  }

  // ---- pixel colours ------------------------------------------------------------------
  // withAlpha: with an alpha plane the fourth byte becomes the pixel's alpha.
  RGBQUAD GetPixelColor(LONG x, LONG y, bool withAlpha = true) const;
  RGBQUAD GetPixelColorUnchecked(LONG x, LONG y, bool withAlpha = true) const {
    RGBQUAD c = GetPixelColorRgb(x, y);
    if (withAlpha && alpha) c.rgbReserved = alpha[PlaneOffset(x, y)];
    return c;
  }
  RGBQUAD GetPixelColorRgb(LONG x, LONG y) const {
    if (header.biClrUsed) return PaletteEntries()[ReadPixelIndex(x, y)];
    const BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(x);
    return RGBQUAD{p[0], p[1], p[2], 0};
  }
  RGBQUAD GetPixelColorFast(LONG x, LONG y, bool withAlpha = true) const {
    return GetPixelColorUnchecked(x, y, withAlpha);
  }
  BYTE GetPixelGray(LONG x, LONG y) const { return GrayOf(GetPixelColorRgb(x, y)); }
  BYTE GetPixelGrayChecked(LONG x, LONG y) const { return GrayOf(GetPixelColor(x, y, true)); }

  void SetPixelColor(LONG x, LONG y, RGBQUAD color, bool setAlpha = false);
  void SetPixelColorFast(LONG x, LONG y, RGBQUAD color, bool setAlpha = false) {
    if (header.biClrUsed) {
      WritePixelIndex(x, y, NearestPaletteIndex(color));
    } else {
      BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(x);
      p[0] = color.rgbBlue;
      p[1] = color.rgbGreen;
      p[2] = color.rgbRed;
    }
    if (setAlpha && alpha) alpha[PlaneOffset(x, y)] = color.rgbReserved;
  }
  // Palette images go through the checked index writer and ignore alpha.
  void SetPixelColorUnchecked(LONG x, LONG y, RGBQUAD color, bool setAlpha = false) {
    if (header.biClrUsed) {
      SetPixelIndex(x, y, NearestPaletteIndex(color));
      return;
    }
    BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(x);
    p[0] = color.rgbBlue;
    p[1] = color.rgbGreen;
    p[2] = color.rgbRed;
    if (setAlpha && alpha) alpha[PlaneOffset(x, y)] = color.rgbReserved;
  }
  void SetPixelColorRgb(LONG x, LONG y, RGBQUAD color) { SetPixelColorUnchecked(x, y, color, false); }
  void SetPixelColorRef(LONG x, LONG y, COLORREF color) {
    SetPixelColor(x, y, ::ColorRefToRgbQuad(color), false);
  }
  void SetPixelColorUnchecked(LONG x, LONG y, COLORREF color) {
    SetPixelColorUnchecked(x, y, ::ColorRefToRgbQuad(color), false);
  }
  void SetPixelColorRgb(LONG x, LONG y, COLORREF color) {
    SetPixelColorUnchecked(x, y, ::ColorRefToRgbQuad(color), false);
  }
  // The three bytes (blue, green, red) of a 24-bit pixel; null for palette images.
  BYTE* GetPixelPointer(LONG x, LONG y) const {
    if (header.biClrUsed || !info.pixels) return nullptr;
    return RowAt(y) + 3 * static_cast<ptrdiff_t>(x);
  }
  // Mixes colour into the pixel with weight blend (clamped to 0 .. 1).
  void BlendPixelColor(LONG x, LONG y, RGBQUAD color, float blend, bool setAlpha = false);
  void DrawLine(LONG x1, LONG x2, LONG y1, LONG y2, RGBQUAD color, bool setAlpha = false);
  void DrawLine(LONG x1, LONG x2, LONG y1, LONG y2, COLORREF color);

  // ---- palette -------------------------------------------------------------------------
  DWORD GetPaletteSize() const { return header.biClrUsed * 4; }
  RGBQUAD* GetPalette() const;
  RGBQUAD GetPaletteColor(DWORD index) const;
  void SetPaletteColor(DWORD index, BYTE red, BYTE green, BYTE blue, BYTE alphaByte = 0);
  void SetPaletteColor(DWORD index, RGBQUAD color);
  void SetPaletteColor(DWORD index, COLORREF color);
  bool GetPaletteEntryRgb(DWORD index, BYTE* red, BYTE* green, BYTE* blue) const;
  void SetPalette(const RGBQUAD* palette, DWORD count = 256);
  void SetPaletteFromQuads(const RGBQUAD* palette, DWORD count = 256) { SetPalette(palette, count); }
  void SetPaletteFromChannels(DWORD count, const BYTE* red, const BYTE* green, const BYTE* blue);
  // rgb holds count triples of red, green, blue.
  void SetPaletteFromTriples(const BYTE* rgb, DWORD count);
  void SetGrayPalette();
  void SetStandardPalette();
  void BlendPalette(COLORREF color, LONG percent);
  bool IsGrayScale() const;
  bool IsSamePalette(const CxRaster& other, bool withAlpha = true) const;
  void SwapPaletteIndex(BYTE first, BYTE second);
  BYTE NearestPaletteIndex(RGBQUAD color) const;
  // qsort comparator of two RGBQUAD entries by grey level.
  static int ComparePaletteBrightness(const void* a, const void* b);
  static RGBQUAD ColorRefToRgbQuad(COLORREF color) { return ::ColorRefToRgbQuad(color); }
  static COLORREF RgbQuadToColorRef(RGBQUAD color) { return ::RgbQuadToColorRef(color); }
  static BYTE GrayOf(RGBQUAD c) {
    return static_cast<BYTE>((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
  }

  // ---- background and transparency --------------------------------------------------
  LONG GetBackgroundIndex() const { return info.backgroundIndex; }
  bool HasBackgroundIndex() const { return info.backgroundIndex >= 0; }
  void SetBackgroundIndex(LONG index);
  void SetBackgroundColor(RGBQUAD color);
  RGBQUAD GetBackgroundColor() const;
  bool IsBackgroundPixel(LONG x, LONG y) const;
  bool CreateBackgroundMask(CxRaster* target = nullptr);

  // ---- resolution and settings --------------------------------------------------------
  LONG GetXDpi() const { return info.xDpi; }
  LONG GetYDpi() const { return info.yDpi; }
  void SetXDpi(LONG dpi);
  void SetYDpi(LONG dpi);
  BYTE GetJpegQuality() const;
  void SetJpegQuality(BYTE quality) { info.jpegQuality = quality; }
  float GetJpegQualityF() const { return info.jpegQuality; }
  void SetJpegQualityF(float quality);
  BYTE GetJpegScale() const { return info.jpegScale; }
  void SetJpegScale(BYTE scale) { info.jpegScale = scale; }
  LONG GetProgress() const { return info.progress; }
  void SetProgress(LONG value) { info.progress = value; }
  DWORD GetCancel() const { return info.cancel; }
  void SetCancel(DWORD value) { info.cancel = value; }
  BYTE GetEnabled() const { return info.enabled; }
  void SetEnabled(BYTE value) { info.enabled = value; }
  LONG GetFrameIndex() const { return info.frameIndex; }
  void SetFrameIndex(LONG value) { info.frameIndex = value; }
  LONG GetFrameDelay() const { return info.frameDelay; }
  void SetFrameDelay(LONG value) { info.frameDelay = value; }
  LONG GetFrameCount() const { return info.frameCount; }
  // Frame i, the last for a negative i; null past the end.
  CxRaster* GetFrame(LONG index) const;
  // Appends an owned frame; the frame count grows to cover it.
  void AppendFrame(std::unique_ptr<CxRaster> frame);
  void GetOffset(LONG* x, LONG* y) const;
  void SetOffset(LONG x, LONG y) { info.xOffset = x; info.yOffset = y; }
  DWORD GetFlags() const { return info.flags; }
  void SetFlags(DWORD value, bool lock = false) { info.flags = lock ? (value & 0xFFFF) : value; }
  DWORD GetCodecOption(DWORD formatId = 0) const;
  bool SetCodecOption(DWORD value, DWORD formatId = 0);
  BYTE GetDisposalMethod() const { return info.disposalMethod; }
  void SetDisposalMethod(BYTE value) { info.disposalMethod = value; }
  BYTE GetRetrieveAllFrames() const { return info.retrieveAllFrames; }
  void SetRetrieveAllFrames(BYTE value) { info.retrieveAllFrames = value; }
  WORD SwapShort(WORD value) const;
  DWORD SwapLong(DWORD value) const;
  void SwapBitmapHeader(BITMAPINFOHEADER* bitmapHeader) const;
  // True (the encode must not go ahead) for a null file or an image without pixels.
  bool CheckEncodeTarget(CxFile* file);

  // ---- whole-image pixel operations ---------------------------------------------------
  void Clear(BYTE value = 0);
  void SwapRedBlue(BYTE* buffer, DWORD length);
  void SwapRedBlueImage();
  void ConvertBitfieldsToRgb(const BYTE* source, DWORD redMask, DWORD greenMask,
                             DWORD blueMask, BYTE bpp);
  void BitfieldsToRgb(const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask,
                      BYTE bpp) {
    ConvertBitfieldsToRgb(source, redMask, greenMask, blueMask, bpp);
  }

  // ---- selection plane -----------------------------------------------------------------
  bool HasSelection() const { return selection != nullptr; }
  bool CreateSelectionPlane();
  bool DeleteSelectionPlane();
  bool FillSelectionPlane(BYTE level);
  void GetSelectionBox(RECT& box) const { box = info.selectionBox; }
  bool IsSelectedAt(LONG x, LONG y) const;
  bool IsSelectedAtFast(LONG x, LONG y) const {
    return !selection || selection[PlaneOffset(x, y)] != 0;
  }
  BYTE GetSelectionValueAt(LONG x, LONG y) const;
  BYTE SelectionValueAtFast(LONG x, LONG y) const { return selection[PlaneOffset(x, y)]; }
  BYTE* SelectionPointerAt(LONG x, LONG y) const;
  void SetSelectedAt(LONG x, LONG y, BYTE level);
  bool SelectionAddPixel(LONG x, LONG y, BYTE level);
  bool SelectionAddRect(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level);
  bool SelectionAddEllipse(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level);
  // Polygons of integer points; a point with x = -1 separates polygons.
  bool SelectionAddPolygon(const POINT* points, LONG count, BYTE level);
  bool SelectionAddColor(RGBQUAD color, BYTE level);
  bool SelectionSet(const CxRaster& gray);
  bool SelectionPlaneToGray(CxRaster* target);
  bool CopySelectionPlane(const CxRaster& other);
  bool InvertSelectionPlane();
  void UpdateSelectionBox();
  bool FlipSelectionPlane();
  bool MirrorSelectionPlane();
  bool SelectionToRegion(HRGN region) const;

  // ---- alpha plane ---------------------------------------------------------------------
  bool HasAlphaPlane() const { return alpha != nullptr; }
  bool CreateAlphaPlane();
  void DeleteAlphaPlane();
  void ClearAlphaPlane() { FillAlphaPlane(0); }
  void FillAlphaPlane(BYTE value);
  void InvertAlphaPlane();
  void SetAlphaAt(LONG x, LONG y, BYTE value);
  BYTE GetAlphaAt(LONG x, LONG y) const;
  BYTE GetAlphaAtFast(LONG x, LONG y) const { return alpha[PlaneOffset(x, y)]; }
  BYTE* AlphaPointerAt(LONG x, LONG y) const;
  bool CopyAlphaPlane(const CxRaster& other);
  bool AlphaPlaneFromGray(const CxRaster& gray);
  bool AlphaPlaneToGray(CxRaster* target);
  bool PaletteAlphaToGray(CxRaster* target);
  bool FlipAlphaPlane();
  bool MirrorAlphaPlane();
  bool PaletteHasAlpha() const;
  void ClearPaletteAlpha();
  bool AlphaFromBackground();
  void FlattenAlpha();
  BYTE GetAlphaMax() const { return info.alphaMax; }
  void SetAlphaMax(BYTE value) { info.alphaMax = value; }
  BYTE GetAlphaPaletteEnabled() const { return info.alphaPaletteEnabled; }
  void SetAlphaPaletteEnabled(BYTE value) { info.alphaPaletteEnabled = value; }

  // ---- layers --------------------------------------------------------------------------
  LONG GetLayerCount() const { return info.layerCount; }
  CxRaster* GetLayer(LONG index) const;
  bool LayerCreate(LONG position = -1);
  bool LayerDelete(LONG position = -1);
  void DestroyLayers();
  CxRaster* GetParent() const { return info.parent; }

  // ---- members implemented by the image library (processing and codecs) --------------
  // In place: 24-bit and palette images become 8-bit images with a grey palette.
  bool ConvertToGray();
  // Cuts (left, top, right, bottom), rows counted from the top, into destination or,
  // without one, into this image.
  bool Crop(LONG left, LONG top, LONG right, LONG bottom, CxRaster* destination = nullptr);
  bool SplitRgb(CxRaster* red, CxRaster* green, CxRaster* blue);
  bool Combine(CxRaster* channel1, CxRaster* channel2, CxRaster* channel3,
               CxRaster* alphaImage, int colorSpace);
  // Channel images of another colour space: 8-bit grey images of the first, second and third
  // component (cyan, magenta, yellow and grey level for CMYK); null outputs are skipped.
  bool SplitCmyk(CxRaster* cyan, CxRaster* magenta, CxRaster* yellow, CxRaster* black);
  bool SplitYuv(CxRaster* first, CxRaster* second, CxRaster* third);
  bool SplitYiq(CxRaster* first, CxRaster* second, CxRaster* third);
  bool SplitXyz(CxRaster* first, CxRaster* second, CxRaster* third);
  bool SplitHsl(CxRaster* first, CxRaster* second, CxRaster* third);
  // Re-expresses every pixel's bytes from one ColorSpace code in another.
  bool ConvertColorSpace(int destination, int source);
  // Moves saturation by amount through HSL (space 1) or YUV (space 2).
  bool Saturate(int amount, int colorSpace);
  // Gives the image a hue and saturation, mixed with its own colours by blend (0 .. 1).
  bool Colorize(BYTE hue, BYTE saturation, float blend);
  // Spreads the palette over the hue circle.
  void SetHuePalette(float correction);
  // Writes beside the file and renames over it on success: a refused or failed encode
  // leaves a file already at path as it was.
  bool Save(const char* path, int imageFormat);

  // ---- image library: format dispatch, memory file and codecs ----
  // Format ids are ImageFormat values; 0 asks the decoder to try every format. Results are
  // bool; failures leave a text in the last-error field (a failing codec's own text is
  // copied through). Formats whose codec is not part of this build answer false. A file
  // whose data ends early decodes the rows it has and succeeds with a text saying so
  // ("PNG: file truncated: N of M rows decoded"; a progressive or interlaced file says which
  // scans or passes it holds), as does a metafile whose drawing the work limit cut short;
  // any other success leaves no text.
  CxRaster(CxFile* file, DWORD formatId);
  CxRaster(FILE* stream, DWORD formatId);
  CxRaster(const char* path, DWORD formatId);
  bool Decode(CxFile* file, DWORD formatId);
  bool Decode(FILE* stream, DWORD formatId);
  bool Decode(BYTE* buffer, LONG size, DWORD formatId);
  // Decodes by path; a failure with a known id retries every format and, failing that too,
  // reports the error of the format asked for.
  bool LoadFromFile(const char* path, DWORD formatId);
  // Whether the file holds an image of the format (of any format for 0): only the
  // dimensions are decoded, and the cancel word is left at -1.
  bool ProbeFormat(CxFile* file, DWORD formatId);
  bool ProbeFormat(BYTE* buffer, LONG size, DWORD formatId);
  bool Encode(CxFile* file, DWORD formatId);
  bool Encode(FILE* stream, DWORD formatId);
  // Into a new growing block that the caller then owns (std::free); buffer must be null.
  bool Encode(BYTE*& buffer, LONG& size, DWORD formatId);
  // Several images in one multi-page file (TIFF, GIF and ICO only).
  bool Encode(CxFile* file, CxRaster** images, LONG count, DWORD formatId);
  bool Encode(FILE* stream, CxRaster** images, LONG count, DWORD formatId);
  // Raw bytes red, green, blue, fourth byte per pixel; rows bottom-up as stored, or top-down
  // with flipY.
  bool EncodeRgba(CxFile* file, bool flipY);
  bool EncodeRgba(BYTE*& buffer, LONG& size, bool flipY);
  // Writes the thumbnail embedded in a JPEG (3) or camera raw (19) file to outPath.
  static bool ExtractThumbnail(const char* path, const char* outPath, DWORD formatId);
  // ---- end of format dispatch ----

  // ---- image library: thresholds, point operations, filters, blur, mixing, transforms
  //      of the spectrum, flood fill, dithering, depth and grey conversions ----
  // Black and white by a fixed level or a per-pixel level image (8-bit grey, same size).
  bool Threshold(BYTE level);
  bool Threshold(CxRaster* thresholdImage);
  // Paints the pixels below level (direction false) or at/above it (true) in colour.
  bool ThresholdBand(BYTE level, bool direction, RGBQUAD replacement, bool setAlpha = false);
  // Level from the histogram of an 8-bit image; box = left, top, right, bottom in stored
  // rows (top above bottom). -1 on failure.
  int OptimalThreshold(int method = 0, const RECT* box = nullptr, CxRaster* contrastMask = nullptr);
  bool AdaptiveThreshold(int method = 0, int boxSize = 64, CxRaster* contrastMask = nullptr,
                         int bias = 0, float balance = 0.5f);

  // Window operations; the window of size K covers -K/2 .. K-K/2-1 around the pixel.
  bool Convolve(const int* kernel, int kernelSize, int factor, int offset);
  bool Erode(int kernelSize = 3);
  bool Dilate(int kernelSize = 3);
  bool EdgeFilter(int kernelSize = 3);
  bool Median(int kernelSize = 3);
  bool ContourMark();
  bool Noise(int level);
  bool Jitter(int radius);
  bool CurvatureStep(CxRaster* channel, float dt);
  bool SmoothChannels(float dt = 0.25f, int iterations = 1, int colorSpace = 0);

  // Point operations; tables hold 256 bytes.
  bool ApplyLut(const BYTE* table);
  bool ApplyLut(const BYTE* red, const BYTE* green, const BYTE* blue, const BYTE* alphaTable = nullptr);
  bool BrightnessContrast(int brightness, int contrast);
  void Gamma(float gamma);
  bool GammaPerChannel(float gammaRed, float gammaGreen, float gammaBlue);
  bool OffsetChannels(int red, int green, int blue);
  bool Solarize(BYTE level = 128, bool linked = false);
  bool SoftenRedEye();
  float Mean();

  // Separable Gaussian blur and the operations built on it. The kernel has odd length n.
  static int MakeGaussianKernel(float radius, std::vector<float>& kernel);
  static std::vector<float> MakeKernelTable(const std::vector<float>& kernel);
  static void BlurLine(const float* table, const float* kernel, int n, const BYTE* source,
                       BYTE* destination, LONG length, int bytesPerPixel);
  bool GaussianBlur(float radius = 1.0f, CxRaster* destination = nullptr);
  bool SelectiveBlur(float radius = 1.0f, BYTE threshold = 25, CxRaster* destination = nullptr);
  bool UnsharpMask(float radius = 5.0f, float amount = 0.5f, int threshold = 0);
  bool SmoothEdges(BYTE threshold, BYTE decay, BYTE maximumDepth, bool horizontal, bool vertical,
                   CxRaster* destination = nullptr);
  static void SmoothEdgesPass(BYTE threshold, BYTE decay, BYTE maximumDepth, CxRaster* source,
                              CxRaster* destination, BYTE bytesPerPixel);

  // Combines the source at an offset into this image (operation codes 0..11).
  void MixImage(CxRaster& source, int operation, LONG xOffset = 0, LONG yOffset = 0,
                bool mixAlpha = false);
  void PasteImage(CxRaster& source, LONG xOffset = 0, LONG yOffset = 0);

  // Fourier transforms; direction 1 forward (scaled by 1/n), -1 inverse.
  static bool IsPowerOfTwo(int n);
  static void Fft1D(int direction, int m, double* re, double* im);
  static void Dft1D(int direction, int n, double* re, double* im, double* workRe, double* workIm);
  bool Fft2(CxRaster* sourceReal, CxRaster* sourceImaginary, CxRaster* destinationReal,
            CxRaster* destinationImaginary, int direction = 1, bool forcePowerOfTwo = true,
            bool magnitude = true);

  bool FloodFill(LONG x, LONG y, RGBQUAD fillColor, BYTE tolerance = 0, BYTE opacity = 255,
                 bool selectFilledArea = false, BYTE selectionLevel = 255);
  bool TraceContour(RGBQUAD traceColor, RGBQUAD drawColor);

  bool DitherToBW(DWORD method = 0);

  bool ExpandBpp(DWORD bpp);
  bool DecreaseBpp(DWORD bpp, bool errorDiffusion, const RGBQUAD* palette = nullptr,
                   DWORD importantColors = 0);
  bool InvertColors();
  // ---- end of pixel operations ----

  // ---- image library: interpolation, flips, turns, canvas, resampling, shear, warps,
  //      rotation ----
  // Fractional-position reads. Overflow and interpolation method codes are listed in
  // imagecodecs/InterpolationKernels.h; unknown overflow codes act as "colour", unknown
  // interpolation codes as bilinear. A null replacement colour means white, fourth byte 0.
  void MapOutsidePosition(LONG& x, LONG& y, LONG overflowMethod) const;
  void MapOutsidePosition(float& x, float& y, LONG overflowMethod) const;
  RGBQUAD FetchColorWithOverflow(LONG x, LONG y, LONG overflowMethod,
                                 const RGBQUAD* replacement = nullptr) const;
  RGBQUAD SampleColorAt(float x, float y, LONG interpolationMethod = 2, LONG overflowMethod = 0,
                        const RGBQUAD* replacement = nullptr) const;
  // Area average over the rectangle of the given size centred on (centerX, centerY).
  RGBQUAD SampleAreaColor(float centerX, float centerY, float width, float height,
                          LONG interpolationMethod = 2, LONG overflowMethod = 0,
                          const RGBQUAD* replacement = nullptr) const;
  static void AccumulateWeighted(RGBQUAD color, float weight, float& red, float& green,
                                 float& blue, float& fourth);

  // Whole-pixel moves. Operations taking a destination leave this image alone when one is
  // given; all answer false for an image without pixels.
  bool FlipVertical(bool flipSelection = true, bool flipAlpha = true);
  bool MirrorHorizontal(bool mirrorSelection = true, bool mirrorAlpha = true);
  bool RotateCounterclockwise90(CxRaster* destination = nullptr);
  bool RotateClockwise90(CxRaster* destination = nullptr);
  bool RotateHalfTurn(CxRaster* destination = nullptr);
  // 0 or less takes the orientation stored in the EXIF summary; mirrored ones do nothing.
  bool RotateByExifOrientation(LONG orientation);
  // The rectangle form of Crop (left, top, right, bottom, rows counted from the top).
  bool Crop(const RECT& rectangle, CxRaster* destination = nullptr);
  // Margins in pixels; top goes above the picture, bottom below it.
  bool ExtendCanvas(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvasColor,
                    CxRaster* destination = nullptr);
  bool ExtendCanvasCentered(LONG newWidth, LONG newHeight, RGBQUAD canvasColor,
                            CxRaster* destination = nullptr);

  // Resampling. ResampleFast modes: 1 nearest pixel, 2 cubic B-spline, others bilinear (or
  // area averaging when a 24-bit image shrinks both ways).
  bool ResampleFast(LONG newWidth, LONG newHeight, LONG mode = 1, CxRaster* destination = nullptr);
  bool ResampleFiltered(LONG newWidth, LONG newHeight, LONG interpolationMethod = 2,
                        LONG overflowMethod = 5, CxRaster* destination = nullptr,
                        bool disableAveraging = false);
  // Integer box averaging; shrinks only.
  bool QIShrink(LONG newWidth, LONG newHeight, CxRaster* destination = nullptr,
                bool changeBpp = false);
  // Scales down to fit the box keeping the aspect, then centres on a canvas of its size.
  bool FitInto(LONG width, LONG height, RGBQUAD canvasColor, CxRaster* destination = nullptr);

  // Remapping within the image's own size (selection box honoured).
  bool Shear(float xGain, float yGain, LONG xPivot, LONG yPivot, bool interpolate);
  bool PolarWarp(LONG type, LONG radius, float factor);

  // Rotation by any angle. RotateByAngle: degrees, nearest pixel, canvas grown to the
  // rotated box. CropRotated: radians. RotateInterpolated: degrees, positive clockwise.
  bool RotateByAngle(float angle, CxRaster* destination = nullptr);
  bool CropRotated(LONG left, LONG top, LONG width, LONG height, float angle,
                   CxRaster* destination = nullptr);
  bool RotateInterpolated(float angle, CxRaster* destination = nullptr,
                          LONG interpolationMethod = 2, LONG overflowMethod = 2,
                          const RGBQUAD* replacement = nullptr, bool rightAngleShortcuts = true,
                          bool keepSize = false);
  // ---- end of geometric operations ----

 protected:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  using Block = std::unique_ptr<BYTE[], FreeDeleter>;
  using ImageList = std::vector<std::unique_ptr<CxRaster>>;

  BYTE* RowAt(LONG y) const {
    return info.pixels + static_cast<ptrdiff_t>(y) * info.rowStride;
  }
  size_t PlaneOffset(LONG x, LONG y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(header.biWidth) + static_cast<size_t>(x);
  }
  size_t PlaneSize() const {
    return static_cast<size_t>(header.biWidth) * static_cast<size_t>(header.biHeight);
  }
  RGBQUAD* PaletteEntries() const {
    return reinterpret_cast<RGBQUAD*>(dib + sizeof(BITMAPINFOHEADER));
  }
  void SetLastError(const char* text);
  // The layer and frame lists this image sees: its own, or its shallow source's.
  const ImageList& Layers() const;
  const ImageList& Frames() const;
  void SetEmptySelectionBox();
  void SetWholeSelectionBox();
  void GrowSelectionBox(LONG xmin, LONG ymin, LONG xmax, LONG ymax, bool clamp);
  static Block NewPlane(size_t size);
  // The bytes of the block Create makes for an image of this size and depth (header,
  // palette and pixels).
  static unsigned long long DibBlockBytes(DWORD width, DWORD height, DWORD bpp);
  bool IsShallow() const { return info.shallowSource != nullptr; }

  // Views used by every accessor; in a shallow copy they point into the source's buffers.
  BYTE* dib = nullptr;
  BITMAPINFOHEADER header{};
  ImageInfo info{};
  DWORD fileFormat = 0;
  BYTE* selection = nullptr;
  BYTE* alpha = nullptr;

 private:
  // Ownership; all empty in a shallow copy.
  Block ownedDib;
  Block ownedSelection;
  Block ownedAlpha;
  std::unique_ptr<CxRaster> companion;
  ImageList ownedLayers;
  ImageList ownedFrames;

  void CopyValueFields(const ImageInfo& source);
  // True when image is this image's companion, layer or frame, at any depth: destroying
  // this image's buffers would destroy it.
  bool OwnsImage(const CxRaster* image) const;
  // True when image shares this image's buffers, directly or through other shallow copies.
  bool IsSharedBy(const CxRaster* image) const;
  // True when this image may become a shallow copy of source: no image on the source's
  // sharing chain is this image, one that this image owns (its Destroy would free the
  // buffers about to be shared) or one that owns this image (it would see itself among
  // its own layers or frames).
  bool CanShareFrom(const CxRaster* source) const;
  void ReleaseSharing();
  void WriteResolution(LONG dpi, bool horizontal);
  bool FlipPlane(BYTE* plane);
  bool MirrorPlane(BYTE* plane);
  bool PlaneToGray(const BYTE* plane, CxRaster* target);
  bool CopyPlaneFrom(const BYTE* source, Block& owned, BYTE*& view);
  // Source row i is rows[i] when rows is given, else buffer + i * lineBytes.
  bool CreateFromRows(const BYTE* buffer, const BYTE* const* rows, DWORD width, DWORD height,
                      DWORD bpp, DWORD lineBytes, bool flip);
  size_t DumpInto(BYTE* out) const;
  bool UnDumpFrom(const BYTE*& in, const BYTE* end, int depth);
};

// Per-depth index readers of one packing each, for loops specialised by depth.
inline BYTE ReadIndex1(const CxRaster& image, LONG x, LONG y) {
  const BYTE* row = image.GetRowUnchecked(y);
  return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
}
inline BYTE ReadIndex4(const CxRaster& image, LONG x, LONG y) {
  const BYTE* row = image.GetRowUnchecked(y);
  return static_cast<BYTE>((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
}
inline BYTE ReadIndex8(const CxRaster& image, LONG x, LONG y) { return image.GetRowUnchecked(y)[x]; }
