#include "imagecodecs/CxRasterRAW.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imagecodecs/RawDevelop.h"
#include "imagecodecs/RawStreamTable.h"
#include "imagecore/CxIOFile.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_context.h"

namespace {

const char kName[] = "CxRasterRAW";

// The decoder's record is large (about 190 KiB): it lives on the heap so that a decode on a
// thread with a small stack is safe. Whatever the decoder allocated is released on every
// way out.
struct ContextHolder {
  std::unique_ptr<rawd_context> ctx = std::make_unique<rawd_context>();
  ~ContextHolder() { rawd_free_context(ctx.get()); }
};

// Steps shared by the decode and the thumbnail extraction: a fresh context that reads the
// file through the stream table, the file identified, and a loader known for it.
void OpenAndIdentify(rawd_context& ctx, CxFile* file, DWORD quality, char* errorText) {
  rawd_init_context(&ctx);
  ctx.opt_quality = static_cast<int>(quality);
  ctx.input_name = kName;
  ctx.error_text = errorText;
  ctx.error_text_size = kLastErrorSize;
  if (rawd_read_options(&ctx, 0, nullptr, nullptr) != 0) throw "CxRasterRAW: unknown option";
  // A colour matrix carried by the file (maker notes, Phase One and Leaf profiles) knows the
  // camera better than the neutral one; without it the camera's white balance is used.
  ctx.opt_camera_matrix = 1;
  ctx.io_ops = RawStreamTable();
  ctx.io_stream = file;
  rawd_identify_camera_file(&ctx);
  if (ctx.raw_count == 0) throw "CxRasterRAW: not a raw image";
  if (!ctx.loader) throw "CxRasterRAW: missing raw decoder";
  if (ctx.loader == rawd_kodak_ycbcr_loader) {  // YCbCr cells cover 2 x 2 pixels
    ctx.height = static_cast<uint16_t>(ctx.height + (ctx.height & 1));
    ctx.width = static_cast<uint16_t>(ctx.width + (ctx.width & 1));
  }
  // Zero also after rounding 65535 up: nothing could be allocated for it.
  if (ctx.width == 0 || ctx.height == 0) throw "CxRasterRAW: the raw image has no size";
}

// The last-error text for the failure being handled: a thrown text, an empty one when the
// text is already in place, nothing when the decoder has written its own message, and one
// for memory running out. Anything else goes on to the caller unchanged.
const char* FailureText() {
  try {
    throw;
  } catch (const char* text) {
    return text && *text ? text : nullptr;
  } catch (const rawd_failure&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return "CxRasterRAW: out of memory";
  }
}

}  // namespace

bool CxRasterRAW::Decode(CxFile* file) {
  if (!file) return false;
  try {
    ContextHolder holder;
    rawd_context& ctx = *holder.ctx;
    const int quality = static_cast<int>(GetCodecOption(FormatRaw) & 3);
    OpenAndIdentify(ctx, file, static_cast<DWORD>(quality), info.lastError);
    if (!rawd_frame_fits_file(&ctx)) throw "";

    // A probe reports the size the decode would give, turned as the camera asks.
    const bool swapAxes = (ctx.flip & 4) != 0;
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = swapAxes ? ctx.height : ctx.width;
      header.biHeight = swapAxes ? ctx.width : ctx.height;
      info.type = FormatRaw;
      return true;
    }

    RawDevelop(ctx, quality, *this);
    // A file cut short decodes what it holds; the text tells it from a sound one.
    if (std::strstr(info.lastError, "Unexpected end of file"))
      SetLastError("CxRasterRAW: file truncated: Unexpected end of file in the raw data");
    return true;
  } catch (...) {
    if (const char* text = FailureText()) SetLastError(text);
  }
  return false;
}

bool CxRasterRAW::Encode(CxFile* file) {
  if (file) SetLastError("Save RAW not supported");
  return false;
}

namespace {

struct FileCloser {
  void operator()(FILE* stream) const {
    if (stream) std::fclose(stream);
  }
};

// Turns a thumbnail stored as the camera saw it upright by the decoder's orientation bits
// (1 mirror columns, 2 mirror rows, 4 exchange axes), in the order the decoder's own output
// walk applies them: mirrors first, then the exchange (a quarter turn and a mirror).
bool TurnUpright(CxRaster& image, int flip) {
  if ((flip & 2) && !image.FlipVertical()) return false;
  if ((flip & 1) && !image.MirrorHorizontal()) return false;
  if (flip & 4) return image.RotateClockwise90() && image.MirrorHorizontal();
  return true;
}

}  // namespace

