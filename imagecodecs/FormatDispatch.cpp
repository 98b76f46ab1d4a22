// File-level entry points of CxRaster: decode and encode by format id through one temporary
// codec object per attempt, probing, loading by path and encoding into memory.
//
// A codec class is a CxRaster with a fixed format id and its own Decode and Encode. A codec
// takes part once its sources are in the library: the library's build defines
// QF_CODEC_<NAME> (see qf_imagecodecs_codecs.cmake) for every CxRaster<NAME>*.cpp it
// compiles. The call shapes each codec offers are found at compile time, so a codec whose
// interface does not fit is left out rather than breaking the build. Formats without a codec
// are known ids whose dispatch answers with a clear text instead of a result.
#include "imagecodecs/FormatDispatch.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterBMP.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"

#if defined(QF_CODEC_GIF) && __has_include("imagecodecs/CxRasterGIF.h")
#include "imagecodecs/CxRasterGIF.h"
#define QF_DISPATCH_GIF 1
#endif
#if defined(QF_CODEC_JPG) && __has_include("imagecodecs/CxRasterJPG.h")
#include "imagecodecs/CxRasterJPG.h"
#define QF_DISPATCH_JPG 1
#endif
#if defined(QF_CODEC_PNG) && __has_include("imagecodecs/CxRasterPNG.h")
#include "imagecodecs/CxRasterPNG.h"
#define QF_DISPATCH_PNG 1
#endif
#if defined(QF_CODEC_ICO) && __has_include("imagecodecs/CxRasterICO.h")
#include "imagecodecs/CxRasterICO.h"
#define QF_DISPATCH_ICO 1
#endif
#if defined(QF_CODEC_TIF) && __has_include("imagecodecs/CxRasterTIF.h")
#include "imagecodecs/CxRasterTIF.h"
#define QF_DISPATCH_TIF 1
#endif
#if defined(QF_CODEC_TGA) && __has_include("imagecodecs/CxRasterTGA.h")
#include "imagecodecs/CxRasterTGA.h"
#define QF_DISPATCH_TGA 1
#endif
#if defined(QF_CODEC_PCX) && __has_include("imagecodecs/CxRasterPCX.h")
#include "imagecodecs/CxRasterPCX.h"
#define QF_DISPATCH_PCX 1
#endif
#if defined(QF_CODEC_WBMP) && __has_include("imagecodecs/CxRasterWBMP.h")
#include "imagecodecs/CxRasterWBMP.h"
#define QF_DISPATCH_WBMP 1
#endif
#if defined(QF_CODEC_WMF) && __has_include("imagecodecs/CxRasterWMF.h")
#include "imagecodecs/CxRasterWMF.h"
#define QF_DISPATCH_WMF 1
#endif
#if defined(QF_CODEC_JAS) && __has_include("imagecodecs/CxRasterJAS.h")
#include "imagecodecs/CxRasterJAS.h"
#define QF_DISPATCH_JAS 1
#endif
#if defined(QF_CODEC_SKA) && __has_include("imagecodecs/CxRasterSKA.h")
#include "imagecodecs/CxRasterSKA.h"
#define QF_DISPATCH_SKA 1
#endif
#if defined(QF_CODEC_RAW) && __has_include("imagecodecs/CxRasterRAW.h")
#include "imagecodecs/CxRasterRAW.h"
#define QF_DISPATCH_RAW 1
#endif

