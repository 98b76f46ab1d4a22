// JPEG 2000 through OpenJPEG, with the codec's own stream functions over CxFile.
#include "imagecodecs/CxRasterJAS.h"

#include <omp.h>
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/J2kCodeBlocks.h"
#include "imagecodecs/J2kCompleteRows.h"
#include "imagecodecs/JasPlainFormats.h"

namespace {

struct JasFailure {
  const char* text;
};

// Where a stream reads or writes: the file and where the code stream began in it.
struct StreamTarget {
  CxFile* file;
  LONG start;
  // Zero bytes served past the end of a file cut short, up to the end its last tile part
  // declares: OpenJPEG's lenient mode otherwise parses the part's missing bytes from
  // memory it never filled, and what it reads there depends on whatever lay in the heap.
  long long padding = 0;
  long long served = 0;  // zero bytes already served past the end
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  size_t n = target->served > 0 ? 0 : target->file->Read(buffer, 1, count);
  if (n < count && target->padding > target->served) {
    const size_t zeros = static_cast<size_t>(std::min<long long>(
        static_cast<long long>(count - n), target->padding - target->served));
    std::memset(static_cast<BYTE*>(buffer) + n, 0, zeros);
    target->served += static_cast<long long>(zeros);
    n += zeros;
  }
  return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  return target->file->Write(buffer, 1, count);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  if (target->padding > 0) {
    // Past the end the position is the end plus the zeros served.
    const long long size = target->file->Size();
    const long long to = target->file->Tell() + target->served + count;
    if (count < 0 || to > size + target->padding) return -1;
    const long long inFile = std::min(to, size);
    if (!target->file->Seek(static_cast<LONG>(inFile), SEEK_SET)) return -1;
    target->served = to - inFile;
    return count;
  }
  const LONG here = target->file->Tell();
  const long long to = static_cast<long long>(here) + count;
  if (here < 0 || to < target->start || to > 0x7FFFFFFFLL) return -1;
  return target->file->Seek(static_cast<LONG>(to), SEEK_SET) ? count : -1;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  target->served = 0;
  if (target->padding > 0) {
    const long long size = target->file->Size();
    const long long at = static_cast<long long>(target->start) + offset;
    if (offset < 0 || at > size + target->padding) return OPJ_FALSE;
    const long long inFile = std::min(at, size);
    if (!target->file->Seek(static_cast<LONG>(inFile), SEEK_SET)) return OPJ_FALSE;
    target->served = at - inFile;
    return OPJ_TRUE;
  }
  const long long to = static_cast<long long>(target->start) + offset;
  if (offset < 0 || to > 0x7FFFFFFFLL) return OPJ_FALSE;
  return target->file->Seek(static_cast<LONG>(to), SEEK_SET) ? OPJ_TRUE : OPJ_FALSE;
}

// OpenJPEG's messages: errors are kept for the last-error text, the rest dropped.
void KeepError(const char* message, void* data) {
  char* text = static_cast<char*>(data);
  std::snprintf(text, kLastErrorSize, "%s", message ? message : "");
  const size_t n = std::strlen(text);
  if (n && text[n - 1] == '\n') text[n - 1] = '\0';
}
void Quiet(const char*, void*) {}

// Code blocks a file may declare, at about a microsecond and a few hundred bytes each: some
// tens of thousands whatever its size, so many a byte beyond that (blank blocks cost a
// fraction of a bit each; blank pages written in blocks of 4 x 4 reach 200 a byte), and
// never more than about a gigabyte of their structures.
constexpr double kFreeCodeBlocks = 1 << 16;
constexpr double kCodeBlocksPerByte = 512;
constexpr double kMaxCodeBlocks = 1 << 22;
// From this many code blocks on (a picture of about a megapixel) a picture is decoded on
// the threads the run allows: OpenJPEG decodes code blocks apart and puts them together in
// their order, so the picture is the same on any count, and starting the threads costs
// less than the blocks take.
constexpr double kThreadedCodeBlocks = 256;
// Pictures of this many pixels on are encoded on those threads, for the same reason.
constexpr double kThreadedEncodePixels = 1 << 20;

// The threads OpenJPEG may use for a picture of this much work: none of its own inside a
// parallel region of the caller's.
int CodecThreads(double work, double threshold) {
  if (work < threshold || omp_in_parallel()) return 1;
  return std::max(1, omp_get_max_threads());
}

// A build of OpenJPEG without threads refuses the call and works on one.
void UseThreads(opj_codec_t* codec, int threads) {
  if (threads > 1) opj_codec_set_threads(codec, threads);
}

// What a tile part cut short may declare beyond the end of the file before the lenient
// retry is refused: the file's own size times this, or the slack, whichever is more.
constexpr long long kLenientGrowth = 64;
constexpr long long kLenientSlack = 16LL << 20;
constexpr unsigned long long kMinTileBytes = 14;  // SOT segment and SOD marker

const BYTE kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const BYTE kCodeStreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// The member format of the bytes at the file's position; 0 when none of ours.
DWORD DetectFormat(CxFile* file) {
  BYTE head[12] = {};
  const LONG at = file->Tell();
  const size_t n = file->Read(head, 1, sizeof(head));
  file->Seek(at, SEEK_SET);
  if (n >= 12 && std::memcmp(head, kJp2Signature, 12) == 0) return FormatJp2;
  if (n >= 4 && std::memcmp(head, kCodeStreamStart, 4) == 0) return FormatJpc;
  return DetectJasPlainFormat(head, n);
}

}  // namespace

