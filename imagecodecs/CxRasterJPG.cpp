#include "imagecodecs/CxRasterJPG.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h relies on stdio being declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <limits>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRowCursor.h"
#include "imagecore/CxIOFile.h"

namespace {

// Large reads: a big photograph is read in a few hundred calls instead of thousands.
constexpr size_t kIoBufferSize = 64 * 1024;
// Rows asked of libjpeg per call; it hands back at most one row group anyway.
constexpr int kRowBatch = 16;
// libjpeg's own working memory (progressive coefficient buffers and the like); beyond it
// the decode fails instead of taking gigabytes on the word of a few header bytes.
constexpr long kMaxLibraryMemory = 512L << 20;
constexpr const char* kCancelled = "Cancelled";

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char* text;
  void (*standardEmit)(j_common_ptr, int);
  // Set once a block needed coded data the file did not have (libjpeg then makes up
  // zeros); reading ahead past the end alone does not set it, nor does a damaged stretch
  // of a file that goes on.
  bool dataMissing;
  // Where that happened: the iMCU row, and whether the scan was the first to bring its
  // components any data (below the cut they then have none at all).
  JDIMENSION missingRow;
  bool missingInFirstScanOfItsComponents;
};


void EmitMessage(j_common_ptr cinfo, int level);

void ErrorExit(j_common_ptr cinfo) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  char message[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, message);
  std::snprintf(err->text, kLastErrorSize, "%s", message);
  std::longjmp(err->jump, 1);
}

// libjpeg would print warnings and traces to stderr; a library keeps quiet.
void SilentOutput(j_common_ptr) {}

void InitErrorManager(ErrorManager& err, char* text) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = SilentOutput;
  err.standardEmit = err.pub.emit_message;
  err.pub.emit_message = EmitMessage;
  err.dataMissing = false;
  err.missingRow = 0;
  err.missingInFirstScanOfItsComponents = false;
  err.text = text;
}

struct Source {
  jpeg_source_mgr pub;
  CxFile* file;
  JOCTET* buffer;
  boolean startOfFile;
  // Set once the file ran out and an end of image was made up in its place.
  bool hitEnd;
  // Bytes handed to libjpeg so far, and how many it may have before the end is made up.
  size_t served;
  size_t limit;
};

