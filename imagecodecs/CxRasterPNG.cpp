#include "imagecodecs/CxRasterPNG.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRowCursor.h"

namespace {

// Deflate shrinks data at most about 1032 to 1: a file that declares more pixel bytes than
// its remaining bytes could inflate to is refused before anything is allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;
// libpng refuses larger dimensions on its own too; ours come first with our own text.
constexpr png_uint_32 kMaxSide = 1u << 20;
// Ancillary chunks (text, profiles) are never needed whole; a lying length must not make
// libpng allocate gigabytes for one.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Compressed image data is read and inflated in pieces of this size.
constexpr size_t kIdatPiece = 64 * 1024;
constexpr const char* kCancelled = "Cancelled";

struct HookState {
  CxFile* file = nullptr;
  char* errorText = nullptr;
  std::jmp_buf jump;
  bool hitEnd = false;  // a read found the file shorter than its chunks say
  // Where the file ends and where reading is (-1: unknown, reads are not followed).
  long long end = -1;
  long long at = 0;
  size_t piece = kIdatPiece;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  HookState* hooks = static_cast<HookState*>(png_get_error_ptr(png));
  if (message && *message) std::snprintf(hooks->errorText, kLastErrorSize, "%s", message);
  std::longjmp(hooks->jump, 1);
}

// Warnings are recoverable by definition; a library must not write to the console.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
  HookState* hooks = static_cast<HookState*>(png_get_io_ptr(png));
  if (hooks->file->Read(data, 1, length) != length) {
    hooks->hitEnd = true;
    png_error(png, "Read Error");
  }
  if (hooks->end < 0) return;
  // libpng fails a piece of image data the file cannot fill whole, and loses what the piece
  // held: near the end of the file the pieces shrink to the bytes left, so that a file cut
  // short gives every row its data holds.
  hooks->at += static_cast<long long>(length);
  const long long left = hooks->end - hooks->at;
  if (left < static_cast<long long>(hooks->piece)) {
    hooks->piece = left > 1 ? static_cast<size_t>(left) : 1;
    png_set_compression_buffer_size(png, hooks->piece);
  }
}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  HookState* hooks = static_cast<HookState*>(png_get_io_ptr(png));
  if (hooks->file->Write(data, 1, length) != length) png_error(png, "Write Error");
}

void OnFlush(png_structp png) {
  HookState* hooks = static_cast<HookState*>(png_get_io_ptr(png));
  if (!hooks->file->Flush()) png_error(png, "Flush Error");
}

int CompressionLevel(DWORD option) {
  switch ((option >> 1) & 7) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 9;
    default: return -1;
  }
}

BYTE GreyOfDepth(DWORD index, int bpp) {
  return static_cast<BYTE>(index * 255 / ((1u << bpp) - 1));
}

}  // namespace

struct CxRasterPNG::ReadState {
  HookState hooks;
  png_structp png = nullptr;
  png_infop info = nullptr;
  BYTE* row = nullptr;
  bool dimensionsOnly = false;
  bool interlaced = false;
  bool readingPixels = false;  // the image exists and rows are being filled
  bool pixelsDone = false;     // every row is in; only the closing chunks are left
  bool finalPass = false;
  LONG rowsDone = 0;           // rows complete in the last pass
  int passes = 1;              // interlace passes of the file
  int pass = 0;                // the pass being read (from 0) ...
  LONG passRows = 0;           // ... and the picture rows from the top it has gone past
  bool twoBit = false;
};

struct CxRasterPNG::WriteState {
  HookState hooks;
  png_structp png = nullptr;
  png_infop info = nullptr;
  BYTE* row = nullptr;  // owned by the caller
  size_t rowBytes = 0;
  int colorType = 0;
  bool withAlpha = false;
  bool alphaFromColor = false;  // palette pixels written as RGBA
  bool swapIndex = false;       // palette entries 0 and transparent index exchanged
  BYTE transparentIndex = 0;
  RGBQUAD transparentColor{};
  bool knockOut = false;        // 24-bit pixels of the transparent colour get alpha 0
  png_color palette[256];
  png_byte trans[256];
};