// Everything one decode or encode holds of OpenJPEG, released in one place.
struct CxRasterJAS::Session {
  StreamTarget target{nullptr, 0};
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  char message[kLastErrorSize] = {};
  DWORD formatId = 0;
  bool lenient = false;           // decode what a damaged code stream holds
  long long padding = 0;          // zero bytes after a cut last tile part (lenient only)
  bool codeStreamFailed = false;  // the header was sound, the data behind it was not
  // Rows from the top that hold decoded samples: a plain file that ends early has fewer
  // than its height, and the rows after them stay as Create leaves them.
  OPJ_UINT32 rowsValid = 0xFFFFFFFFu;
  OPJ_UINT32 rowsTotal = 0;
  const char* formatName = "";
  ~Session() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
  void Quieten() {
    opj_set_error_handler(codec, KeepError, message);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
  }
  // A text with OpenJPEG's own reason behind it, when it gave one.
  void Raise(char* out, const char* text) const {
    std::string full(text);
    if (message[0]) full.append(": ").append(message);
    std::snprintf(out, kLastErrorSize, "%s", full.c_str());
    throw JasFailure{""};
  }
};

bool CxRasterJAS::Decode(CxFile* file, DWORD) {
  if (!file) return false;
  const LONG start = file->Tell();
  bool retryLenient = false;
  bool isJp2 = false;
  {
    Session session;
    try {
      DecodeBody(session, file);
      if (session.rowsValid < session.rowsTotal) {
        SetLastError(codecguard::TruncatedText(session.formatName, session.rowsValid, session.rowsTotal).c_str());
      }
      // OpenJPEG takes a stream that stops between tile parts, or inside the marker of the
      // next one, for a whole one and fills the tiles that never came. Without its end
      // marker the stream was cut.
      const bool jp2 = session.formatId == FormatJp2;
      if (session.image && !J2kEndsWithEndMarker(file, start, jp2)) return SayRowsOfCutStream(file, start, jp2);
      return true;
    } catch (const JasFailure& failure) {
      if (failure.text && *failure.text) std::snprintf(info.lastError, kLastErrorSize, "%s", failure.text);
      if (info.cancel == static_cast<DWORD>(-1) && session.formatId > 0 && GetType() == session.formatId) {
        return true;
      }
      retryLenient = session.codeStreamFailed;
      isJp2 = session.formatId == FormatJp2;
    }
  }
  if (!retryLenient) return false;
  // A cut tile part is read leniently at the length it declares; a genuine file cut short
  // declares at most what it lost, a few hostile bytes may declare gigabytes.
  const long long fileBytes = file->Size() - start;
  const long long overshoot = J2kTilePartOvershoot(file, start, isJp2);
  // A stream that stops between tile parts, or inside a marker, runs past no declared length
  // and yet was cut: it lacks its end marker.
  const bool cut = overshoot > 0 || !J2kEndsWithEndMarker(file, start, isJp2);
  const long long allowed = std::max<long long>(kLenientSlack, fileBytes * kLenientGrowth);
  if (overshoot < 0 || overshoot > allowed || J2kLargestTilePartOvershoot(file, start, isJp2) > allowed) {
    SayCutInHeaders(file, start, isJp2);
    return false;
  }
  // Without a first row of whole tiles the lenient decode has no row to give, and it would
  // decode the whole declared picture to find that out (seconds, for a few hundred bytes that
  // declare a big one). A file cut short says so; one that lacks tiles keeps the strict
  // decode's reason.
  if (J2kCompleteRows(file, start, isJp2) == 0) {
    if (!SayCutInHeaders(file, start, isJp2) && cut) {
      SetLastError(codecguard::TruncatedText("JPEG-2000", 0, J2kDeclaredHeight(file, start, isJp2)).c_str());
    }
    return false;
  }
  if (!file->Seek(start, SEEK_SET)) return false;
  // A code stream that failed only once its header was read is tried again leniently:
  // a file that ends early then gives what its data holds (a coarser picture, or the tiles
  // that arrived) instead of nothing, and the text says it was cut short.
  char strictText[kLastErrorSize];
  std::memcpy(strictText, info.lastError, sizeof(strictText));
  Session lenient;
  lenient.lenient = true;
  lenient.padding = overshoot;
  try {
    DecodeBody(lenient, file);
  } catch (const JasFailure&) {
    // A tile part that runs past the end of the file (in its packets, the first tile part's
    // as much as a later one's) is a cut, whatever OpenJPEG made of the bytes that came.
    if (SayCutInHeaders(file, start, isJp2)) return false;
    const unsigned long long height = cut ? J2kDeclaredHeight(file, start, isJp2) : 0;
    if (height > 0) {
      SetLastError(codecguard::TruncatedText("JPEG-2000", 0, height).c_str());
    } else {
      std::memcpy(info.lastError, strictText, sizeof(strictText));
    }
    return false;
  }
  return SayRowsOfCutStream(file, start, isJp2);
}

