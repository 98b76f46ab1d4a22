#pragma once
// Helpers of the PNG and JPEG codec tests: encoding into and decoding from byte vectors,
// and small files written directly with libpng and libjpeg for the cases our encoders never
// produce (2-bit and 16-bit PNG, CMYK JPEG, JFIF densities).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterJPG.h"
#include "imagecodecs/CxRasterPNG.h"
#include "imagecore/CxRaster.h"

using Bytes = std::vector<BYTE>;

template <class Codec>
inline bool EncodeTo(CxRaster& image, Bytes& out) {
  Codec codec;
  codec.ShareBuffersOf(&image);
  CxMemFile mem;
  mem.Open();
  if (!codec.Encode(&mem)) {
    std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s", codec.GetLastErrorText());
    return false;
  }
  const BYTE* data = mem.GetBuffer(false);
  out.assign(data, data + mem.Size());
  return true;
}

template <class Codec>
inline bool DecodeFrom(const Bytes& bytes, Codec& codec) {
  CxMemFile mem(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()));
  return codec.Decode(&mem);
}

// Writes a PNG with libpng from top-down rows of raw samples.
inline Bytes WritePngRaw(int width, int height, int colorType, int bitDepth,
                         const std::vector<Bytes>& rows, bool interlace = false,
                         const png_color* palette = nullptr, int paletteCount = 0) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes{};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        Bytes* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
               colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, paletteCount);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int p = 0; p < passes; ++p)
    for (const Bytes& r : rows) png_write_row(png, r.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Compresses top-down interleaved rows with libjpeg; `setup` adjusts the parameters after
// libjpeg's defaults are set.
template <class Setup>
inline Bytes CompressJpeg(int width, int height, int components, J_COLOR_SPACE space,
                          const std::vector<Bytes>& rows, Setup setup) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  setup(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (const Bytes& r : rows) {
    JSAMPROW row = const_cast<JSAMPROW>(r.data());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

// Writes a JPEG with libjpeg from top-down interleaved rows.
inline Bytes WriteJpegRaw(int width, int height, int components, J_COLOR_SPACE space,
                          const std::vector<Bytes>& rows, int densityUnit = 1, int xDensity = 72,
                          int yDensity = 72) {
  return CompressJpeg(width, height, components, space, rows, [&](jpeg_compress_struct& cinfo) {
    jpeg_set_quality(&cinfo, 95, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = static_cast<UINT16>(xDensity);
    cinfo.Y_density = static_cast<UINT16>(yDensity);
  });
}

// CRC-32 as PNG chunks carry it.
inline png_uint_32 Crc32(const BYTE* p, size_t n) {
  png_uint_32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// Writes the bytes as the file at path; false when it cannot be created.
inline bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return true;
}

// A 24-bit colour image with smooth gradients (JPEG-friendly).
inline void MakeSmoothRgb(CxRaster& image, LONG width, LONG height) {
  image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, 0);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 255 / width), static_cast<BYTE>(y * 255 / height),
                                        static_cast<BYTE>((x + y) * 127 / (width + height)), 0});
}

// A small smooth colour JPEG from our own encoder.
inline Bytes SmallJpeg(LONG width = 16, LONG height = 8) {
  CxRaster image;
  MakeSmoothRgb(image, width, height);
  Bytes file;
  EncodeTo<CxRasterJPG>(image, file);
  return file;
}

inline int MaxChannelDifference(const CxRaster& a, const CxRaster& b) {
  int worst = 0;
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false);
      const RGBQUAD q = b.GetPixelColor(x, y, false);
      const int d[3] = {p.rgbRed - q.rgbRed, p.rgbGreen - q.rgbGreen, p.rgbBlue - q.rgbBlue};
      for (int v : d) worst = std::max(worst, v < 0 ? -v : v);
    }
  return worst;
}

// A picture as libjpeg alone decodes it from memory with its defaults, as its djpeg tool
// does (rows from the top, three samples a pixel); empty when libjpeg gives up. The
// reference for files cut short, where libjpeg makes up the data that is missing.
struct LibjpegPicture {
  int width = 0, height = 0;
  Bytes rgb;
  const BYTE* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline LibjpegPicture DecodeWithLibjpeg(const Bytes& file) {
  struct Failure {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
  } err;
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1); };
  err.pub.output_message = [](j_common_ptr) {};
  LibjpegPicture picture;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return LibjpegPicture{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  picture.width = static_cast<int>(cinfo.output_width);
  picture.height = static_cast<int>(cinfo.output_height);
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &picture.rgb[static_cast<size_t>(cinfo.output_scanline) * picture.width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return picture;
}

// Rows from the top of image that equal the reference exactly, counted from `first`; stops
// at the first row that differs.
inline int RowsMatchingLibjpeg(const CxRaster& image, const LibjpegPicture& reference, int first = 0) {
  if (image.GetWidth() != reference.width || image.GetHeight() != reference.height) return -1;
  for (int y = first; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const RGBQUAD c = image.GetPixelColor(x, reference.height - 1 - y, false);
      const BYTE* p = reference.At(x, y);
      if (c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2]) return y - first;
    }
  return reference.height - first;
}

// A file that accepts only the first `room` bytes written; later writes write nothing.
class FullDiskFile : public CxMemFile {
 public:
  explicit FullDiskFile(size_t room) : room(room) { Open(); }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    if (Tell() + size * count > room) return 0;
    return CxMemFile::Write(buffer, size, count);
  }
  bool PutC(BYTE c) override { return Write(&c, 1, 1) == 1; }

 private:
  size_t room;
};