void CxRasterPNG::Expand2To4Bits(BYTE* row) const {
  for (LONG x = GetWidth() - 1; x >= 0; --x) {
    const BYTE v = static_cast<BYTE>((row[x >> 2] >> (2 * (3 - (x & 3)))) & 3);
    BYTE& out = row[x >> 1];
    out = (x & 1) ? static_cast<BYTE>((out & 0xF0) | v) : static_cast<BYTE>((out & 0x0F) | (v << 4));
  }
}

bool CxRasterPNG::Decode(CxFile* file) {
  if (!file) {
    SetLastError("null file handler");
    return false;
  }
  ReadState state;
  state.hooks.file = file;
  state.hooks.errorText = info.lastError;
  const LONG at = file->Tell();
  const LONG end = file->Size();
  if (at >= 0 && end >= at) {
    state.hooks.at = at;
    state.hooks.end = end;
  }
  return DecodeRows(state);
}

bool CxRasterPNG::DecodeRows(ReadState& state) {
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.hooks, OnError, OnWarning);
  if (!state.png) {
    SetLastError("Failed to create PNG structure");
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (!state.info) {
    png_destroy_read_struct(&state.png, nullptr, nullptr);
    SetLastError("Failed to initialize PNG info structure");
    return false;
  }
  if (setjmp(state.hooks.jump)) {
    std::free(state.row);
    state.row = nullptr;
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (state.hooks.hitEnd && (state.readingPixels || state.pixelsDone)) return KeepRowsRead(state);
    return state.dimensionsOnly;
  }
  png_set_read_fn(state.png, &state.hooks, OnRead);
  png_set_user_limits(state.png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(state.png, kMaxChunkBytes);
  // The picture needs none of the text, profile or palette-suggestion chunks, and libpng
  // allocates each of them whole at the length the file declares, limit or not: a 110-byte
  // file declaring a 1.5 GB text chunk made it ask for 1.5 GB. Skipped, they are read past.
  static const png_byte kSkipped[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0',
                                      'i', 'T', 'X', 't', '\0', 'i', 'C', 'C', 'P', '\0',
                                      's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0'};
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                              static_cast<int>(sizeof(kSkipped) / 5));
  png_set_compression_buffer_size(state.png, kIdatPiece);
  png_read_info(state.png, state.info);
  ReadHeaderFields(state);
  state.rowsDone = GetHeight();
  png_read_end(state.png, nullptr);
  std::free(state.row);
  state.row = nullptr;
  png_destroy_read_struct(&state.png, &state.info, nullptr);
  return true;
}