bool CxRasterJAS::SayRowsOfCutStream(CxFile* file, LONG start, bool jp2) {
  // The rows counted are those of tiles whose data is all there; the others hold what the
  // data that arrived gave (a coarser picture, or nothing where a tile never came).
  const unsigned long long height = static_cast<unsigned long long>(GetHeight());
  const long long complete = J2kCompleteRows(file, start, jp2);
  const unsigned long long rows =
      complete < 0 ? height : std::min(height, static_cast<unsigned long long>(complete));
  const std::string text = codecguard::TruncatedText("JPEG-2000", rows, height);
  SetLastError(text.c_str());
  // Not one row came whole: what the decode made of the rest is no picture to hand
  // back as read (OpenJPEG's own tools, ImageMagick, Pillow and GDAL refuse such a file).
  if (rows == 0) return false;
  return true;
}

void CxRasterJAS::RefuseShortOf(CxFile* file, LONG start, bool jp2, const char* text) {
  // A file cut inside its header or its first tile part is short for that reason alone.
  if (SayCutInHeaders(file, start, jp2)) throw JasFailure{""};
  if (J2kTilePartOvershoot(file, start, jp2) > 0) {
    SetLastError(codecguard::TruncatedText("JPEG-2000", 0, J2kDeclaredHeight(file, start, jp2)).c_str());
    throw JasFailure{""};
  }
  throw JasFailure{text};
}

// A file cut inside its headers holds no row: it says so, as a file cut later does. False
// (and no text) when the headers are whole.
bool CxRasterJAS::SayCutInHeaders(CxFile* file, LONG start, bool jp2) {
  if (!J2kHeaderCutShort(file, start, jp2)) return false;
  const unsigned long long height = J2kDeclaredHeight(file, start, jp2);
  const std::string text = height > 0 ? codecguard::TruncatedText("JPEG-2000", 0, height)
                                      : std::string("JPEG-2000: file truncated: it ends inside its header");
  SetLastError(text.c_str());
  return true;
}

void CxRasterJAS::StoreDimensions(DWORD formatId, DWORD width, DWORD height) {
  header.biWidth = static_cast<LONG>(width);
  header.biHeight = static_cast<LONG>(height);
  SetType(formatId);
  throw JasFailure{"output dimensions returned"};
}