namespace {

enum class Attempt { Decoded, Failed, NoMemory };

void CopyText(CxRaster& target, const char* text) {
  char* out = target.GetLastErrorText();
  const size_t length = strnlen(text, kLastErrorSize - 1);
  std::memmove(out, text, length);
  out[length] = '\0';
}

// Call shapes a codec class may offer.
template <class C, class = void>
struct HasDecode : std::false_type {};
template <class C>
struct HasDecode<C, std::void_t<decltype(std::declval<C&>().Decode(std::declval<CxFile*>()))>> : std::true_type {};
template <class C, class = void>
struct HasDecodeAs : std::false_type {};  // Decode (file, format id): the JPEG 2000 family
template <class C>
struct HasDecodeAs<C, std::void_t<decltype(std::declval<C&>().Decode(std::declval<CxFile*>(), DWORD{}))>>
    : std::true_type {};
template <class C, class = void>
struct HasDecodeSized : std::false_type {};  // Decode (file, forced width, forced height): metafiles
template <class C>
struct HasDecodeSized<C, std::void_t<decltype(std::declval<C&>().Decode(std::declval<CxFile*>(), LONG{}, LONG{}))>>
    : std::true_type {};
template <class C, class = void>
struct HasEncode : std::false_type {};
template <class C>
struct HasEncode<C, std::void_t<decltype(std::declval<C&>().Encode(std::declval<CxFile*>()))>> : std::true_type {};
template <class C, class = void>
struct HasEncodeAs : std::false_type {};
template <class C>
struct HasEncodeAs<C, std::void_t<decltype(std::declval<C&>().Encode(std::declval<CxFile*>(), DWORD{}))>>
    : std::true_type {};
template <class C, class = void>
struct HasEncodePages : std::false_type {};  // Encode (file, images, count)
template <class C>
struct HasEncodePages<C, std::void_t<decltype(std::declval<C&>().Encode(std::declval<CxFile*>(),
                                                                        std::declval<CxRaster**>(), LONG{}))>>
    : std::true_type {};
template <class C, class = void>
struct HasEncodeFrames : std::false_type {};  // Encode (file, images, count, local tables, local disposal)
template <class C>
struct HasEncodeFrames<C, std::void_t<decltype(std::declval<C&>().Encode(
                              std::declval<CxFile*>(), std::declval<CxRaster**>(), LONG{}, false, false))>>
    : std::true_type {};

// How a codec of one table row is asked: the format family rows pass the format id on.
enum class Shape { Plain, WithId, Sized };

template <class Codec, Shape shape>
constexpr bool CanDecode() {
  if constexpr (shape == Shape::WithId) return HasDecodeAs<Codec>::value;
  if constexpr (shape == Shape::Sized) return HasDecodeSized<Codec>::value || HasDecode<Codec>::value;
  return HasDecode<Codec>::value;
}

template <class Codec, Shape shape>
constexpr bool CanEncode() {
  if constexpr (shape == Shape::WithId) return HasEncodeAs<Codec>::value;
  return HasEncode<Codec>::value;
}

template <class Codec, Shape shape>
bool CallDecode(Codec& codec, CxFile* file, DWORD formatId) {
  (void)formatId;
  if constexpr (shape == Shape::WithId) {
    return codec.Decode(file, formatId);
  } else if constexpr (shape == Shape::Sized && HasDecodeSized<Codec>::value) {
    return codec.Decode(file, LONG{0}, LONG{0});  // 0: the size the file gives
  } else {
    return codec.Decode(file);
  }
}

template <class Codec>
std::unique_ptr<Codec> NewCodec() {
  try {
    return std::make_unique<Codec>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// One decode attempt: a fresh codec gets the caller's settings (frame index, codec options,
// the cancel word), decodes, and its result moves into the caller's image. A failure copies
// the codec's text back, reports the frames it found and rewinds the file to where the
// attempt started.
template <class Codec, Shape shape>
Attempt DecodeWith(CxRaster& target, CxFile* file, LONG start, DWORD formatId, LONG& frames) {
  std::unique_ptr<Codec> codec = NewCodec<Codec>();
  if (!codec) return Attempt::NoMemory;
  codec->CopyInfoBlock(target);
  // The text an attempt leaves is its own: a success says nothing (or that the file was
  // cut short), never what an earlier attempt or call complained of.
  codec->GetLastErrorText()[0] = '\0';
  if (CallDecode<Codec, shape>(*codec, file, formatId)) {
    if (target.Transfer(*codec, true)) return Attempt::Decoded;
    CopyText(target, "Decode: the image cannot take the decoded result");
    return Attempt::Failed;
  }
  CopyText(target, codec->GetLastErrorText());
  frames = codec->GetFrameCount();
  file->Seek(start, SEEK_SET);
  return Attempt::Failed;
}

// The encoder writes the caller's own pixels through a shallow copy.
template <class Codec, Shape shape>
bool EncodeWith(CxRaster& source, CxFile* file, DWORD formatId) {
  (void)formatId;
  std::unique_ptr<Codec> codec = NewCodec<Codec>();
  if (!codec) return false;
  codec->ShareBuffersOf(&source);
  bool ok;
  if constexpr (shape == Shape::WithId) {
    ok = codec->Encode(file, formatId);
  } else {
    ok = codec->Encode(file);
  }
  if (!ok) CopyText(source, codec->GetLastErrorText());
  return ok;
}

template <class Codec>
bool EncodePagesWith(CxRaster& source, CxFile* file, CxRaster** images, LONG count) {
  std::unique_ptr<Codec> codec = NewCodec<Codec>();
  if (!codec) return false;
  codec->ShareBuffersOf(&source);
  bool ok;
  if constexpr (HasEncodePages<Codec>::value) {
    ok = codec->Encode(file, images, count);
  } else {
    ok = codec->Encode(file, images, count, false, false);
  }
  if (!ok) CopyText(source, codec->GetLastErrorText());
  return ok;
}

using DecodeFn = Attempt (*)(CxRaster&, CxFile*, LONG, DWORD, LONG&);
using EncodeFn = bool (*)(CxRaster&, CxFile*, DWORD);
using EncodePagesFn = bool (*)(CxRaster&, CxFile*, CxRaster**, LONG);

struct CodecEntry {
  DWORD firstId;
  DWORD lastId;
  DecodeFn decode;  // null: not in this build
  EncodeFn encode;
  bool reportsFrames;  // multi-frame formats tell the frame count even when a decode fails
};

template <class Codec, Shape shape = Shape::Plain>
constexpr CodecEntry Entry(DWORD first, DWORD last, bool reportsFrames = false) {
  DecodeFn decode = nullptr;
  EncodeFn encode = nullptr;
  if constexpr (CanDecode<Codec, shape>()) decode = &DecodeWith<Codec, shape>;
  if constexpr (CanEncode<Codec, shape>()) encode = &EncodeWith<Codec, shape>;
  return CodecEntry{first, last, decode, encode, reportsFrames};
}

constexpr CodecEntry Missing(DWORD first, DWORD last) { return CodecEntry{first, last, nullptr, nullptr, false}; }

// The order in which a decode of id 0 tries the formats.
constexpr CodecEntry kCodecs[] = {
    Entry<CxRasterBMP>(FormatBmp, FormatBmp),
#ifdef QF_DISPATCH_JPG
    Entry<CxRasterJPG>(FormatJpg, FormatJpg),
#else
    Missing(FormatJpg, FormatJpg),
#endif
#ifdef QF_DISPATCH_ICO
    Entry<CxRasterICO>(FormatIco, FormatIco, true),
#else
    Missing(FormatIco, FormatIco),
#endif
#ifdef QF_DISPATCH_GIF
    Entry<CxRasterGIF>(FormatGif, FormatGif, true),
#else
    Missing(FormatGif, FormatGif),
#endif
#ifdef QF_DISPATCH_PNG
    Entry<CxRasterPNG>(FormatPng, FormatPng),
#else
    Missing(FormatPng, FormatPng),
#endif
#ifdef QF_DISPATCH_TIF
    Entry<CxRasterTIF>(FormatTif, FormatTif, true),
#else
    Missing(FormatTif, FormatTif),
#endif
#ifdef QF_DISPATCH_TGA
    Entry<CxRasterTGA>(FormatTga, FormatTga),
#else
    Missing(FormatTga, FormatTga),
#endif
#ifdef QF_DISPATCH_PCX
    Entry<CxRasterPCX>(FormatPcx, FormatPcx),
#else
    Missing(FormatPcx, FormatPcx),
#endif
#ifdef QF_DISPATCH_WBMP
    Entry<CxRasterWBMP>(FormatWbmp, FormatWbmp),
#else
    Missing(FormatWbmp, FormatWbmp),
#endif
#ifdef QF_DISPATCH_WMF
    Entry<CxRasterWMF, Shape::Sized>(FormatWmf, FormatWmf),
#else
    Missing(FormatWmf, FormatWmf),
#endif
#ifdef QF_DISPATCH_JAS
    Entry<CxRasterJAS, Shape::WithId>(FormatJp2, FormatRas),
#else
    Missing(FormatJp2, FormatRas),
#endif
#ifdef QF_DISPATCH_SKA
    Entry<CxRasterSKA>(FormatSka, FormatSka),
#else
    Missing(FormatSka, FormatSka),
#endif
#ifdef QF_DISPATCH_RAW
    Entry<CxRasterRAW>(FormatRaw, FormatRaw),
#else
    Missing(FormatRaw, FormatRaw),
#endif
};

template <class Codec>
constexpr EncodePagesFn PagesEncoder() {
  if constexpr (HasEncodePages<Codec>::value || HasEncodeFrames<Codec>::value) {
    return &EncodePagesWith<Codec>;
  } else {
    return nullptr;
  }
}

// Multi-page writers: TIFF, GIF and ICO.
EncodePagesFn PagesEncoderOf(DWORD formatId) {
  switch (formatId) {
#ifdef QF_DISPATCH_TIF
    case FormatTif: return PagesEncoder<CxRasterTIF>();
#endif
#ifdef QF_DISPATCH_GIF
    case FormatGif: return PagesEncoder<CxRasterGIF>();
#endif
#ifdef QF_DISPATCH_ICO
    case FormatIco: return PagesEncoder<CxRasterICO>();
#endif
    default: return nullptr;
  }
}

const CodecEntry* EntryOf(DWORD formatId) {
  for (const CodecEntry& e : kCodecs) {
    if (formatId >= e.firstId && formatId <= e.lastId) return &e;
  }
  return nullptr;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

constexpr const char* kUnknownDecode = "Decode: Unknown or wrong format";

// The format whose signature the bytes at the file's position carry, or 0. Used only to
// keep the diagnosis of the codec whose file it plainly is when automatic detection fails
// (a damaged PNG is reported as a damaged PNG, not as a file of no known format).
DWORD SignatureFormat(CxFile* file, LONG start) {
  BYTE head[128] = {};
  const size_t n = file->Read(head, 1, sizeof(head));
  file->Seek(start, SEEK_SET);
  auto starts = [&](std::initializer_list<BYTE> sig) {
    return n >= sig.size() && std::equal(sig.begin(), sig.end(), head);
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return FormatPng;
  if (starts({0xFF, 0xD8, 0xFF})) return FormatJpg;
  if (starts({'G', 'I', 'F', '8'})) return FormatGif;
  if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return FormatTif;
  if (starts({0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) return FormatJp2;
  if (starts({0xFF, 0x4F, 0xFF, 0x51})) return FormatJpc;
  if (starts({'B', 'M'}) && n >= 18) return FormatBmp;
  if (starts({0xD7, 0xCD, 0xC6, 0x9A})) return FormatWmf;
  if (starts({1, 0, 0, 0}) && n >= 44 && std::memcmp(head + 40, " EMF", 4) == 0) return FormatWmf;
  // PCX has no magic number: a whole header whose manufacturer, version, encoding, depth
  // and plane count all hold values the format knows.
  const auto oneOf = [](BYTE v, std::initializer_list<BYTE> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
  };
  if (n == sizeof(head) && head[0] == 10 && oneOf(head[1], {0, 2, 3, 4, 5}) && head[2] == 1 &&
      oneOf(head[3], {1, 2, 4, 8}) && head[65] >= 1 && head[65] <= 4) {
    return FormatPcx;
  }
  return FormatUnknown;
}

}  // namespace

bool FormatHasDecoder(DWORD formatId) {
  const CodecEntry* e = EntryOf(formatId);
  return e && e->decode;
}

bool FormatHasEncoder(DWORD formatId) {
  const CodecEntry* e = EntryOf(formatId);
  return e && e->encode;
}

CxRaster::CxRaster(CxFile* file, DWORD formatId) : CxRaster(formatId) { Decode(file, formatId); }

CxRaster::CxRaster(FILE* stream, DWORD formatId) : CxRaster(formatId) { Decode(stream, formatId); }

CxRaster::CxRaster(const char* path, DWORD formatId) : CxRaster(formatId) { LoadFromFile(path, formatId); }

bool CxRaster::Decode(CxFile* file, DWORD formatId) {
  if (!file) {
    SetLastError("null file handler");
    return false;
  }
  const LONG start = file->Tell();
  const DWORD signature = formatId == FormatUnknown ? SignatureFormat(file, start) : FormatUnknown;
  char diagnosis[kLastErrorSize] = {};
  for (const CodecEntry& e : kCodecs) {
    const bool asked = formatId >= e.firstId && formatId <= e.lastId;
    if (formatId != FormatUnknown && !asked) continue;
    if (!e.decode) {
      if (formatId == FormatUnknown) continue;
      SetLastError(kNoDecoderText);
      return false;
    }
    LONG frames = 0;
    // Id 0 reaches a family codec as 0: it then finds the member format itself.
    const Attempt result = e.decode(*this, file, start, formatId, frames);
    if (result == Attempt::Decoded) return true;
    if (result == Attempt::Failed && e.reportsFrames) {
      info.frameCount = frames;
      // The file is this codec's and holds frames, but not the one asked for: a later
      // single-frame codec (the raw reader takes TIFF-shaped files) would ignore the index
      // and hand back some other picture as that frame.
      if (formatId == FormatUnknown && frames > 0 && info.frameIndex > 0) return false;
    }
    if (result == Attempt::NoMemory || formatId != FormatUnknown) return false;
    if (signature >= e.firstId && signature <= e.lastId) std::memcpy(diagnosis, info.lastError, sizeof(diagnosis));
  }
  SetLastError(diagnosis[0] ? diagnosis : kUnknownDecode);
  return false;
}

bool CxRaster::Decode(FILE* stream, DWORD formatId) {
  CxIOFile file(stream);  // a caller's stream stays open
  return Decode(stream ? static_cast<CxFile*>(&file) : nullptr, formatId);
}

bool CxRaster::Decode(BYTE* buffer, LONG size, DWORD formatId) {
  CxMemFile file(buffer, size);
  return Decode(buffer ? static_cast<CxFile*>(&file) : nullptr, formatId);
}

bool CxRaster::LoadFromFile(const char* path, DWORD formatId) {
  constexpr const char* kCannotOpen = "LoadFromFile: can't open the file";
  if (!path) {
    SetLastError(kCannotOpen);
    return false;
  }
  if (FormatIdToIndex(formatId) != 0) {
    FileHandle stream(std::fopen(path, "rb"));
    if (!stream) {
      SetLastError(kCannotOpen);
      return false;
    }
    if (Decode(stream.get(), formatId)) return true;
  }
  char kept[kLastErrorSize];
  std::memcpy(kept, info.lastError, sizeof(kept));
  FileHandle stream(std::fopen(path, "rb"));
  if (!stream) {
    SetLastError(kCannotOpen);
    return false;
  }
  const bool ok = Decode(stream.get(), FormatUnknown);
  if (!ok && formatId != FormatUnknown) std::memcpy(info.lastError, kept, sizeof(kept));
  return ok;
}

bool CxRaster::ProbeFormat(CxFile* file, DWORD formatId) {
  SetType(0);
  info.cancel = static_cast<DWORD>(-1);
  if (!Decode(file, formatId)) return false;
  return info.type != 0 && (formatId == FormatUnknown || info.type == formatId);
}

bool CxRaster::ProbeFormat(BYTE* buffer, LONG size, DWORD formatId) {
  if (!buffer || size <= 0) {
    SetLastError("invalid or empty buffer");
    return false;
  }
  CxMemFile file(buffer, size);
  return ProbeFormat(&file, formatId);
}

bool CxRaster::Encode(CxFile* file, DWORD formatId) {
  info.lastError[0] = '\0';  // a success leaves no text of an earlier call behind
  if (!IsValidFormatId(formatId)) {
    SetLastError("Encode: Unknown format");
    return false;
  }
  const CodecEntry* e = EntryOf(formatId);
  if (!e || !e->encode) {
    SetLastError(kNoEncoderText);
    return false;
  }
  return e->encode(*this, file, formatId);
}

bool CxRaster::Encode(FILE* stream, DWORD formatId) {
  CxIOFile file(stream);
  return Encode(stream ? static_cast<CxFile*>(&file) : nullptr, formatId);
}

bool CxRaster::Encode(BYTE*& buffer, LONG& size, DWORD formatId) {
  if (buffer) {
    SetLastError("the buffer must be empty");
    return false;
  }
  CxMemFile file;
  if (!file.Open()) {
    SetLastError("Encode: can't allocate memory");
    return false;
  }
  if (!Encode(&file, formatId)) return false;
  size = file.Size();
  buffer = file.GetBuffer(true);
  return true;
}

bool CxRaster::Encode(CxFile* file, CxRaster** images, LONG count, DWORD formatId) {
  if (formatId != FormatTif && formatId != FormatGif && formatId != FormatIco) {
    SetLastError("Multipage Encode, Unsupported operation for this format");
    return false;
  }
  const EncodePagesFn encode = PagesEncoderOf(formatId);
  if (!encode) {
    SetLastError("Multipage Encode: this build has no encoder for the format");
    return false;
  }
  return encode(*this, file, images, count);
}

bool CxRaster::Encode(FILE* stream, CxRaster** images, LONG count, DWORD formatId) {
  CxIOFile file(stream);
  return Encode(stream ? static_cast<CxFile*>(&file) : nullptr, images, count, formatId);
}

// The embedded thumbnails live in JPEG (the EXIF thumbnail) and camera raw files.
bool CxRaster::ExtractThumbnail(const char* path, const char* outPath, DWORD formatId) {
#ifdef QF_DISPATCH_JPG
  if (formatId == FormatJpg) {
    std::unique_ptr<CxRasterJPG> codec = NewCodec<CxRasterJPG>();
    return codec && codec->SaveExifThumbnail(path, outPath);
  }
#endif
#ifdef QF_DISPATCH_RAW
  if (formatId == FormatRaw) {
    std::unique_ptr<CxRasterRAW> codec = NewCodec<CxRasterRAW>();
    return codec && codec->SaveThumbnail(path, outPath);
  }
#endif
  (void)path;
  (void)outPath;
  (void)formatId;
  return false;
}