void CxRasterPNG::ReadHeaderFields(ReadState& state) {
  png_structp png = state.png;
  png_infop pinfo = state.info;
  const png_uint_32 width = png_get_image_width(png, pinfo);
  const png_uint_32 height = png_get_image_height(png, pinfo);
  const int colorType = png_get_color_type(png, pinfo);
  const int bitDepth = png_get_bit_depth(png, pinfo);

  if (info.cancel == static_cast<DWORD>(-1)) {
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    SetType(FormatPng);
    state.dimensionsOnly = true;
    png_error(png, "output dimensions returned");
  }
  int channels = 0;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: png_error(png, "unknown PNG color type");
  }
  // A transparent grey level or colour of a 16-bit file is a 16-bit value: cut to 8 bits it
  // would match every sample of the same high byte, so it is compared at full depth and
  // becomes an alpha plane.
  const bool keyToAlpha = bitDepth == 16 && (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB) &&
                          png_get_valid(png, pinfo, PNG_INFO_tRNS);
  const int outChannels = keyToAlpha ? channels + 1 : channels;
  const int depth = outChannels == 1 ? std::min(bitDepth, 8) : (outChannels == 2 ? 8 : 24);
  const uint64_t fileBytes = (uint64_t{width} * channels * bitDepth + 15) / 8 * height;
  const long long left = codecguard::BytesLeft(state.hooks.file);
  if (!codecguard::WithinByteBudget(width, height, static_cast<unsigned>(depth)) ||
      fileBytes > static_cast<uint64_t>(left) * kMaxInflateRatio + 4096) {
    png_error(png, "PNG: image dimensions too large");
  }
  if (!Create(width, height, static_cast<DWORD>(depth), FormatPng)) {
    png_error(png, "");
  }

  png_uint_32 xRes = 0, yRes = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  png_get_pHYs(png, pinfo, &xRes, &yRes, &unit);
  if (unit == PNG_RESOLUTION_METER) {
    xRes = static_cast<png_uint_32>(xRes * 254.0 / 10000.0 + 0.5);
    yRes = static_cast<png_uint_32>(yRes * 254.0 / 10000.0 + 0.5);
  }
  SetXDpi(xRes > 0 && xRes < 0x7FFFFFFF ? static_cast<LONG>(xRes) : 96);
  SetYDpi(yRes > 0 && yRes < 0x7FFFFFFF ? static_cast<LONG>(yRes) : 96);

  png_colorp entries = nullptr;
  int entryCount = 0;
  if (IsPaletteImage()) {
    if (png_get_PLTE(png, pinfo, &entries, &entryCount) && entryCount > 0) {
      const DWORD n = std::min<DWORD>(static_cast<DWORD>(entryCount), GetColorCount());
      for (DWORD i = 0; i < n; ++i) SetPaletteColor(i, entries[i].red, entries[i].green, entries[i].blue);
      SetImportantColors(n);
    } else if (bitDepth == 2) {
      for (DWORD i = 0; i < 4; ++i) SetPaletteColor(i, GreyOfDepth(i, 2), GreyOfDepth(i, 2), GreyOfDepth(i, 2));
    } else {
      SetGrayPalette();
    }
  }
  if (keyToAlpha) {
    png_set_tRNS_to_alpha(png);
  } else {
    ReadTransparency(state, colorType);
  }

  const bool withAlpha = outChannels == 2 || outChannels == 4;
  if (withAlpha && !CreateAlphaPlane()) png_error(png, "PNG: can't allocate the alpha plane");
  // libpng expands the transparency to alpha before it drops the low bytes.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  if (info.cancel) png_error(png, kCancelled);

  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, pinfo);
  state.interlaced = passes > 1;
  state.passes = passes;
  DWORD option = GetCodecOption(FormatPng);
  SetCodecOption(state.interlaced ? (option | 1u) : (option & ~1u), FormatPng);

  const size_t rowBytes = png_get_rowbytes(png, pinfo);
  state.row = static_cast<BYTE*>(std::calloc(rowBytes + 8, 1));
  if (!state.row) png_error(png, "PNG: can't allocate the row buffer");
  state.twoBit = bitDepth == 2;
  state.readingPixels = true;
  ReadPixels(state, passes, outChannels, withAlpha);
  if (state.twoBit) {
    for (LONG y = 0; y < GetHeight(); ++y) Expand2To4Bits(GetBits(static_cast<DWORD>(y)));
  }
  state.readingPixels = false;
  state.pixelsDone = true;
}

// Transparency of files up to 8 bits a sample: a transparent index or colour, or an alpha
// palette.
void CxRasterPNG::ReadTransparency(ReadState& state, int colorType) {
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p color = nullptr;
  if (!png_get_tRNS(state.png, state.info, &alphas, &count, &color) || count <= 0) return;
  // One palette entry of partial opacity is an alpha palette, not a transparent index.
  const bool paletteAlpha = colorType == PNG_COLOR_TYPE_PALETTE && alphas &&
                            (count > 1 || alphas[0] != 0);
  if (count == 1 && colorType != PNG_COLOR_TYPE_RGB && !paletteAlpha) {
    const LONG index = colorType == PNG_COLOR_TYPE_PALETTE ? color->index : color->gray;
    // A grey level outside the sample range matches no pixel: no transparent index.
    if (index < static_cast<LONG>(GetColorCount())) SetBackgroundIndex(index);
  }
  if (paletteAlpha) {
    RGBQUAD* pal = GetPalette();
    for (DWORD i = 0; i < GetColorCount(); ++i)
      pal[i].rgbReserved = i < static_cast<DWORD>(count) ? alphas[i] : 255;
    SetAlphaPaletteEnabled(1);
  }
  // As for grey: a colour outside the sample range matches no pixel.
  if (colorType == PNG_COLOR_TYPE_RGB && color && color->red < 256 && color->green < 256 && color->blue < 256) {
    SetBackgroundColor(RGBQUAD{static_cast<BYTE>(color->blue), static_cast<BYTE>(color->green),
                               static_cast<BYTE>(color->red), 0});
    SetBackgroundIndex(0);
  }
}