bool CxRasterRAW::SaveDeveloped(const char* rawPath, const char* outPath, int outputBits, bool tiff) {
  if (!rawPath || !outPath) return false;
  if (outputBits != 8 && outputBits != 16) {
    SetLastError("CxRasterRAW: output bits must be 8 or 16");
    return false;
  }
  CxIOFile raw;
  if (!raw.Open(rawPath, "rb")) {
    SetLastError("CxRasterRAW: can't open the raw file");
    return false;
  }
  try {
    ContextHolder holder;
    rawd_context& ctx = *holder.ctx;
    const int quality = static_cast<int>(GetCodecOption(FormatRaw) & 3);
    OpenAndIdentify(ctx, &raw, static_cast<DWORD>(quality), info.lastError);
    if (!rawd_frame_fits_file(&ctx)) throw "";
    ctx.opt_output_bits = outputBits;
    ctx.opt_tiff = tiff ? 1 : 0;
    std::unique_ptr<FILE, FileCloser> out(std::fopen(outPath, "wb"));
    if (!out) throw "CxRasterRAW: can't create the output file";
    info.lastError[0] = '\0';
    const bool written = RawDevelopToStream(ctx, quality, out.get());
    if (std::fclose(out.release()) != 0 || !written)
      throw info.lastError[0] ? "" : "CxRasterRAW: can't write the output file";
    return true;
  } catch (...) {
    if (const char* text = FailureText()) SetLastError(text);
  }
  return false;
}

bool CxRasterRAW::SaveThumbnail(const char* rawPath, const char* outPath) {
  if (!rawPath || !outPath) return false;
  CxIOFile raw;
  if (!raw.Open(rawPath, "rb")) {
    SetLastError("CxRasterRAW: can't open the raw file");
    return false;
  }
  try {
    int flip = 0;
    {
      ContextHolder holder;
      rawd_context& ctx = *holder.ctx;
      OpenAndIdentify(ctx, &raw, GetCodecOption(FormatRaw) & 3, info.lastError);
      if (ctx.thumb_offset == 0) throw "No thumbnail!";
      if (!ctx.thumbnail_writer) throw "CxRasterRAW: no writer for this thumbnail";
      std::unique_ptr<FILE, FileCloser> out(std::fopen(outPath, "wb"));
      if (!out) throw "CxRasterRAW: can't create the thumbnail file";
      if (ctx.io_ops->seek(ctx.io_stream, ctx.thumb_offset, 0) != 0)
        throw "CxRasterRAW: the thumbnail lies past the end of the file";
      info.lastError[0] = '\0';
      ctx.thumbnail_writer(&ctx, out.get());
      const bool failed = std::ferror(out.get()) != 0;
      if (std::fclose(out.release()) != 0 || failed)
        throw info.lastError[0] ? "" : "CxRasterRAW: can't write the thumbnail file";
      flip = ctx.flip;
    }

    CxRaster thumb(outPath, FormatUnknown);
    if (!thumb.IsValid()) {
      // Whatever the file held where its thumbnail should be is no picture: reporting the
      // extraction as done would hand the caller a file no reader can show.
      std::remove(outPath);
      throw "CxRasterRAW: the thumbnail is no readable picture";
    }
    const LONG width = thumb.GetWidth();
    const LONG height = thumb.GetHeight();
    const LONG larger = width > height ? width : height;
    if (larger > 256) {
      const LONG newWidth = static_cast<LONG>(static_cast<long long>(width) * 256 / larger);
      const LONG newHeight = static_cast<LONG>(static_cast<long long>(height) * 256 / larger);
      if (!thumb.ResampleFast(newWidth > 0 ? newWidth : 1, newHeight > 0 ? newHeight : 1, 0))
        throw "CxRasterRAW: can't resample the thumbnail";
    }
    if (flip && !TurnUpright(thumb, flip)) throw "CxRasterRAW: can't turn the thumbnail upright";
    if (thumb.Save(outPath, FormatJpg)) return true;
    SetLastError(thumb.GetLastErrorText());
  } catch (...) {
    if (const char* text = FailureText()) SetLastError(text);
  }
  return false;
}