void EmitMessage(j_common_ptr cinfo, int level) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && err->pub.msg_code == JWRN_HIT_MARKER && cinfo->is_decompressor) {
    const j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    const Source* src = reinterpret_cast<const Source*>(dinfo->src);
    if (src && src->hitEnd && !err->dataMissing) {
      err->dataMissing = true;
      err->missingRow = dinfo->input_iMCU_row;
      // A sequential scan or the first DC scan of a progressive file (no successive
      // approximation yet).
      err->missingInFirstScanOfItsComponents = dinfo->Ss == 0 && dinfo->Ah == 0;
    }
  }
  err->standardEmit(cinfo, level);
}

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<Source*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInput(j_decompress_ptr cinfo) {
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  const size_t want = std::min(kIoBufferSize, src->limit - src->served);
  size_t n = want ? src->file->Read(src->buffer, 1, want) : 0;
  src->served += n;
  if (n == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->hitEnd = true;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = FALSE;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  size_t n = static_cast<size_t>(count);
  while (n > src->pub.bytes_in_buffer) {
    n -= src->pub.bytes_in_buffer;
    FillInput(cinfo);
  }
  src->pub.next_input_byte += n;
  src->pub.bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

struct Destination {
  jpeg_destination_mgr pub;
  CxFile* file;
  JOCTET* buffer;
};

void InitDestination(j_compress_ptr cinfo) {
  Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kIoBufferSize;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
  Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
  if (dst->file->Write(dst->buffer, 1, kIoBufferSize) != kIoBufferSize) ERREXIT(cinfo, JERR_FILE_WRITE);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kIoBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
  const size_t n = kIoBufferSize - dst->pub.free_in_buffer;
  if (n > 0 && dst->file->Write(dst->buffer, 1, n) != n) ERREXIT(cinfo, JERR_FILE_WRITE);
  dst->file->Flush();
  if (dst->file->Error()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

BYTE GreyOfDepth(DWORD index, int bpp) {
  return static_cast<BYTE>(index * 255 / ((1u << bpp) - 1));
}

// A resolution from a file: sane positive values only, as whole dots per inch.
bool ToDpi(double value, LONG& dpi) {
  if (!(value >= 1.0 && value < 1.0e6)) return false;
  dpi = static_cast<LONG>(value);
  return true;
}

}  // namespace

struct CxRasterJPG::DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
  bool isExif;
  bool quantized;
  // Known once the frame header is read: what a file cut later still decodes to.
  bool frameKnown;
  JDIMENSION width, height;
  DWORD bpp;
  JDIMENSION rowsDone;  // rows in the image that came from the file's own data
  // Progressive and other multi-scan files: every scan refines the whole picture.
  bool multiScan;
  // Bytes of the file up to the end of the last scan read whole (0: none yet).
  size_t lastScanEnd;
  // Scans read whole, every block with its own data, and scans begun.
  int wholeScans;
  int scansBegun;
  // Set when a multi-scan file failed inside the markers after the last whole scan: a
  // second decode that stops reading there gives what those scans hold.
  bool retryToLastScan;
};

struct CxRasterJPG::EncodeState {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dst;
  BYTE* row;
};

CxRasterJPG::CxRasterJPG() : CxRaster(FormatJpg) { std::memset(info.exif, 0, sizeof(info.exif)); }

CxRasterJPG::~CxRasterJPG() {
  DestroyFrames();
  Destroy();
}

bool CxRasterJPG::ReadExif(CxFile* file) {
  if (!file) return false;
  ExifRecord* record = GetExif();
  std::memset(record, 0, sizeof(*record));
  const LONG start = file->Tell();
  exifReader = std::make_unique<JpegExifReader>(record);
  exifReader->ReadSections(file, JpegExifReader::kReadExif);
  file->Seek(start, SEEK_SET);
  return record->isExif;
}

bool CxRasterJPG::Decode(CxFile* file) {
  if (!file) {
    SetLastError("null file handler");
    return false;
  }
  std::vector<JOCTET> buffer(kIoBufferSize);
  const LONG start = file->Tell();
  const bool isExif = ReadExif(file);
  bool ok = false;
  size_t limit = std::numeric_limits<size_t>::max();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Large (libjpeg's records) and once or twice a decode: on the heap.
    auto state = std::make_unique<DecodeState>();
    state->isExif = isExif;
    InitErrorManager(state->err, info.lastError);
    state->src.file = file;
    state->src.buffer = buffer.data();
    state->src.limit = limit;
    ok = DecodeBody(*state);
    if (ok || !state->retryToLastScan || attempt > 0 || !file->Seek(start, SEEK_SET)) break;
    limit = state->lastScanEnd;
  }
  // The thumbnail pointer leads into this codec's reader; the record outlives it once the
  // image moves on, so only the size is kept.
  GetExif()->thumbnailPointer = nullptr;
  return ok;
}

bool CxRasterJPG::DecodeBody(DecodeState& state) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  cinfo.err = &state.err.pub;
  if (setjmp(state.err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    // libjpeg gave up on bytes made up after the file ended (say, inside the header of a
    // later scan): a cut file, not a broken one.
    if (state.src.hitEnd && state.frameKnown && !info.cancel) {
      if (state.multiScan && state.lastScanEnd > 0 && state.src.limit == std::numeric_limits<size_t>::max()) {
        state.retryToLastScan = true;
        return false;
      }
      return KeepRowsRead(state);
    }
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  state.src.pub.init_source = InitSource;
  state.src.pub.fill_input_buffer = FillInput;
  state.src.pub.skip_input_data = SkipInput;
  state.src.pub.resync_to_restart = jpeg_resync_to_restart;
  state.src.pub.term_source = TermSource;
  state.src.pub.bytes_in_buffer = 0;
  state.src.pub.next_input_byte = nullptr;
  cinfo.src = &state.src.pub;
  jpeg_read_header(&cinfo, TRUE);

  const DWORD option = GetCodecOption(FormatJpg);
  if (option & 0x80) cinfo.out_color_space = JCS_GRAYSCALE;
  if (option & 0x100) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = GetJpegQuality();
  }
  if (option & 0x200) cinfo.dither_mode = static_cast<J_DITHER_MODE>(dither);
  if (option & 0x400) cinfo.two_pass_quantize = FALSE;
  if (option & 0x800) cinfo.do_fancy_upsampling = FALSE;
  cinfo.scale_num = 1;
  cinfo.scale_denom = GetJpegScale() ? GetJpegScale() : 1;
  // Colour comes out in the stored blue-green-red order, straight into the image's rows.
  if (cinfo.out_color_space == JCS_RGB && !cinfo.quantize_colors) cinfo.out_color_space = JCS_EXT_BGR;

  jpeg_calc_output_dimensions(&cinfo);
  if (info.cancel == static_cast<DWORD>(-1)) {
    header.biWidth = static_cast<LONG>(cinfo.output_width);
    header.biHeight = static_cast<LONG>(cinfo.output_height);
    SetType(FormatJpg);
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  const int components = cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) {
    SetLastError("JPEG: unsupported number of colour components");
    longjmp(state.err.jump, 1);
  }
  state.quantized = cinfo.quantize_colors != FALSE;
  const DWORD bpp = (components == 1 || state.quantized) ? 8 : 24;
  if (!codecguard::WithinByteBudget(cinfo.output_width, cinfo.output_height, bpp)) {
    SetLastError("JPEG: image dimensions too large");
    longjmp(state.err.jump, 1);
  }
  state.width = cinfo.output_width;
  state.height = cinfo.output_height;
  state.bpp = bpp;
  state.frameKnown = true;
  // A single scan is decoded as it is read, a row group at a time; only a file of several
  // scans needs libjpeg to hold the whole picture's coefficients, and there the buffered
  // mode lets the scans that arrived be shown even when the file ends inside a later one.
  state.multiScan = jpeg_has_multiple_scans(&cinfo) != FALSE;
  cinfo.buffered_image = state.multiScan ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  state.frameKnown = false;  // a failure to make the image is no cut file
  if (!Create(cinfo.output_width, cinfo.output_height, bpp, FormatJpg)) longjmp(state.err.jump, 1);
  state.frameKnown = true;
  SetResolutionFromFile(state, state.isExif);
  if (state.multiScan) ReadAllScans(state);

  if (state.quantized) {
    const int count = cinfo.actual_number_of_colors;
    for (int i = 0; i < count && i < 256; ++i) {
      const BYTE r = cinfo.colormap[0][i];
      const BYTE g = cinfo.out_color_components >= 3 ? cinfo.colormap[1][i] : r;
      const BYTE b = cinfo.out_color_components >= 3 ? cinfo.colormap[2][i] : r;
      SetPaletteColor(static_cast<DWORD>(i), r, g, b);
    }
    SetImportantColors(static_cast<DWORD>(count));
  } else if (components == 1) {
    SetGrayPalette();
  }
  const JDIMENSION rows = ReadScanLines(state);
  if (rows < cinfo.output_height) {
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return KeepRowsRead(state);
  }
  if (state.multiScan) jpeg_finish_output(&cinfo);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Every row arrived but the file stops before its end marker: still a cut file.
  if (state.src.hitEnd || state.err.dataMissing) {
    const JDIMENSION whole = state.multiScan ? RowsOfWholeScans(state) : rows;
    const size_t stride = static_cast<size_t>(GetRowStride());
    for (JDIMENSION y = whole; y < rows; ++y) std::memset(GetBits(static_cast<DWORD>(rows - 1 - y)), 0, stride);
    const std::string text = state.multiScan && whole == rows ? ScansReadText(state)
                                                              : codecguard::TruncatedText("JPEG", whole, rows);
    SetLastError(text.c_str());
  }
  return true;
}

// A multi-scan file cut after its first scans: every row is there, but only at the detail
// of the scans that arrived, which is what the text must say rather than "all rows decoded".
// Scans cut short are named when the cut is known to fall in one.
std::string CxRasterJPG::ScansReadText(const DecodeState& state) const {
  const std::string whole = std::to_string(state.wholeScans) + (state.wholeScans == 1 ? " whole scan" : " whole scans");
  const std::string detail = ", every row at the detail they give";
  if (state.err.dataMissing) {
    return "JPEG: file truncated: scans incomplete: " + whole + " and part of scan " +
           std::to_string(state.scansBegun) + " decoded" + detail;
  }
  // Read up to the end of the last whole scan because the next one's header was cut.
  if (state.src.limit != std::numeric_limits<size_t>::max()) {
    return "JPEG: file truncated: scans incomplete: " + whole + " decoded, the next cut short in its header" + detail;
  }
  return "JPEG: file truncated: it ends after " + whole + " without its end marker; any later scans are missing";
}

// Takes in every scan the file holds, then starts the one output pass that shows them all.
void CxRasterJPG::ReadAllScans(DecodeState& state) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  for (;;) {
    if (info.cancel) {
      SetLastError(kCancelled);
      longjmp(state.err.jump, 1);
    }
    const int got = jpeg_consume_input(&cinfo);
    if (got == JPEG_REACHED_EOI || got == JPEG_SUSPENDED) break;
    if (got == JPEG_SCAN_COMPLETED && !state.err.dataMissing) ++state.wholeScans;
    if (got == JPEG_SCAN_COMPLETED && !state.src.hitEnd) {
      // Bytes libjpeg took, less those it has not used yet and the marker after the scan
      // that the entropy decoder may have read already.
      const size_t unused = state.src.pub.bytes_in_buffer + (cinfo.unread_marker ? 2 : 0);
      state.lastScanEnd = state.src.served > unused ? state.src.served - unused : 0;
    }
  }
  state.scansBegun = cinfo.input_scan_number;
  jpeg_start_output(&cinfo, cinfo.input_scan_number);
}

// Rows of a multi-scan file that every one of its components reached: the data ran out in
// the first scan of some component, and below the cut that component has nothing. One iMCU
// row more is left out, as its last rows take part of their colour and smoothing from the
// blocks below.
JDIMENSION CxRasterJPG::RowsOfWholeScans(const DecodeState& state) const {
  const jpeg_decompress_struct& cinfo = state.cinfo;
  if (!state.err.dataMissing || !state.err.missingInFirstScanOfItsComponents) return state.height;
  if (state.err.missingRow == 0) return 0;
#if JPEG_LIB_VERSION >= 70
  const JDIMENSION rowsPerIMcu = static_cast<JDIMENSION>(cinfo.max_v_samp_factor * cinfo.min_DCT_v_scaled_size);
#else
  const JDIMENSION rowsPerIMcu = static_cast<JDIMENSION>(cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size);
#endif
  const unsigned long long rows = static_cast<unsigned long long>(state.err.missingRow - 1) * rowsPerIMcu;
  return static_cast<JDIMENSION>(std::min<unsigned long long>(rows, state.height));
}

// The rows before the missing data are the file's; the rest go back to what Create made
// (the image is made here when the data ran out before the first row).
bool CxRasterJPG::KeepRowsRead(DecodeState& state) {
  if (!IsValid()) {
    if (!Create(state.width, state.height, state.bpp, FormatJpg)) return false;
    if (state.bpp == 8) SetGrayPalette();
    state.rowsDone = 0;
  }
  // Only the rows of the last call can hold anything: later ones were never written.
  const size_t stride = static_cast<size_t>(GetRowStride());
  const JDIMENSION end = std::min<JDIMENSION>(state.height, state.rowsDone + kRowBatch);
  for (JDIMENSION y = state.rowsDone; y < end; ++y) {
    std::memset(GetBits(static_cast<DWORD>(state.height - 1 - y)), 0, stride);
  }
  const std::string text = codecguard::TruncatedText("JPEG", state.rowsDone, state.height);
  SetLastError(text.c_str());
  return true;
}

void CxRasterJPG::SetResolutionFromFile(DecodeState& state, bool isExif) {
  const jpeg_decompress_struct& cinfo = state.cinfo;
  LONG dpi = 0;
  if (isExif) {
    const ExifRecord* record = GetExif();
    if (record->xResolution != 0.0f && record->resolutionUnit != 0.0f &&
        ToDpi(record->xResolution / record->resolutionUnit, dpi))
      SetXDpi(dpi);
    if (record->yResolution != 0.0f && record->resolutionUnit != 0.0f &&
        ToDpi(record->yResolution / record->resolutionUnit, dpi))
      SetYDpi(dpi);
    return;
  }
  switch (cinfo.density_unit) {
    case 0:
      if (cinfo.X_density && cinfo.Y_density &&
          ToDpi(static_cast<double>(GetXDpi()) * cinfo.Y_density / cinfo.X_density, dpi))
        SetYDpi(dpi);
      break;
    case 2:
      SetXDpi(static_cast<LONG>(std::floor(cinfo.X_density * 2.54 + 0.5)));
      SetYDpi(static_cast<LONG>(std::floor(cinfo.Y_density * 2.54 + 0.5)));
      break;
    default:
      SetXDpi(cinfo.X_density);
      SetYDpi(cinfo.Y_density);
      break;
  }
}

JDIMENSION CxRasterJPG::ReadScanLines(DecodeState& state) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  const JDIMENSION width = cinfo.output_width;
  const JDIMENSION height = cinfo.output_height;
  const bool cmyk = cinfo.output_components == 4 && !state.quantized;
  // CMYK needs a conversion on the way; everything else lands in the rows as it is.
  JSAMPARRAY scratch = nullptr;
  if (cmyk) {
    scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 4,
                                         kRowBatch);
  }
  JSAMPROW rows[kRowBatch];
  state.rowsDone = 0;
  while (cinfo.output_scanline < height) {
    if (info.cancel) {
      SetLastError(kCancelled);
      longjmp(state.err.jump, 1);
    }
    info.progress = static_cast<LONG>(100.0 * cinfo.output_scanline / height);
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION batch = std::min<JDIMENSION>(kRowBatch, height - first);
    for (JDIMENSION i = 0; i < batch; ++i) {
      rows[i] = cmyk ? scratch[i] : GetBits(static_cast<DWORD>(height - 1 - (first + i)));
    }
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, batch);
    // Rows handed out by the call that ran out of data may hold made-up samples. (A
    // multi-scan file took in all its data before the first row; its rows are counted
    // once they are all out.)
    if (state.err.dataMissing && !state.multiScan) return first;
    if (cmyk) {
      for (JDIMENSION i = 0; i < got; ++i) {
        BYTE* row = GetBits(static_cast<DWORD>(height - 1 - (first + i)));
        const JSAMPLE* in = scratch[i];
        for (JDIMENSION x = 0; x < width; ++x, in += 4) {
          const unsigned k = in[3];
          row[3 * x] = static_cast<BYTE>(k * in[2] / 255);
          row[3 * x + 1] = static_cast<BYTE>(k * in[1] / 255);
          row[3 * x + 2] = static_cast<BYTE>(k * in[0] / 255);
        }
      }
    }
    state.rowsDone = first + got;
    if (got == 0) break;
  }
  return cinfo.output_scanline;
}