void CxRasterPNG::ReadPixels(ReadState& state, int passes, int channels, bool withAlpha) {
  BYTE* buffer = state.row;
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const int colorBytes = channels >= 3 ? 3 : 1;
  const int step = withAlpha ? colorBytes + 1 : colorBytes;
  for (int pass = 0; pass < passes; ++pass) {
    state.finalPass = pass == passes - 1;
    state.pass = pass;
    state.passRows = 0;
    for (LONG done = 0; done < height; ++done) {
      if (info.cancel) png_error(state.png, kCancelled);
      info.progress = static_cast<LONG>(100 * done / height);
      const LONG y = height - 1 - done;
      BYTE* stored = GetBits(static_cast<DWORD>(y));
      if (!withAlpha) {
        // libpng writes the row in its final form straight into the image; a later pass
        // of an interlaced file adds its pixels to what the row already holds.
        png_read_row(state.png, stored, nullptr);
      } else {
        BYTE* alphaRow = AlphaPointerAt(0, y);
        if (pass > 0) {
          for (LONG x = 0; x < width; ++x) {
            std::memcpy(buffer + x * step, stored + x * colorBytes, colorBytes);
            buffer[x * step + colorBytes] = alphaRow[x];
          }
        }
        png_read_row(state.png, buffer, nullptr);
        for (LONG x = 0; x < width; ++x) {
          std::memcpy(stored + x * colorBytes, buffer + x * step, colorBytes);
          alphaRow[x] = buffer[x * step + colorBytes];
        }
      }
      state.passRows = done + 1;
      if (state.finalPass) state.rowsDone = done + 1;
    }
  }
}

// A file that ends before its last row: the call succeeds and the text says what the picture
// holds. Rows of a plain file after the cut were never written and stay as Create made them;
// the text counts the rows complete from the top. An interlaced file keeps the pixels its
// earlier passes placed all over the picture, as other readers show it; the text names the
// passes whole and how far the cut one got.
bool CxRasterPNG::KeepRowsRead(ReadState& state) {
  const LONG height = GetHeight();
  const LONG rows = state.pixelsDone ? height : (state.finalPass ? state.rowsDone : 0);
  if (!state.pixelsDone && state.twoBit) {
    const LONG first = state.interlaced ? 0 : height - rows;
    for (LONG y = first; y < height; ++y) Expand2To4Bits(GetBits(static_cast<DWORD>(y)));
  }
  const std::string text = state.interlaced && !state.pixelsDone
                               ? PassesReadText(state)
                               : codecguard::TruncatedText("PNG", static_cast<unsigned long long>(rows),
                                                           static_cast<unsigned long long>(height));
  SetLastError(text.c_str());
  return true;
}

std::string CxRasterPNG::PassesReadText(const ReadState& state) const {
  const std::string of = " of " + std::to_string(state.passes);
  const int whole = state.pass;
  const std::string wholeText = whole == 0   ? "interlace"
                                : whole == 1 ? "interlace pass 1" + of + " whole,"
                                             : "interlace passes 1 to " + std::to_string(whole) + of + " whole,";
  const png_uint_32 height = static_cast<png_uint_32>(GetHeight());
  const png_uint_32 reached = static_cast<png_uint_32>(state.passRows);
  return "PNG: file truncated: " + wholeText + " pass " + std::to_string(whole + 1) + (whole == 0 ? of : "") +
         " cut after " + std::to_string(PNG_PASS_ROWS(reached, state.pass)) + " of its " +
         std::to_string(PNG_PASS_ROWS(height, state.pass)) + " rows";
}

bool CxRasterPNG::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  WriteState state;
  state.hooks.file = file;
  state.hooks.errorText = info.lastError;
  const size_t width = static_cast<size_t>(GetWidth());
  std::vector<BYTE> row(std::max(static_cast<size_t>(GetRowStride()), 4 * width) + 8);
  state.row = row.data();
  return EncodeRows(state);
}

