// JPEG 2000 through OpenJPEG, with the codec's own stream functions over CxFile.
#include "imagecodecs/CxRasterJAS.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/JasPlainFormats.h"

namespace {

struct JasFailure {
  const char* text;
};

// Where a stream reads or writes: the file and where the code stream began in it.
struct StreamTarget {
  CxFile* file;
  LONG start;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  const size_t n = target->file->Read(buffer, 1, count);
  return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  return target->file->Write(buffer, 1, count);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
  const LONG here = target->file->Tell();
  const long long to = static_cast<long long>(here) + count;
  if (here < 0 || to < target->start || to > 0x7FFFFFFFLL) return -1;
  return target->file->Seek(static_cast<LONG>(to), SEEK_SET) ? count : -1;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data) {
  auto* target = static_cast<StreamTarget*>(data);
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
  Session session;
  try {
    DecodeBody(session, file);
    return true;
  } catch (const JasFailure& failure) {
    if (failure.text && *failure.text) std::snprintf(info.lastError, kLastErrorSize, "%s", failure.text);
    if (info.cancel == static_cast<DWORD>(-1) && session.formatId > 0 && GetType() == session.formatId) {
      return true;
    }
    return false;
  }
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
  s.image = ReadJasPlainImage(file, plain, error);
  if (!s.image) throw JasFailure{error ? error : "error: cannot allocate memory"};
}

void CxRasterJAS::ReadJpeg2000(Session& s, CxFile* file) {
  s.target = StreamTarget{file, file->Tell()};
  const long long size = file->Size();
  if (s.target.start < 0 || size <= s.target.start) throw JasFailure{"error: cannot open standard input"};
  s.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!s.stream) throw JasFailure{"error: cannot open standard input"};
  opj_stream_set_user_data(s.stream, &s.target, nullptr);
  opj_stream_set_user_data_length(s.stream, static_cast<OPJ_UINT64>(size - s.target.start));
  opj_stream_set_read_function(s.stream, StreamRead);
  opj_stream_set_skip_function(s.stream, StreamSkip);
  opj_stream_set_seek_function(s.stream, StreamSeek);

  s.codec = opj_create_decompress(s.formatId == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!s.codec) throw JasFailure{"cannot initialize jasper"};
  s.Quieten();
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(s.codec, &parameters)) s.Raise(info.lastError, "cannot initialize jasper");
  if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) {
    s.Raise(info.lastError, "error: cannot load image data");
  }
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
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  if (!codecguard::Plausible(width, height, size - s.target.start, 65536) ||
      pixels * img->numcomps > (1ULL << 27)) {
    throw JasFailure{"error: image too large"};
  }
  if (!opj_decode(s.codec, s.stream, img) || !opj_end_decompress(s.codec, s.stream)) {
    s.Raise(info.lastError, "error: cannot load image data");
  }
}

void CxRasterJAS::DecodeBody(Session& s, CxFile* file) {
  s.formatId = DetectFormat(file);
  if (s.formatId == 0) throw JasFailure{"error: unknowm format"};
  if (s.formatId == FormatPnm || s.formatId == FormatPgx || s.formatId == FormatRas) {
    ReadPlain(s, file);
  } else {
    ReadJpeg2000(s, file);
  }
  opj_image_t* img = s.image;
  for (OPJ_UINT32 c = 0; c < img->numcomps; ++c) {
    const opj_image_comp_t& comp = img->comps[c];
    if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31) {
      throw JasFailure{"error: cannot load image data"};
    }
  }
  const opj_image_comp_t& first = img->comps[0];
  const int shift = first.prec > 8 ? static_cast<int>(first.prec) - 8 : 0;
  auto sample = [shift](const opj_image_comp_t& comp, size_t at) {
    OPJ_INT32 v = comp.data[at];
    if (comp.sgnd) v += 1 << (comp.prec - 1);  // signed samples centred on zero
    return static_cast<BYTE>(std::clamp(v >> shift, 0, 255));
  };

  const bool rgb = img->numcomps == 3 &&
                   std::all_of(img->comps, img->comps + 3, [&](const opj_image_comp_t& c) {
                     return c.w == first.w && c.h == first.h && c.prec == first.prec;
                   });
  if (rgb) {
    if (!Create(first.w, first.h, 24, s.formatId)) throw JasFailure{""};
    const bool ycc = img->color_space == OPJ_CLRSPC_SYCC;
    const int centre = 1 << 7;
    for (OPJ_UINT32 y = 0; y < first.h; ++y) {
      BYTE* out = GetBits(first.h - 1 - y);
      for (OPJ_UINT32 x = 0; x < first.w; ++x) {
        const size_t at = static_cast<size_t>(y) * first.w + x;
        int r = sample(img->comps[0], at);
        int g = sample(img->comps[1], at);
        int b = sample(img->comps[2], at);
        if (ycc) {
          const int yy = r, cb = g - centre, cr = b - centre;
          r = static_cast<int>(yy + 1.402 * cr);
          g = static_cast<int>(yy - 0.344136 * cb - 0.714136 * cr);
          b = static_cast<int>(yy + 1.772 * cb);
        }
        out[3 * x] = static_cast<BYTE>(std::clamp(b, 0, 255));
        out[3 * x + 1] = static_cast<BYTE>(std::clamp(g, 0, 255));
        out[3 * x + 2] = static_cast<BYTE>(std::clamp(r, 0, 255));
      }
    }
    return;
  }
  info.frameCount = static_cast<LONG>(img->numcomps);
  if (info.frameIndex < 0 || info.frameIndex >= static_cast<LONG>(img->numcomps)) {
    throw JasFailure{"wrong frame!"};
  }
  const opj_image_comp_t& comp = img->comps[info.frameIndex];
  const DWORD bpp = std::min<DWORD>(comp.prec, 8);
  if (!Create(comp.w, comp.h, bpp, s.formatId)) throw JasFailure{""};
  SetGrayPalette();
  for (OPJ_UINT32 y = 0; y < comp.h; ++y) {
    const LONG row = static_cast<LONG>(comp.h - 1 - y);
    for (OPJ_UINT32 x = 0; x < comp.w; ++x) {
      WritePixelIndex(static_cast<LONG>(x), row, sample(comp, static_cast<size_t>(y) * comp.w + x));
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
  parameters.irreversible = 0;
  const float quality = info.jpegQuality;
  parameters.tcp_rates[0] = (quality >= 100.0f || quality <= 0.0f) ? 0.0f : 100.0f / quality;
  // Small pictures cannot carry the default six resolution levels.
  int levels = 1;
  for (LONG side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
  parameters.numresolution = levels;
  parameters.tcp_mct = count == 3 ? 1 : 0;

  s.codec = opj_create_compress(formatId == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!s.codec) throw JasFailure{"cannot initialize jasper"};
  s.Quieten();
  if (!opj_setup_encoder(s.codec, &parameters, s.image)) s.Raise(info.lastError, "error: cannot encode image");
  s.target = StreamTarget{file, file->Tell()};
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