void CxRasterJAS::ReadPlain(Session& s, CxFile* file) {
  JasPlainHeader plain;
  const char* error = nullptr;
  if (!ReadJasPlainHeader(file, plain, error)) throw JasFailure{error};
  if (info.cancel == static_cast<DWORD>(-1)) StoreDimensions(s.formatId, plain.width, plain.height);
  // One component is a set of one grey frame, as for any member of the family.
  if (plain.components == 1) {
    info.frameCount = 1;
    if (info.frameIndex != 0) throw JasFailure{"wrong frame!"};
  }
  // Read straight into the rows: an OpenJPEG image of 32-bit samples first would take
  // five times the picture's memory.
  OPJ_UINT32 rows = 0;
  if (!ReadJasPlainRows(file, plain, *this, s.formatId, rows, error)) throw JasFailure{error ? error : ""};
  s.rowsValid = rows;
  s.rowsTotal = plain.height;
  s.formatName = plain.kind == 'G' ? "PGX" : (plain.kind == 'R' ? "Sun raster" : "PNM");
}

void CxRasterJAS::ReadJpeg2000(Session& s, CxFile* file) {
  s.target = StreamTarget{file, file->Tell()};
  s.target.padding = s.padding;
  const long long size = file->Size();
  if (s.target.start < 0 || size <= s.target.start) throw JasFailure{"error: cannot open standard input"};
  const bool jp2 = s.formatId == FormatJp2;
  const long long fileBytes = size - s.target.start;
  // Every tile needs a tile part of its own, at least a 14-byte header: a short file that
  // declares tens of thousands of tiles is refused before OpenJPEG builds them.
  if (J2kDeclaredTiles(file, s.target.start, jp2) > static_cast<unsigned long long>(fileBytes) / kMinTileBytes + 1) {
    RefuseShortOf(file, s.target.start, jp2, "error: cannot load image data: more tiles than the file can hold");
  }
  // So is a file whose code blocks would cost far more to set up than its bytes can be
  // worth. Blank pictures are legitimately tiny, so the bound is on the blocks, not on the
  // pixels: their count is the work that does not grow with the data.
  const double blocks = J2kDeclaredCodeBlocks(file, s.target.start, jp2);
  if (blocks > kMaxCodeBlocks) throw JasFailure{"error: image too large"};
  if (blocks > std::max(kFreeCodeBlocks, static_cast<double>(fileBytes) * kCodeBlocksPerByte)) {
    RefuseShortOf(file, s.target.start, jp2, "error: cannot load image data: more code blocks than the file can hold");
  }
  s.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!s.stream) throw JasFailure{"error: cannot open standard input"};
  opj_stream_set_user_data(s.stream, &s.target, nullptr);
  opj_stream_set_user_data_length(s.stream, static_cast<OPJ_UINT64>(size - s.target.start + s.padding));
  opj_stream_set_read_function(s.stream, StreamRead);
  opj_stream_set_skip_function(s.stream, StreamSkip);
  opj_stream_set_seek_function(s.stream, StreamSeek);

  s.codec = opj_create_decompress(s.formatId == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!s.codec) throw JasFailure{"cannot initialize jasper"};
  s.Quieten();
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(s.codec, &parameters)) s.Raise(info.lastError, "cannot initialize jasper");
  UseThreads(s.codec, CodecThreads(blocks, kThreadedCodeBlocks));
  if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) {
    if (SayCutInHeaders(file, s.target.start, s.formatId == FormatJp2)) throw JasFailure{""};
    s.Raise(info.lastError, "error: cannot load image data");
  }
  // A header OpenJPEG reads but the count could not: what it would set up is unknown. (A
  // header neither can read keeps OpenJPEG's reason, above.)
  if (blocks < 0) RefuseShortOf(file, s.target.start, jp2, "error: cannot load image data");
  opj_image_t* img = s.image;
  if (img->numcomps == 0 || !img->comps) s.Raise(info.lastError, "error: cannot load image data");
  const opj_image_comp_t& first = img->comps[0];
  const OPJ_UINT32 width = img->x1 > img->x0 ? img->x1 - img->x0 : 0;
  const OPJ_UINT32 height = img->y1 > img->y0 ? img->y1 - img->y0 : 0;
  if (info.cancel == static_cast<DWORD>(-1)) {
    const OPJ_UINT32 dx = std::max<OPJ_UINT32>(first.dx, 1);
    const OPJ_UINT32 dy = std::max<OPJ_UINT32>(first.dy, 1);
    StoreDimensions(s.formatId, (width + dx - 1) / dx, (height + dy - 1) / dy);
  }
  if (img->numcomps > 64) throw JasFailure{"error: too many components"};
  // OpenJPEG holds every component as 32-bit samples: the budget counts all of them.
  if (!codecguard::WithinByteBudget(static_cast<unsigned long long>(width) * img->numcomps, height, 32)) {
    throw JasFailure{"error: image too large"};
  }
  if (s.lenient) opj_decoder_set_strict_mode(s.codec, OPJ_FALSE);
  if (!opj_decode(s.codec, s.stream, img) || !opj_end_decompress(s.codec, s.stream)) {
    s.codeStreamFailed = true;
    s.Raise(info.lastError, "error: cannot load image data");
  }
}