// Builds row y (stored order) as libpng wants it, without touching the image: the caller's
// pixels are shared with this codec and must come out of a save unchanged.
void CxRasterPNG::FillWriteRow(const WriteState& state, LONG y, BYTE* out) const {
  const LONG width = GetWidth();
  const BYTE* stored = GetBits(static_cast<DWORD>(y));
  if (state.withAlpha) {
    const bool grey = (state.colorType & PNG_COLOR_MASK_COLOR) == 0;
    size_t o = 0;
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD c = GetPixelColorRgb(x, y);
      BYTE a = alpha ? GetAlphaAtFast(x, y) : 255;
      if (state.knockOut && c.rgbRed == state.transparentColor.rgbRed &&
          c.rgbGreen == state.transparentColor.rgbGreen && c.rgbBlue == state.transparentColor.rgbBlue)
        a = 0;
      if (grey) {
        out[o++] = c.rgbRed;
      } else {
        out[o++] = c.rgbRed;
        out[o++] = c.rgbGreen;
        out[o++] = c.rgbBlue;
      }
      out[o++] = a;
    }
    return;
  }
  std::memcpy(out, stored, static_cast<size_t>(GetRowStride()));
  if (GetBpp() == 24) {
    for (LONG x = 0; x < width; ++x) std::swap(out[3 * x], out[3 * x + 2]);
    return;
  }
  if (!state.swapIndex) return;
  const BYTE t = state.transparentIndex;
  for (LONG x = 0; x < width; ++x) {
    const BYTE v = ReadPixelIndex(x, y);
    const BYTE mapped = v == 0 ? t : (v == t ? 0 : v);
    switch (GetBpp()) {
      case 8: out[x] = mapped; break;
      case 4: {
        BYTE& b = out[x >> 1];
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | mapped) : static_cast<BYTE>((b & 0x0F) | (mapped << 4));
        break;
      }
      default: {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        out[x >> 3] = static_cast<BYTE>(mapped ? (out[x >> 3] | mask) : (out[x >> 3] & ~mask));
        break;
      }
    }
  }
}