bool CxRasterJPG::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  if (IsPaletteImage()) {
    bool grey = IsGrayScale();
    const RGBQUAD* pal = GetPalette();
    bool ramp = true;
    for (DWORD i = 0; ramp && i < GetColorCount(); ++i) {
      const BYTE g = GreyOfDepth(i, GetBpp());
      ramp = pal[i].rgbRed == g && pal[i].rgbGreen == g && pal[i].rgbBlue == g;
    }
    if (!grey && !ramp) {
      SetLastError("JPEG can save only RGB or GreyScale images");
      return false;
    }
  }
  const LONG start = file->Tell();
  std::vector<JOCTET> buffer(kIoBufferSize);
  std::vector<BYTE> row(static_cast<size_t>(GetRowStride()) + 3 * static_cast<size_t>(GetWidth()) + 8);
  EncodeState state{};
  InitErrorManager(state.err, info.lastError);
  state.dst.file = file;
  state.dst.buffer = buffer.data();
  state.row = row.data();
  if (!EncodeBody(state)) return false;
  if (exifReader && GetExif()->isExif) return RewriteWithExif(file, start);
  return true;
}

bool CxRasterJPG::EncodeBody(EncodeState& state) {
  jpeg_compress_struct& cinfo = state.cinfo;
  cinfo.err = &state.err.pub;
  if (setjmp(state.err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  state.dst.pub.init_destination = InitDestination;
  state.dst.pub.empty_output_buffer = EmptyOutput;
  state.dst.pub.term_destination = TermDestination;
  cinfo.dest = &state.dst.pub;

  const bool grey = IsPaletteImage();
  cinfo.image_width = static_cast<JDIMENSION>(GetWidth());
  cinfo.image_height = static_cast<JDIMENSION>(GetHeight());
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);

  const DWORD option = GetCodecOption(FormatJpg);
  if (option & 0x4) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  if (option & 0x2) cinfo.arith_code = TRUE;
  if (option & 0x8) cinfo.optimize_coding = TRUE;
  if (option & 0x40) cinfo.smoothing_factor = smoothing;
  jpeg_set_quality(&cinfo, GetJpegQuality(), (option & 0x1) ? TRUE : FALSE);
  if (option & 0x10) jpeg_simple_progression(&cinfo);
  if (cinfo.num_components == 3) {
    int h = 2, v = 2;
    if (option & 0x2000) h = v = 1;
    else if (option & 0x1000) v = 1;
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
  }
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(GetXDpi());
  cinfo.Y_density = static_cast<UINT16>(GetYDpi());

  jpeg_start_compress(&cinfo, TRUE);
  const LONG width = GetWidth();
  const RGBQUAD* pal = GetPalette();
  for (LONG y = GetHeight() - 1; y >= 0; --y) {
    BYTE* out = state.row;
    if (grey) {
      for (LONG x = 0; x < width; ++x) out[x] = pal[ReadPixelIndex(x, y)].rgbRed;
    } else {
      std::memcpy(out, GetBits(static_cast<DWORD>(y)), static_cast<size_t>(GetRowStride()));
      for (LONG x = 0; x < width; ++x) std::swap(out[3 * x], out[3 * x + 2]);
    }
    JSAMPROW rows[1] = {out};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Puts the EXIF (and comment) section of the file this image came from back into the file
// just written: the new file's own sections are read back and everything is written anew
// from the start position. A target that cannot be read back keeps the plain JPEG.
bool CxRasterJPG::RewriteWithExif(CxFile* file, LONG start) {
  exifReader->KeepOnlyExif();
  if (!file->Seek(start, SEEK_SET)) return true;
  if (!exifReader->ReadSections(file, JpegExifReader::kReadImage)) {
    file->Seek(0, SEEK_END);
    return true;
  }
  file->Seek(start, SEEK_SET);
  if (!exifReader->WriteFile(file)) {
    SetLastError(exifReader->GetLastErrorText());
    return false;
  }
  return true;
}

bool CxRasterJPG::SaveExifThumbnail(const char* sourcePath, const char* targetPath) {
  if (!sourcePath || !targetPath) return false;
  CxIOFile file;
  if (!file.Open(sourcePath, "rb")) return false;
  ExifRecord* record = GetExif();
  std::memset(record, 0, sizeof(*record));
  JpegExifReader reader(record);
  reader.ReadSections(&file, JpegExifReader::kReadExif);
  bool ok = false;
  if (record->isExif && record->thumbnailPointer && record->thumbnailSize) {
    CxRaster thumbnail;
    if (thumbnail.Decode(record->thumbnailPointer, static_cast<LONG>(record->thumbnailSize), FormatJpg)) {
      if (record->orientation != 1) thumbnail.RotateByExifOrientation(record->orientation);
      ok = thumbnail.Save(targetPath, FormatJpg);
    }
  }
  record->thumbnailPointer = nullptr;
  return ok;
}