void CxRasterJAS::DecodeBody(Session& s, CxFile* file) {
  s.formatId = DetectFormat(file);
  if (s.formatId == 0) throw JasFailure{"error: unknowm format"};
  if (s.formatId == FormatPnm || s.formatId == FormatPgx || s.formatId == FormatRas) {
    ReadPlain(s, file);
    return;
  }
  ReadJpeg2000(s, file);
  opj_image_t* img = s.image;
  for (OPJ_UINT32 c = 0; c < img->numcomps; ++c) {
    const opj_image_comp_t& comp = img->comps[c];
    if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31) {
      throw JasFailure{"error: cannot load image data"};
    }
  }
  const opj_image_comp_t& first = img->comps[0];
  const OPJ_UINT32 rows = std::min(s.rowsValid, first.h);
  // Three or more components of at most 8 bits are colour, the fourth being alpha; so are
  // three of one wider precision. Smaller (subsampled) components are spread over the
  // pixels of the first. Any other set is grey frames.
  auto narrow = [](const opj_image_comp_t& c) { return c.prec <= 8; };
  const bool rgb = img->numcomps == 3 && (std::all_of(img->comps, img->comps + 3, narrow) ||
                                          std::all_of(img->comps, img->comps + 3, [&](const opj_image_comp_t& c) {
                                            return c.prec == first.prec;
                                          }));
  const bool rgba = img->numcomps >= 4 && std::all_of(img->comps, img->comps + 4, narrow);
  if (rgb || rgba) {
    PutColour(*img, s.formatId, rgba, rows);
    return;
  }
  info.frameCount = static_cast<LONG>(img->numcomps);
  if (info.frameIndex < 0 || info.frameIndex >= static_cast<LONG>(img->numcomps)) {
    throw JasFailure{"wrong frame!"};
  }
  const opj_image_comp_t& comp = img->comps[info.frameIndex];
  const int shift = first.prec > 8 ? static_cast<int>(first.prec) - 8 : 0;
  auto sample = [shift](const opj_image_comp_t& c, size_t at) {
    OPJ_INT32 v = c.data[at];
    if (c.sgnd) v += 1 << (c.prec - 1);  // signed samples centred on zero
    return static_cast<BYTE>(std::clamp(v >> shift, 0, 255));
  };
  const DWORD bpp = std::min<DWORD>(comp.prec, 8);
  if (!Create(comp.w, comp.h, bpp, s.formatId)) throw JasFailure{""};
  SetGrayPalette();
  for (OPJ_UINT32 y = 0; y < std::min(rows, comp.h); ++y) {
    const LONG row = static_cast<LONG>(comp.h - 1 - y);
    for (OPJ_UINT32 x = 0; x < comp.w; ++x) {
      WritePixelIndex(static_cast<LONG>(x), row, sample(comp, static_cast<size_t>(y) * comp.w + x));
    }
  }
}