bool CxRasterPNG::EncodeRows(WriteState& state) {
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state.hooks, OnError, OnWarning);
  if (!state.png) {
    SetLastError("Failed to create PNG structure");
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (!state.info) {
    png_destroy_write_struct(&state.png, nullptr);
    SetLastError("Failed to initialize PNG info structure");
    return false;
  }
  if (setjmp(state.hooks.jump)) {
    png_destroy_write_struct(&state.png, &state.info);
    SetLastError("Error saving PNG file");
    return false;
  }
  png_structp png = state.png;
  png_infop pinfo = state.info;
  png_set_write_fn(png, &state.hooks, OnWrite, OnFlush);

  const DWORD option = GetCodecOption(FormatPng);
  const int interlace = (option & 1) ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  png_set_compression_level(png, CompressionLevel(option));
  const int bpp = GetBpp();
  int bitDepth = bpp <= 8 ? bpp : 8;

  // A palette whose entries are the grey levels of its depth is written as grey.
  bool greyPalette = IsPaletteImage();
  const RGBQUAD* pal = GetPalette();
  for (DWORD i = 0; greyPalette && i < GetColorCount(); ++i) {
    const BYTE g = GreyOfDepth(i, bpp);
    greyPalette = pal[i].rgbRed == g && pal[i].rgbGreen == g && pal[i].rgbBlue == g;
  }
  state.withAlpha = HasAlphaPlane();
  if (!IsPaletteImage()) state.colorType = PNG_COLOR_TYPE_RGB;
  else state.colorType = greyPalette ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  if (state.withAlpha) {
    // PNG has no palette-with-alpha-channel type: such images go out as RGBA.
    if (state.colorType == PNG_COLOR_TYPE_PALETTE) state.colorType = PNG_COLOR_TYPE_RGB;
    state.colorType |= PNG_COLOR_MASK_ALPHA;
    bitDepth = 8;
  }

  const bool hasTransparent = HasBackgroundIndex();
  const RGBQUAD transparent = GetBackgroundColor();
  png_color_16 background{};
  if (hasTransparent) {
    background.index = static_cast<png_byte>(GetBackgroundIndex());
    background.red = transparent.rgbRed;
    background.green = transparent.rgbGreen;
    background.blue = transparent.rgbBlue;
    background.gray = static_cast<png_uint_16>(GetBackgroundIndex());
  } else {
    background.red = background.green = background.blue = 255;
    background.gray = static_cast<png_uint_16>((1u << bitDepth) - 1);
  }
  if (state.colorType == PNG_COLOR_TYPE_PALETTE && state.withAlpha == false && hasTransparent &&
      GetBackgroundIndex() != 0 && static_cast<DWORD>(GetBackgroundIndex()) < GetColorCount()) {
    state.swapIndex = true;
    state.transparentIndex = static_cast<BYTE>(GetBackgroundIndex());
    background.index = 0;
  }
  if (state.colorType != PNG_COLOR_TYPE_PALETTE || background.index < GetColorCount())
    png_set_bKGD(png, pinfo, &background);
  png_set_pHYs(png, pinfo, static_cast<png_uint_32>(std::max<LONG>(0, header.biXPelsPerMeter)),
               static_cast<png_uint_32>(std::max<LONG>(0, header.biYPelsPerMeter)), PNG_RESOLUTION_METER);
  png_set_IHDR(png, pinfo, static_cast<png_uint_32>(GetWidth()), static_cast<png_uint_32>(GetHeight()),
               bitDepth, state.colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

  if (hasTransparent && !state.withAlpha) {
    png_color_16 tc{};
    tc.index = static_cast<png_byte>(GetBackgroundIndex());
    tc.red = transparent.rgbRed;
    tc.green = transparent.rgbGreen;
    tc.blue = transparent.rgbBlue;
    tc.gray = static_cast<png_uint_16>(GetBackgroundIndex());
    if (state.colorType == PNG_COLOR_TYPE_PALETTE) {
      // Index 0 carries the transparency (entries swapped above when needed).
      const DWORD t = state.swapIndex ? 0 : static_cast<DWORD>(GetBackgroundIndex());
      if (t < GetColorCount()) {
        for (DWORD i = 0; i <= t; ++i) state.trans[i] = 255;
        state.trans[t] = 0;
        png_set_tRNS(png, pinfo, state.trans, static_cast<int>(t + 1), nullptr);
      }
    } else if (state.colorType == PNG_COLOR_TYPE_GRAY) {
      if (tc.gray < (1u << bitDepth)) png_set_tRNS(png, pinfo, nullptr, 0, &tc);
    } else {
      png_set_tRNS(png, pinfo, nullptr, 0, &tc);
    }
  }
  if (state.colorType == PNG_COLOR_TYPE_PALETTE) {
    DWORD count = GetImportantColors();
    if (count == 0 || count > GetColorCount()) count = GetColorCount();
    if (state.swapIndex && count <= state.transparentIndex) count = state.transparentIndex + 1u;
    for (DWORD i = 0; i < count; ++i) {
      DWORD from = i;
      if (state.swapIndex && i == 0) from = state.transparentIndex;
      else if (state.swapIndex && i == state.transparentIndex) from = 0;
      state.palette[i] = png_color{pal[from].rgbRed, pal[from].rgbGreen, pal[from].rgbBlue};
      state.trans[i] = pal[from].rgbReserved;
    }
    png_set_PLTE(png, pinfo, state.palette, static_cast<int>(count));
    if (GetAlphaPaletteEnabled()) png_set_tRNS(png, pinfo, state.trans, static_cast<int>(count), nullptr);
  }
  state.knockOut = state.withAlpha && hasTransparent && bpp == 24;
  state.transparentColor = transparent;

  png_write_info(png, pinfo);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (LONG y = GetHeight() - 1; y >= 0; --y) {
      FillWriteRow(state, y, state.row);
      png_write_row(png, state.row);
    }
  }
  png_write_end(png, pinfo);
  png_destroy_write_struct(&state.png, &state.info);
  return true;
}
