/*
 * Checks how CxRaster picks a codec by format id when decoding, encoding, probing, loading and
 * saving, and which error text each refusal leaves. It also checks where a stream is left after a
 * failed decode, and that the image is not changed by a failed decode or an encode. SetUp makes a
 * private temporary directory, draws a 6x4 RGB picture and encodes it once to BMP bytes. Most
 * tests decode those bytes and compare pixels with the picture. WriteFile records each path it
 * writes, so TearDown can delete the files and then remove the directory, which rmdir only does
 * once it is empty.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ImageFixtures.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/FormatDispatch.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"

namespace {

class FormatDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable array; on
    // success the array holds the new directory's path.
    char pattern[] = "/tmp/qf_dispatch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    MakeRgbImage(picture, 6, 4, Pattern);
    BYTE* buffer = nullptr;
    LONG size = 0;
    // A null buffer with size 0 is the form Encode accepts for output into a new buffer, as the
    // refusal test further down shows; the bytes are copied into bmp and the buffer is released
    // with std::free.
    ASSERT_TRUE(picture.Encode(buffer, size, FormatBmp));
    bmp.assign(buffer, buffer + size);
    std::free(buffer);
  }
  void TearDown() override {
    // Files must go before the directory, because rmdir fails on a directory that still holds
    // anything.
    for (const std::string& f : created) std::remove(f.c_str());
    rmdir(dir.c_str());
  }
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    // The path is recorded before the write, so TearDown deletes it even if a later assertion
    // stops the test.
    created.push_back(dir + "/" + name);
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the path is handed back.
    std::ofstream(created.back(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    return created.back();
  }

  std::string dir;
  std::vector<std::string> created;
  CxRaster picture;
  Bytes bmp;
};

// A known format that this build cannot write, or 0 when it writes them all.
DWORD FormatWithoutEncoder() {
  // Scans ids 1 to 19 and returns the first valid id with no encoder; callers skip their check
  // when it returns 0.
  for (DWORD id = 1; id <= 19; ++id) {
    if (CxRaster::IsValidFormatId(id) && !FormatHasEncoder(id)) return id;
  }
  return 0;
}

// Images of different size never match; otherwise every pixel is compared after conversion with
// RgbQuadToColorRef.
bool SamePixels(const CxRaster& a, const CxRaster& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x)
      if (CxRaster::RgbQuadToColorRef(a.GetPixelColor(x, y, false)) !=
          CxRaster::RgbQuadToColorRef(b.GetPixelColor(x, y, false)))
        return false;
  return true;
}

}  // namespace

TEST_F(FormatDispatch, DecodeByIdAndByTryingEveryFormat) {
  // FormatUnknown makes DecodeBytes try the formats in turn, while FormatBmp picks the BMP codec
  // directly; either way the image must report BMP as its type.
  for (DWORD id : {static_cast<DWORD>(FormatUnknown), static_cast<DWORD>(FormatBmp)}) {
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, bmp, id)) << id << image.GetLastErrorText();
    EXPECT_EQ(image.GetType(), static_cast<DWORD>(FormatBmp));
    EXPECT_TRUE(SamePixels(image, picture));
  }
  // The id found from a file name's extension selects the same codec.
  CxRaster byExtension;
  // The extension is given in upper case here, while the save test uses "bmp"; both must map to
  // the BMP id.
  ASSERT_TRUE(DecodeBytes(byExtension, bmp, CxRaster::FormatIdFromExtension("BMP")));
  EXPECT_TRUE(SamePixels(byExtension, picture));
}

TEST_F(FormatDispatch, UnknownAndMissingFormats) {
  // Twelve bytes of text followed by six zero bytes, which no codec is expected to recognise.
  const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 0, 0, 0, 0, 0};
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, garbage, FormatUnknown));
  EXPECT_STREQ(image.GetLastErrorText(), "Decode: Unknown or wrong format");
  // Each pass wraps a fresh copy of the BMP bytes. Ids outside the known set must be refused
  // before the file is read at all.
  for (DWORD id : {16u, 17u, 20u, 1000u}) {
    Bytes copy(bmp);
    CxMemFile file(copy.data(), static_cast<LONG>(copy.size()));
    EXPECT_FALSE(image.Decode(&file, id)) << id;
    EXPECT_STREQ(image.GetLastErrorText(), "Decode: Unknown or wrong format") << id;
    EXPECT_EQ(file.Tell(), 0) << id;  // nothing was read
  }
  // A known format whose codec is not built says so; one that is built refuses a BMP.
  for (DWORD id : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 15u, 18u, 19u}) {
    EXPECT_FALSE(DecodeBytes(image, bmp, id)) << id;
    if (!FormatHasDecoder(id)) {
      EXPECT_STREQ(image.GetLastErrorText(), kNoDecoderText) << id;
    }
  }
  EXPECT_TRUE(FormatHasDecoder(FormatBmp));
  // The casts select the CxFile, buffer and FILE* overloads, and each must refuse a null source.
  EXPECT_FALSE(image.Decode(static_cast<CxFile*>(nullptr), FormatBmp));
  EXPECT_STREQ(image.GetLastErrorText(), "null file handler");
  EXPECT_FALSE(image.Decode(static_cast<BYTE*>(nullptr), 10, FormatBmp));
  EXPECT_FALSE(image.Decode(static_cast<FILE*>(nullptr), FormatBmp));
}

TEST_F(FormatDispatch, FailedDecodeRewindsToWhereItStarted) {
  // Three junk bytes come before the BMP, and the file is seeked past them. The decode only
  // succeeds if the codec reads its offsets from that starting position rather than from byte 0.
  Bytes data = {'x', 'y', 'z'};
  data.insert(data.end(), bmp.begin(), bmp.end());
  CxMemFile file(data.data(), static_cast<LONG>(data.size()));
  ASSERT_TRUE(file.Seek(3, SEEK_SET));
  CxRaster image;
  ASSERT_TRUE(image.Decode(&file, FormatUnknown)) << image.GetLastErrorText();  // offsets from the start
  EXPECT_TRUE(SamePixels(image, picture));
  Bytes cut(data.begin(), data.begin() + 40);
  CxMemFile shortFile(cut.data(), static_cast<LONG>(cut.size()));
  ASSERT_TRUE(shortFile.Seek(3, SEEK_SET));
  EXPECT_FALSE(image.Decode(&shortFile, FormatBmp));
  EXPECT_EQ(shortFile.Tell(), 3);
  EXPECT_TRUE(SamePixels(image, picture));  // the earlier result is still there
}

TEST_F(FormatDispatch, EncodeRefusals) {
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  // Id 0 and ids outside the known set are reported as unknown, not as missing an encoder.
  for (DWORD id : {0u, 16u, 17u, 20u}) {
    EXPECT_FALSE(picture.Encode(&file, id));
    EXPECT_STREQ(picture.GetLastErrorText(), "Encode: Unknown format") << id;
  }
  if (const DWORD missing = FormatWithoutEncoder()) {
    EXPECT_FALSE(picture.Encode(&file, missing));
    EXPECT_STREQ(picture.GetLastErrorText(), kNoEncoderText);
  }
  EXPECT_FALSE(picture.Encode(static_cast<CxFile*>(nullptr), FormatBmp));
  EXPECT_STREQ(picture.GetLastErrorText(), "null file handler");
  CxRaster empty;
  EXPECT_FALSE(empty.Encode(&file, FormatBmp));
  EXPECT_STREQ(empty.GetLastErrorText(), "null image!!!");
  EXPECT_EQ(file.Size(), 0);

  // A buffer pointer that is not null is refused before any output is made, and the caller's
  // pointer is left unchanged.
  BYTE stranger = 0;
  BYTE* buffer = &stranger;
  LONG size = 0;
  EXPECT_FALSE(picture.Encode(buffer, size, FormatBmp));
  EXPECT_STREQ(picture.GetLastErrorText(), "the buffer must be empty");
  EXPECT_EQ(buffer, &stranger);

  // Multipage output is refused for BMP. For TIF with no page list, only a non-empty error text is
  // required.
  CxRaster* pages[2] = {&picture, &picture};
  EXPECT_FALSE(picture.Encode(&file, pages, 2, FormatBmp));
  EXPECT_STREQ(picture.GetLastErrorText(), "Multipage Encode, Unsupported operation for this format");
  EXPECT_FALSE(picture.Encode(&file, nullptr, 0, FormatTif));
  EXPECT_STRNE(picture.GetLastErrorText(), "");
  EXPECT_FALSE(CxRaster::ExtractThumbnail("/nonexistent.jpg", "/tmp/none.jpg", FormatJpg));
}

TEST_F(FormatDispatch, EncodeLeavesTheImageAsItWas) {
  // The alpha plane is added first, so the test can check that encoding does not strip it.
  ASSERT_TRUE(picture.CreateAlphaPlane());
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(picture.Encode(&file, FormatBmp));
  EXPECT_TRUE(picture.IsValid());
  EXPECT_TRUE(picture.HasAlphaPlane());
  EXPECT_EQ(picture.GetWidth(), 6);
  // 54 bytes of header plus 6 x 4 pixels at 4 bytes each gives 54 + 96 = 150. Rows of 24 bytes
  // need no padding, and the 4 bytes per pixel show the alpha is written.
  EXPECT_EQ(file.Size(), static_cast<LONG>(54 + 6 * 4 * 4));
}

TEST_F(FormatDispatch, ProbeGivesDimensionsOnly) {
  CxRaster image;
  // A probe reads only the header. Width and height are set, but there are no pixels, so IsValid
  // is false and the cancel value reads as DWORD -1.
  EXPECT_TRUE(image.ProbeFormat(bmp.data(), static_cast<LONG>(bmp.size()), FormatUnknown));
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 4);
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetCancel(), static_cast<DWORD>(-1));
  CxRaster again;
  EXPECT_TRUE(again.ProbeFormat(bmp.data(), static_cast<LONG>(bmp.size()), FormatBmp));
  CxRaster asJpeg;
  // Naming a format whose signature the bytes lack makes the probe fail.
  EXPECT_FALSE(asJpeg.ProbeFormat(bmp.data(), static_cast<LONG>(bmp.size()), FormatJpg));
  CxRaster none;
  // A null buffer and a zero length are both refused.
  EXPECT_FALSE(none.ProbeFormat(nullptr, 10, FormatUnknown));
  EXPECT_STREQ(none.GetLastErrorText(), "invalid or empty buffer");
  EXPECT_FALSE(none.ProbeFormat(bmp.data(), 0, FormatUnknown));
}

TEST_F(FormatDispatch, LoadByPathRetriesEveryFormat) {
  const std::string path = WriteFile("p.bmp", bmp);
  CxRaster image;
  ASSERT_TRUE(image.LoadFromFile(path.c_str(), FormatBmp)) << image.GetLastErrorText();
  EXPECT_TRUE(SamePixels(image, picture));
  CxRaster misnamed;  // asked as PNG: this build has no PNG decoder, the retry finds BMP
  ASSERT_TRUE(misnamed.LoadFromFile(path.c_str(), FormatPng));
  EXPECT_EQ(misnamed.GetType(), static_cast<DWORD>(FormatBmp));
  Bytes corrupt(bmp);
  // Offset 18 is the width field of the BMP info header (after the 14-byte file header and the
  // 4-byte header size). A width of 0 triggers the dimension error.
  Set32(corrupt, 18, 0);
  const std::string bad = WriteFile("bad.bmp", corrupt);
  CxRaster broken;
  EXPECT_FALSE(broken.LoadFromFile(bad.c_str(), FormatBmp));
  EXPECT_STREQ(broken.GetLastErrorText(), "BMP: invalid image dimensions");
  CxRaster anyFormat;
  EXPECT_FALSE(anyFormat.LoadFromFile(bad.c_str(), FormatUnknown));
  // Detection keeps the diagnosis of the codec whose signature the file carries.
  EXPECT_STREQ(anyFormat.GetLastErrorText(), "BMP: invalid image dimensions");
  CxRaster missing;
  // A missing file and a null path both fail; for the missing file only a non-empty error text is
  // required.
  EXPECT_FALSE(missing.LoadFromFile((dir + "/none.bmp").c_str(), FormatBmp));
  EXPECT_STRNE(missing.GetLastErrorText(), "");
  EXPECT_FALSE(missing.LoadFromFile(nullptr, FormatBmp));

  // The constructors load directly, so the result is checked by comparing pixels; there is no
  // return value to check.
  CxRaster byPath(path.c_str(), FormatUnknown);
  EXPECT_TRUE(SamePixels(byPath, picture));
  FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  // Loading from a FILE* reads it to the end but leaves closing it to the caller.
  CxRaster byStream(stream, FormatBmp);
  EXPECT_TRUE(SamePixels(byStream, picture));
  EXPECT_EQ(std::fgetc(stream), EOF);  // the caller's stream is still open and usable
  std::fclose(stream);
  CxIOFile io;
  ASSERT_TRUE(io.Open(path.c_str(), "rb"));
  // The cast picks the CxFile* constructor, with CxIOFile as the concrete file.
  CxRaster byFile(static_cast<CxFile*>(&io), FormatBmp);
  EXPECT_TRUE(SamePixels(byFile, picture));
}

TEST_F(FormatDispatch, SaveGoesThroughTheDispatch) {
  const std::string path = dir + "/s.bmp";
  // The path is recorded before Save, so TearDown removes it whatever happens next.
  created.push_back(path);
  ASSERT_TRUE(picture.Save(path.c_str(), static_cast<int>(CxRaster::FormatIdFromExtension("bmp"))));
  EXPECT_EQ(picture.GetFileFormat(), static_cast<DWORD>(FormatBmp));
  CxRaster back(path.c_str(), FormatBmp);
  EXPECT_TRUE(SamePixels(back, picture));
  // When the build lacks some encoder, Save to that format must fail before it creates the output
  // file.
  if (const DWORD missing = FormatWithoutEncoder()) {
    const std::string other = dir + "/s.other";
    EXPECT_FALSE(picture.Save(other.c_str(), static_cast<int>(missing)));
    EXPECT_STREQ(picture.GetLastErrorText(), kNoEncoderText);
    EXPECT_NE(access(other.c_str(), F_OK), 0);  // no empty file left behind
  }
}

TEST_F(FormatDispatch, EncodeRgbaRows) {
  CxRaster image;
  // 2x2 8-bit indexes with value x + 2y: row 0 holds 0 and 1, row 1 holds 2 and 3.
  MakeIndexImage(image, 2, 2, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + 2 * y); });
  // The fourth colour value set here appears as the fourth output byte of that pixel, after red,
  // green and blue.
  image.SetPaletteColor(0, 1, 2, 3, 4);
  image.SetPaletteColor(1, 5, 6, 7, 0);
  image.SetPaletteColor(2, 9, 10, 11, 0);
  image.SetPaletteColor(3, 13, 14, 15, 16);
  BYTE* buffer = nullptr;
  LONG size = 0;
  // With false, rows come out in stored order, row 0 first. That gives 2 x 2 pixels x 4 bytes = 16
  // bytes, listed as palette entries 0, 1, 2 and 3.
  ASSERT_TRUE(image.EncodeRgba(buffer, size, false));
  ASSERT_EQ(size, 16);
  const Bytes bottomUp(buffer, buffer + size);
  std::free(buffer);
  EXPECT_EQ(bottomUp, (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 16}));
  buffer = nullptr;
  // With true, the row order is reversed, so the entries for indexes 2 and 3 come first.
  ASSERT_TRUE(image.EncodeRgba(buffer, size, true));
  const Bytes topDown(buffer, buffer + size);
  std::free(buffer);
  EXPECT_EQ(topDown, (Bytes{9, 10, 11, 0, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 0}));
  CxRaster rgb;
  // A 24-bit source has no alpha, and its fourth byte comes out as 0.
  MakeRgbImage(rgb, 1, 1, [](LONG, LONG) { return RgbQuad(200, 100, 50); });
  buffer = nullptr;
  ASSERT_TRUE(rgb.EncodeRgba(buffer, size, false));
  EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes{200, 100, 50, 0}));
  // The buffer from the previous call is still set, so this call is refused and the old buffer is
  // freed afterwards.
  EXPECT_FALSE(rgb.EncodeRgba(buffer, size, false));
  EXPECT_STREQ(rgb.GetLastErrorText(), "the buffer must be empty");
  std::free(buffer);
  CxRaster empty;
  // A null CxFile is refused, and that refusal is reported even for an image with no pixels.
  EXPECT_FALSE(empty.EncodeRgba(static_cast<CxFile*>(nullptr), false));
  EXPECT_STREQ(empty.GetLastErrorText(), "null file handler");
}