namespace {

// A sample with the component's full scale at 255: narrow components are stretched, wide
// ones shifted down.
int FullScale(const opj_image_comp_t& comp, size_t at) {
  OPJ_INT32 v = comp.data[at];
  if (comp.sgnd) v += 1 << (comp.prec - 1);  // signed samples centred on zero
  if (comp.prec < 8) {
    const int top = (1 << comp.prec) - 1;
    return std::clamp(v, 0, top) * 255 / top;
  }
  return std::clamp(v >> (static_cast<int>(comp.prec) - 8), 0, 255);
}

// For each of `count` columns (or rows) of the first component, the sample of another
// component that covers it on the reference grid: a subsampled component repeats each
// sample over the pixels it stands for.
std::vector<size_t> GridMap(OPJ_UINT32 count, OPJ_UINT32 firstOrigin, OPJ_UINT32 firstStep, OPJ_UINT32 origin,
                            OPJ_UINT32 step, OPJ_UINT32 size) {
  std::vector<size_t> map(count);
  for (OPJ_UINT32 i = 0; i < count; ++i) {
    const unsigned long long at = (static_cast<unsigned long long>(firstOrigin) + i) * std::max(firstStep, 1u) /
                                  std::max(step, 1u);
    map[i] = static_cast<size_t>(std::min<unsigned long long>(at > origin ? at - origin : 0, size - 1));
  }
  return map;
}

struct ComponentGrid {
  std::vector<size_t> columns, rows;
};

ComponentGrid GridOf(const opj_image_comp_t& first, const opj_image_comp_t& comp) {
  return ComponentGrid{GridMap(first.w, first.x0, first.dx, comp.x0, comp.dx, comp.w),
                       GridMap(first.h, first.y0, first.dy, comp.y0, comp.dy, comp.h)};
}

bool SameGrid(const opj_image_comp_t& a, const opj_image_comp_t& b) {
  return a.w == b.w && a.h == b.h && a.dx == b.dx && a.dy == b.dy;
}

}  // namespace

// The picture has the first component's size; the others are spread over it.
void CxRasterJAS::PutColour(const opj_image_t& img, DWORD formatId, bool withAlpha, OPJ_UINT32 rows) {
  const opj_image_comp_t* comps = img.comps;
  const OPJ_UINT32 width = comps[0].w;
  const OPJ_UINT32 height = comps[0].h;
  if (!Create(width, height, 24, formatId)) throw JasFailure{""};
  if (withAlpha && !CreateAlphaPlane()) throw JasFailure{"error: cannot allocate memory"};
  const int count = withAlpha ? 4 : 3;
  ComponentGrid grids[4];
  for (int c = 0; c < count; ++c) grids[c] = GridOf(comps[0], comps[c]);
  // Chroma at a coarser grid than luma means YCbCr wherever the file does not say otherwise.
  const bool subsampled = !SameGrid(comps[0], comps[1]) || !SameGrid(comps[0], comps[2]);
  const bool ycc = img.color_space == OPJ_CLRSPC_SYCC ||
                   (subsampled && (img.color_space == OPJ_CLRSPC_UNSPECIFIED || img.color_space == OPJ_CLRSPC_UNKNOWN));
  const int centre = 1 << 7;
  for (OPJ_UINT32 y = 0; y < rows; ++y) {
    BYTE* out = GetBits(height - 1 - y);
    for (OPJ_UINT32 x = 0; x < width; ++x) {
      int v[4] = {};
      for (int c = 0; c < count; ++c) {
        v[c] = FullScale(comps[c], grids[c].rows[y] * comps[c].w + grids[c].columns[x]);
      }
      int r = v[0], g = v[1], b = v[2];
      if (ycc) {
        const int yy = r, cb = g - centre, cr = b - centre;
        r = static_cast<int>(yy + 1.402 * cr);
        g = static_cast<int>(yy - 0.344136 * cb - 0.714136 * cr);
        b = static_cast<int>(yy + 1.772 * cb);
      }
      out[3 * x] = static_cast<BYTE>(std::clamp(b, 0, 255));
      out[3 * x + 1] = static_cast<BYTE>(std::clamp(g, 0, 255));
      out[3 * x + 2] = static_cast<BYTE>(std::clamp(r, 0, 255));
      if (withAlpha) *AlphaPointerAt(static_cast<LONG>(x), static_cast<LONG>(height - 1 - y)) = static_cast<BYTE>(v[3]);
    }
  }
}

bool CxRasterJAS::Encode(CxFile* file, DWORD formatId) {
  if (CheckEncodeTarget(file)) return false;
  if (IsPaletteImage() && !IsGrayScale()) {
    std::snprintf(info.lastError, kLastErrorSize, "%s", "JasPer can save only RGB or GrayScale images");
    return false;
  }
  Session session;
  try {
    EncodeBody(session, file, formatId);
    return true;
  } catch (const JasFailure& failure) {
    if (failure.text && *failure.text) std::snprintf(info.lastError, kLastErrorSize, "%s", failure.text);
    return false;
  }
}

void CxRasterJAS::EncodeBody(Session& s, CxFile* file, DWORD formatId) {
  if (formatId == FormatPgx && !IsPaletteImage()) throw JasFailure{"PGX can save only GrayScale images"};
  if (formatId < FormatJp2 || formatId > FormatRas) throw JasFailure{"error: cannot encode image"};
  // PNM goes out from the rows themselves: an image of 32-bit samples first took four bytes
  // a sample, 1.2 GB for a 100-megapixel colour picture, and a pass of its own.
  if (formatId == FormatPnm) {
    if (!WritePnmFromRows(file, *this) || !file->Flush()) throw JasFailure{"error: cannot encode image"};
    return;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const OPJ_UINT32 count = IsPaletteImage() ? 1 : 3;
  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof(parts));
  for (OPJ_UINT32 c = 0; c < count; ++c) {
    parts[c].dx = 1;
    parts[c].dy = 1;
    parts[c].w = static_cast<OPJ_UINT32>(width);
    parts[c].h = static_cast<OPJ_UINT32>(height);
    parts[c].prec = 8;
    parts[c].sgnd = 0;
  }
  s.image = opj_image_create(count, parts, count == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  if (!s.image) throw JasFailure{"error : jas_image_create"};
  s.image->x0 = 0;
  s.image->y0 = 0;
  s.image->x1 = static_cast<OPJ_UINT32>(width);
  s.image->y1 = static_cast<OPJ_UINT32>(height);
  for (LONG y = 0; y < height; ++y) {
    const size_t base = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
    for (LONG x = 0; x < width; ++x) {
      if (count == 1) {
        s.image->comps[0].data[base + x] = ReadPixelIndex(x, y);
      } else {
        const BYTE* p = GetBits(static_cast<DWORD>(y)) + 3 * x;
        s.image->comps[0].data[base + x] = p[2];
        s.image->comps[1].data[base + x] = p[1];
        s.image->comps[2].data[base + x] = p[0];
      }
    }
  }

  if (formatId == FormatPnm || formatId == FormatPgx || formatId == FormatRas) {
    if (!WriteJasPlainImage(file, formatId, s.image) || !file->Flush()) {
      throw JasFailure{"error: cannot encode image"};
    }
    return;
  }

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  // 100 keeps every bit (reversible wavelet, no rate); below it the irreversible wavelet
  // and a compression ratio that doubles every 25 steps, about what JPEG gives a photograph
  // at the same setting, so a lower quality is always a smaller file: 90 gives 6:1, 75 9:1,
  // 50 18:1, 25 36:1.
  const float quality = info.jpegQuality;
  const bool lossless = quality >= 100.0f || quality <= 0.0f;
  parameters.irreversible = lossless ? 0 : 1;
  parameters.tcp_rates[0] = lossless ? 0.0f : static_cast<float>(6.0 * std::pow(2.0, (90.0 - quality) / 25.0));
  // Small pictures cannot carry the default six resolution levels.
  int levels = 1;
  for (LONG side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
  parameters.numresolution = levels;
  parameters.tcp_mct = count == 3 ? 1 : 0;

  s.codec = opj_create_compress(formatId == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!s.codec) throw JasFailure{"cannot initialize jasper"};
  s.Quieten();
  if (!opj_setup_encoder(s.codec, &parameters, s.image)) s.Raise(info.lastError, "error: cannot encode image");
  UseThreads(s.codec, CodecThreads(static_cast<double>(width) * static_cast<double>(height), kThreadedEncodePixels));
  s.target = StreamTarget{file, file->Tell()};
  s.target.padding = s.padding;
  if (s.target.start < 0) throw JasFailure{"error: cannot open standard output"};
  s.stream = opj_stream_create(64 * 1024, OPJ_FALSE);
  if (!s.stream) throw JasFailure{"error: cannot open standard output"};
  opj_stream_set_user_data(s.stream, &s.target, nullptr);
  opj_stream_set_write_function(s.stream, StreamWrite);
  opj_stream_set_skip_function(s.stream, StreamSkip);
  opj_stream_set_seek_function(s.stream, StreamSeek);
  if (!opj_start_compress(s.codec, s.image, s.stream) || !opj_encode(s.codec, s.stream) ||
      !opj_end_compress(s.codec, s.stream)) {
    s.Raise(info.lastError, "error: cannot encode image");
  }
  if (!file->Flush()) throw JasFailure{"error: cannot encode image"};
}
