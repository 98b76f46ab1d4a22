// GIF codec: round trips of every depth and code-stream coding, LZW edge patterns, frame
// composition, extension blocks and hostile files.
#include <gtest/gtest.h>

#include <random>

#include "imagecodecs/CxRasterGIF.h"
#include "imagecodecs/GifCodeStream.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

// One parameter set: palette depth, image size, and the codec option value passed as the GIF
// coding.
struct GifCase {
  DWORD bpp;
  LONG width, height;
  DWORD coding;
};

class GifRoundTrip : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifRoundTrip, DecodesToTheSamePicture) {
  const GifCase c = GetParam();
  CxRaster image;
  MakePaletteImage(image, c.width, c.height, c.bpp);
  // The coding goes in as the GIF codec option before encoding; the decode never receives it, so
  // it has to read every coding's output without being told which one was used.
  image.SetCodecOption(c.coding, FormatGif);
  const Bytes file = EncodeToBytes(image, FormatGif);
  ASSERT_FALSE(file.empty()) << image.GetLastErrorText();
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetType(), static_cast<DWORD>(FormatGif));
  EXPECT_TRUE(SamePicture(image, back));
}

// Each depth in codings 0, 1 and 2, then a 1x1 image in two codings and a 300x200 image, which is
// larger than any of the others.
INSTANTIATE_TEST_SUITE_P(DepthsAndCodings, GifRoundTrip,
                         ::testing::Values(GifCase{1, 13, 7, 0}, GifCase{4, 31, 9, 0}, GifCase{8, 64, 48, 0},
                                           GifCase{1, 13, 7, 1}, GifCase{4, 31, 9, 1}, GifCase{8, 64, 48, 1},
                                           GifCase{1, 13, 7, 2}, GifCase{4, 31, 9, 2}, GifCase{8, 64, 48, 2},
                                           GifCase{8, 1, 1, 0}, GifCase{8, 1, 1, 2}, GifCase{8, 300, 200, 0}));

// Patterns that drive the LZW table through every width and past 4,096 entries.
TEST(GifLzw, EdgePatternsSurviveEveryCoding) {
  const std::function<BYTE(LONG, LONG)> patterns[] = {
      [](LONG, LONG) { return BYTE{0}; },                                       // one long run
      [](LONG x, LONG y) { return static_cast<BYTE>((x * 131 + y * 71) & 255); },  // table fills fast
      [](LONG x, LONG y) { return static_cast<BYTE>(((x ^ y) * 2654435761u) >> 24); },
      [](LONG x, LONG) { return static_cast<BYTE>(x & 1); },
      [](LONG x, LONG y) { return static_cast<BYTE>((x / 7 + y / 3) % 3 == 0 ? 200 : (x % 9)); },
  };
  for (const auto& pattern : patterns) {
    for (DWORD coding : {0u, 1u, 2u}) {
      CxRaster image;
      // 257 by 130 pixels is 33,410 pixels per pattern, far more than one 4,096-entry code table
      // can describe. The odd width also keeps the rows from lining up with the code boundaries.
      MakeIndexImage(image, 257, 130, 8, pattern);
      image.SetCodecOption(coding, FormatGif);
      const Bytes file = EncodeToBytes(image, FormatGif);
      CxRaster back;
      ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
      // Every pixel is compared by index, and the message names the coding, so a failure shows
      // which coding broke.
      for (LONG y = 0; y < image.GetHeight(); ++y)
        for (LONG x = 0; x < image.GetWidth(); ++x)
          ASSERT_EQ(back.GetPixelIndex(x, y), image.GetPixelIndex(x, y)) << "coding " << coding;
    }
  }
}

TEST(GifLzw, OneBitImageUsesMinimumCodeSizeTwo) {
  CxRaster image;
  MakePaletteImage(image, 8, 2, 1);
  const Bytes file = EncodeToBytes(image, FormatGif);
  // header 13 + table 6 + graphic control 8 + descriptor 10, then the code size byte
  ASSERT_GT(file.size(), 38u);
  // The byte after the 13-byte header, the 6-byte two-colour table, the graphic control block and
  // the descriptor is at offset 37. A 1-bit image must still write 2 there.
  EXPECT_EQ(file[13 + 6 + 8 + 10], 2);
}

TEST(GifLzw, SubBlocksHoldAtMost254Bytes) {
  CxRaster image;
  MakeIndexImage(image, 200, 200, 8, [](LONG x, LONG y) { return static_cast<BYTE>((x * 31 + y * 17) & 255); });
  const Bytes file = EncodeToBytes(image, FormatGif);
  // Offset 800 is the first sub-block length byte. It follows the 13-byte header, 256 colours of 3
  // bytes, the 8-byte graphic control block, the 10-byte descriptor and the code-size byte.
  size_t pos = 13 + 768 + 8 + 10 + 1;
  // Each sub-block starts with its length byte, so the walk jumps length+1 bytes at a time and
  // stops at the zero-length terminator.
  while (pos < file.size() && file[pos] != 0) {
    EXPECT_LE(file[pos], 254);
    pos += file[pos] + 1u;
  }
  // Stopping before the end of the file shows the terminator was found rather than the walk
  // running off the data.
  EXPECT_LT(pos, file.size());
}

Bytes BuildFrameFile(bool interlaced) {
  // A 4x10 screen, one frame of column index = row number, 16-colour global table.
  Bytes f = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 10, 0, 0x83, 0, 0};
  // Entry i has red i*16 and no green or blue, so the colour of each index is distinct.
  for (int i = 0; i < 16; ++i) f.insert(f.end(), {static_cast<BYTE>(i * 16), 0, 0});
  // Image descriptor at (0,0), 4 by 10, with 0x40 setting the interlace flag when asked.
  f.insert(f.end(), {',', 0, 0, 0, 0, 4, 0, 10, 0, static_cast<BYTE>(interlaced ? 0x40 : 0)});
  CxMemFile mem;
  mem.Open();
  GifCodeStream stream(&mem, 5);
  // Interlace pass order for 10 rows: pass 1 rows 0 and 8, pass 2 row 4, pass 3 rows 2 and 6, pass
  // 4 the odd rows. The r-th stored row therefore carries display row order[r].
  const LONG order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  Bytes pixels;
  // Each pixel's index is its display row number whichever way the file is laid out, so a correct
  // decode gives the same picture in both cases.
  for (LONG r = 0; r < 10; ++r)
    for (int x = 0; x < 4; ++x) pixels.push_back(static_cast<BYTE>(interlaced ? order[r] : r));
  // LZW minimum code size 4, matching the 16-colour table.
  f.push_back(4);
  stream.WriteLzw(pixels.data(), pixels.size());
  const BYTE* b = mem.GetBuffer(false);
  f.insert(f.end(), b, b + mem.Size());
  // A zero block ends the image data, and ';' ends the file.
  f.push_back(0);
  f.push_back(';');
  return f;
}

TEST(GifDecode, InterlacedRowsLandInPassOrder) {
  for (bool interlaced : {false, true}) {
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, BuildFrameFile(interlaced), FormatGif)) << image.GetLastErrorText();
    // The raster's rows count from the bottom, so display row r is read at y = 9 - r. Both layouts
    // must put value r there.
    for (LONG row = 0; row < 10; ++row) EXPECT_EQ(image.GetPixelIndex(2, 9 - row), row) << interlaced;
  }
}

TEST(GifDecode, ZeroScreenTakesTheFirstFrameSize) {
  Bytes f = BuildFrameFile(false);
  // A logical screen of 0 by 0 makes the decoder take its size from the first frame, here 4 by 10.
  f[6] = f[7] = f[8] = f[9] = 0;
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, f, FormatGif));
  EXPECT_EQ(image.GetWidth(), 4);
  EXPECT_EQ(image.GetHeight(), 10);
}

TEST(GifDecode, FrameOutsideTheScreenIsNotCounted) {
  Bytes f = BuildFrameFile(false);
  // Width 3 against a 4-wide frame: the decode fails and no frame is counted.
  f[6] = 3;  // screen narrower than the frame
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, f, FormatGif));
  EXPECT_EQ(image.GetFrameCount(), 0);
}

TEST(GifDecode, CancelMinusOneGivesDimensionsOnly) {
  CxRaster image;
  MakePaletteImage(image, 21, 12, 8);
  const Bytes file = EncodeToBytes(image, FormatGif);
  CxRaster probe;
  // A cancel value of all ones makes the decode read only the header. Width and height are set,
  // but no pixels are allocated, so the raster is not valid.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeBytes(probe, file, FormatGif));
  EXPECT_EQ(probe.GetWidth(), 21);
  EXPECT_EQ(probe.GetHeight(), 12);
  EXPECT_FALSE(probe.IsValid());
}

// Builds a solid 4-bit frame of one index with a fixed 16-colour palette, a screen offset, a delay
// and a disposal method. The transparent index goes in through SetBackgroundIndex, and -1 means
// none.
std::unique_ptr<CxRaster> Frame(BYTE index, LONG w, LONG h, LONG x, LONG y, LONG delay, BYTE disposal, LONG transparent) {
  auto f = std::make_unique<CxRaster>();
  MakeIndexImage(*f, w, h, 4, [&](LONG, LONG) { return index; });
  for (DWORD i = 0; i < 16; ++i) f->SetPaletteColor(i, static_cast<BYTE>(i * 16), static_cast<BYTE>(i * 8), 7);
  f->SetOffset(x, y);
  f->SetFrameDelay(delay);
  f->SetDisposalMethod(disposal);
  f->SetBackgroundIndex(transparent);
  return f;
}

TEST(GifAnimation, FramesDelaysAndDisposalRoundTrip) {
  auto a = Frame(1, 8, 6, 0, 0, 10, 1, 0);
  auto b = Frame(2, 3, 2, 1, 1, 20, 2, 0);  // disposal 2: its rectangle returns to the background
  auto c = Frame(3, 2, 2, 5, 3, 30, 1, 0);
  CxRaster* list[3] = {a.get(), b.get(), c.get()};
  CxRasterGIF writer;
  writer.SetLoops(3);
  CxMemFile mem;
  mem.Open();
  ASSERT_TRUE(writer.Encode(&mem, list, 3, true, true)) << writer.GetLastErrorText();
  Bytes file(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size());

  CxRaster all;
  // Asks the decoder to keep every frame, each composed onto the whole screen, so the frames can
  // be checked one by one.
  all.SetRetrieveAllFrames(1);
  ASSERT_TRUE(DecodeBytes(all, file, FormatGif)) << all.GetLastErrorText();
  ASSERT_EQ(all.GetFrameCount(), 3);
  const LONG delays[3] = {10, 20, 30};
  for (LONG i = 0; i < 3; ++i) {
    ASSERT_NE(all.GetFrame(i), nullptr);
    EXPECT_EQ(all.GetFrame(i)->GetFrameDelay(), delays[i]);
  }
  EXPECT_EQ(all.GetFrame(1)->GetDisposalMethod(), 2);
  // Frame 2 (rows from the top): b's area is background (index 0) again, c drawn at (5,3).
  CxRaster* third = all.GetFrame(2);
  // Converts a top-down (x,y) into the raster's bottom-up row, so the checks below read like the
  // screen.
  auto top = [&](CxRaster* img, LONG x, LONG y) { return img->GetPixelIndex(x, img->GetHeight() - 1 - y); };
  EXPECT_EQ(top(all.GetFrame(1), 1, 1), 2);
  // In the third frame, b's area at (1,1) has been restored to index 0 by its disposal 2. Frame
  // a's colour 1 remains elsewhere, and c's 2x2 block covers (5,3) to (6,4).
  EXPECT_EQ(top(third, 1, 1), 0);
  EXPECT_EQ(top(third, 0, 0), 1);
  EXPECT_EQ(top(third, 5, 3), 3);
  EXPECT_EQ(top(third, 6, 4), 3);

  CxRaster second;
  // Decoding only frame 1 must still compose it over frame 0, so b's colour 2 shows at (2,2) and
  // a's colour 1 at (0,0).
  second.SetFrameIndex(1);
  ASSERT_TRUE(DecodeBytes(second, file, FormatGif));
  EXPECT_EQ(top(&second, 2, 2), 2);
  EXPECT_EQ(top(&second, 0, 0), 1);

  CxRaster beyond;
  // Index 3 is past the last of the three frames and must fail.
  beyond.SetFrameIndex(3);
  EXPECT_FALSE(DecodeBytes(beyond, file, FormatGif));
}

// A single image is the whole picture: an offset it carries (a placed page, a frame meant
// for an animation) must not push it off the screen of its own size, where readers drop it.
TEST(GifEncode, ImageWithAnOffsetIsWrittenWhole) {
  CxRaster placed;
  MakePaletteImage(placed, 20, 10, 8);
  placed.SetOffset(5, 3);
  const Bytes file = EncodeToBytes(placed, FormatGif);
  ASSERT_FALSE(file.empty()) << placed.GetLastErrorText();
  // Screen and image descriptor (after the header, the colour table and the graphic
  // control) both say: this size, at the origin.
  const size_t d = 13 + 3 * 256 + 8;
  ASSERT_LT(d + 9, file.size());
  ASSERT_EQ(file[d], ',');
  // Screen width and height at bytes 6 to 9 must equal the descriptor's width and height at d+5 to
  // d+8.
  EXPECT_EQ(Bytes(file.begin() + 6, file.begin() + 10), Bytes(file.begin() + d + 5, file.begin() + d + 9));
  // The descriptor's left and top, bytes d+1 to d+4, must all be zero even though the image
  // carries offset (5,3).
  EXPECT_EQ(Bytes(file.begin() + d + 1, file.begin() + d + 5), Bytes(4, 0));
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
  EXPECT_TRUE(SamePicture(placed, back));
}

// Decoded frames are whole-screen pictures; written again they make the same animation,
// and one of them saved alone is that picture.
TEST(GifAnimation, DecodedAnimationWrittenAgainIsTheSame) {
  auto a = Frame(1, 8, 6, 0, 0, 10, 1, -1);
  auto b = Frame(2, 3, 2, 5, 3, 20, 1, -1);
  auto c = Frame(3, 2, 2, 1, 1, 30, 1, -1);
  CxRaster* list[3] = {a.get(), b.get(), c.get()};
  CxRasterGIF writer;
  CxMemFile mem;
  mem.Open();
  ASSERT_TRUE(writer.Encode(&mem, list, 3, true, true)) << writer.GetLastErrorText();
  CxRaster all;
  all.SetRetrieveAllFrames(1);
  ASSERT_TRUE(DecodeBytes(all, Bytes(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size()), FormatGif));
  ASSERT_EQ(all.GetFrameCount(), 3);
  CxRaster again;
  again.SetRetrieveAllFrames(1);
  // The decoded raster, with its frame list, is encoded again as one image. The result must decode
  // to three frames that match the first decode pixel for pixel.
  ASSERT_TRUE(DecodeBytes(again, EncodeToBytes(all, FormatGif), FormatGif)) << again.GetLastErrorText();
  ASSERT_EQ(again.GetFrameCount(), 3);
  for (LONG i = 0; i < 3; ++i) EXPECT_TRUE(SamePicture(*all.GetFrame(i), *again.GetFrame(i))) << "frame " << i;
  CxRaster alone;
  ASSERT_TRUE(DecodeBytes(alone, EncodeToBytes(*all.GetFrame(1), FormatGif), FormatGif)) << alone.GetLastErrorText();
  EXPECT_TRUE(SamePicture(*all.GetFrame(1), alone));
}

TEST(GifAnimation, FrameListOfAnImageIsWrittenAsAnAnimation) {
  CxRaster image;
  MakePaletteImage(image, 8, 6, 4);
  // The host image's frame list holds two solid frames. Frame 1 is index 4 everywhere, so decoding
  // frame 1 gives 4 at (3,3).
  image.AppendFrame(Frame(1, 8, 6, 0, 0, 5, 0, -1));
  image.AppendFrame(Frame(4, 8, 6, 0, 0, 5, 0, -1));
  const Bytes file = EncodeToBytes(image, FormatGif);
  CxRaster back;
  back.SetFrameIndex(1);
  ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetFrameCount(), 2);
  EXPECT_EQ(back.GetPixelIndex(3, 3), 4);
}

TEST(GifExtensions, LoopCountAndComment) {
  // Loop count given to the writer, whether the NETSCAPE2.0 block is expected, and the count it
  // should hold. SetLoops(1) writes no block, 0 writes 0, and 2 writes 1.
  struct LoopCase {
    LONG loops;
    bool block;
    WORD written;
  };
  for (const LoopCase c : {LoopCase{1, false, 0}, LoopCase{0, true, 0}, LoopCase{2, true, 1}}) {
    auto a = Frame(1, 4, 4, 0, 0, 0, 0, -1);
    auto b = Frame(2, 4, 4, 0, 0, 0, 0, -1);
    CxRaster* list[2] = {a.get(), b.get()};
    CxRasterGIF writer;
    writer.SetLoops(c.loops);
    writer.SetComment("made here");
    CxMemFile mem;
    mem.Open();
    ASSERT_TRUE(writer.Encode(&mem, list, 2));
    const Bytes file(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size());
    const std::string text(file.begin(), file.end());
    const size_t at = text.find("NETSCAPE2.0");
    EXPECT_EQ(at != std::string::npos, c.block);
    if (at != std::string::npos) {
      // After the 11-byte "NETSCAPE2.0" come a sub-block size byte and an ID byte, then the
      // little-endian loop count at offsets 13 and 14.
      EXPECT_EQ(file[at + 13] | (file[at + 14] << 8), c.written);
    }
    EXPECT_NE(text.find("made here"), std::string::npos);

    CxRasterGIF reader;
    // The codec class is used directly, since GetComment and GetLoops belong to it. The memory
    // file wraps the bytes of the encoded file.
    CxMemFile in(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
    ASSERT_TRUE(reader.Decode(&in));
    char comment[256];
    reader.GetComment(comment);
    EXPECT_STREQ(comment, "made here");
    if (c.block) {
      EXPECT_EQ(reader.GetLoops(), c.written);
    }
  }
}

TEST(GifTrueColor, EighteenBySixteenIsFourCells) {
  CxRaster image;
  MakeRgbImage(image, 18, 16, Pattern);
  const Bytes file = EncodeToBytes(image, FormatGif);
  ASSERT_FALSE(file.empty()) << image.GetLastErrorText();
  int descriptors = 0;
  CxRaster back;
  // A 24-bit picture written as GIF comes back as 4 frames. It must still decode to a single
  // 24-bit picture equal to the original.
  back.SetRetrieveAllFrames(0);
  ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
  descriptors = back.GetFrameCount();
  EXPECT_EQ(descriptors, 4);
  EXPECT_EQ(back.GetBpp(), 24);
  EXPECT_TRUE(SamePicture(image, back));
}

TEST(GifEncode, FailuresSayWhy) {
  CxRaster empty;
  CxMemFile mem;
  mem.Open();
  CxRasterGIF writer;
  // Each refusal leaves a fixed error text: first for a null file, then for an empty image list.
  EXPECT_FALSE(writer.Encode(nullptr, nullptr, 0));
  EXPECT_STREQ(writer.GetLastErrorText(), "invalid file pointer");
  EXPECT_FALSE(writer.Encode(&mem, nullptr, 0));
  EXPECT_STREQ(writer.GetLastErrorText(), "multipage GIF, no images!");
  CxRaster rgb;
  MakeRgbImage(rgb, 2, 2, Pattern);
  // A true-colour image in a multi-image list fails, and the error text mentions "true color".
  CxRaster* list[2] = {&rgb, &empty};
  EXPECT_FALSE(writer.Encode(&mem, list, 2));
  EXPECT_NE(std::string(writer.GetLastErrorText()).find("true color"), std::string::npos);
}

TEST(GifFuzz, DamagedFilesFailCleanly) {
  auto a = Frame(1, 8, 6, 0, 0, 10, 1, 0);
  // Disposal 3 on the second frame brings a third disposal path into the fuzzed bytes, besides the
  // 1 of the first frame.
  auto b = Frame(2, 3, 2, 1, 1, 20, 3, 0);
  CxRaster* list[2] = {a.get(), b.get()};
  CxRasterGIF writer;
  CxMemFile mem;
  mem.Open();
  ASSERT_TRUE(writer.Encode(&mem, list, 2, true, true));
  FuzzDecode(Bytes(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size()), FormatGif, 7);
  CxRaster big;
  MakePaletteImage(big, 40, 30, 8);
  big.SetCodecOption(0, FormatGif);
  FuzzDecode(EncodeToBytes(big, FormatGif), FormatGif, 11, 300);
  FuzzDecode(BuildFrameFile(true), FormatGif, 13);
}

// A memory file that counts the bytes read from it.
class CountingFile : public CxMemFile {
 public:
  // Reads from the caller's byte vector in place, so the vector must outlive the file.
  explicit CountingFile(Bytes& bytes) : CxMemFile(bytes.data(), static_cast<LONG>(bytes.size())) {}
  size_t Read(void* buffer, size_t size, size_t count) override {
    const size_t got = CxMemFile::Read(buffer, size, count);
    // Counts bytes as items read times item size; a short read adds only what was actually
    // returned.
    bytesRead += got * size;
    return got;
  }
  size_t bytesRead = 0;
};

// A decode that tries every format hands the GIF decoder files of every kind; it must turn
// them away from the signature, not read a large file whole first (on a 100-megapixel PNG
// that doubled the time of the load).
TEST(GifDecode, OtherFilesAreRefusedFromTheirSignature) {
  CxRaster noise;
  noise.Create(256, 256, 24, 0);
  // A fixed seed keeps the noise, and so the PNG's size, the same on every run.
  std::mt19937 rng(3);
  for (LONG y = 0; y < 256; ++y) {
    BYTE* row = noise.GetBits(static_cast<DWORD>(y));
    for (LONG x = 0; x < 3 * 256; ++x) row[x] = static_cast<BYTE>(rng());
  }
  Bytes png = EncodeToBytes(noise, FormatPng);
  // Random noise barely compresses, giving a PNG over 100,000 bytes. Reading it whole would show
  // up clearly in the count.
  ASSERT_GT(png.size(), 100000u);

  CountingFile direct(png);
  CxRasterGIF gif;
  EXPECT_FALSE(gif.Decode(&direct));
  EXPECT_STREQ(gif.GetLastErrorText(), "Not a GIF file");
  // The GIF decoder must give up after at most 16 bytes.
  EXPECT_LE(direct.bytesRead, 16u);

  CountingFile tried(png);
  CxRaster image;
  ASSERT_TRUE(image.Decode(&tried, FormatUnknown));
  EXPECT_EQ(image.GetType(), static_cast<DWORD>(FormatPng));
  // Trying every format must read less than one and a half times the file, so the GIF attempt
  // cannot have read it in full.
  EXPECT_LT(tried.bytesRead, png.size() + png.size() / 2);
}

TEST(GifFuzz, HugeScreenOfATinyFileIsRefused) {
  Bytes f = BuildFrameFile(false);
  // A 65,535 by 65,535 screen in a file of a few hundred bytes must be refused with some error
  // text.
  f[6] = f[7] = f[8] = f[9] = 0xFF;
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, f, FormatGif));
  EXPECT_STRNE(image.GetLastErrorText(), "");
}

}  // namespace

namespace {

TEST(GifTrueColor, TransparentColourSurvives) {
  CxRaster image;
  MakeRgbImage(image, 20, 17, Pattern);
  const RGBQUAD clear = RgbQuad(1, 2, 3);
  // Row 4 is painted with the colour that is then made the background and transparent index 0.
  // Both must survive the true-colour path.
  for (LONG x = 0; x < 20; ++x) image.SetPixelColor(x, 4, clear);
  image.SetBackgroundColor(clear);
  image.SetBackgroundIndex(0);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, EncodeToBytes(image, FormatGif), FormatGif)) << back.GetLastErrorText();
  EXPECT_TRUE(SamePicture(image, back));
  EXPECT_EQ(back.GetBackgroundIndex(), 0);
  const RGBQUAD got = back.GetBackgroundColor();
  EXPECT_EQ(got.rgbRed, 1);
  EXPECT_EQ(got.rgbBlue, 3);
}

TEST(GifDecode, StrayBytesBetweenBlocksArePassedOver) {
  CxRaster image;
  MakePaletteImage(image, 6, 5, 4);
  Bytes file = EncodeToBytes(image, FormatGif);
  // Junk after the graphic control block, ended by a 0: the ',' inside it starts no frame.
  const size_t at = 13 + 48 + 8;
  // The inserted bytes hold a ',' that must not be taken for an image descriptor. The decode must
  // still find exactly one frame.
  file.insert(file.begin() + static_cast<long>(at), {'x', ',', 'y', '!', 7, 0});
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatGif)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetFrameCount(), 1);
  EXPECT_TRUE(SamePicture(image, back));
}

TEST(GifDispatch, MultiPageEncodeWritesEveryImage) {
  CxRaster a, b;
  MakePaletteImage(a, 5, 4, 8);
  MakePaletteImage(b, 5, 4, 8);
  b.SetPixelIndex(0, 0, 77);
  CxRaster* list[2] = {&a, &b};
  CxMemFile mem;
  mem.Open();
  CxRaster host;
  // A multi-image encode through the generic raster entry point must reach the GIF writer. Frame 1
  // decodes to b, which differs from a at (0,0).
  ASSERT_TRUE(host.Encode(&mem, list, 2, FormatGif)) << host.GetLastErrorText();
  CxRaster back;
  back.SetFrameIndex(1);
  ASSERT_TRUE(DecodeBytes(back, Bytes(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size()), FormatGif));
  EXPECT_EQ(back.GetFrameCount(), 2);
  EXPECT_TRUE(SamePicture(b, back));
}

}  // namespace

namespace {

// Many tiny frames on a huge screen: composing them all would take far too long.
TEST(GifFuzz, ManyFramesOnAHugeScreenAreRefused) {
  // A 4000 by 4000 screen (0x0FA0) whose global table has two entries, black and white.
  Bytes f = {'G', 'I', 'F', '8', '9', 'a', 0xA0, 0x0F, 0xA0, 0x0F, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  // a comment block padding the file so the screen alone looks plausible
  f.insert(f.end(), {'!', 0xFE});
  // Sixty sub-blocks of 250 bytes, 15,000 in all, make the file long enough that the screen size
  // alone does not give it away.
  for (int i = 0; i < 60; ++i) {
    f.push_back(250);
    f.insert(f.end(), 250, 'x');
  }
  f.push_back(0);
  // One hundred 1x1 frames at the origin, each with minimum code size 2, one 2-byte data sub-block
  // and its terminator.
  for (int i = 0; i < 100; ++i) f.insert(f.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0});
  f.push_back(';');
  CxRaster last;
  last.SetFrameIndex(99);
  // Reaching frame 99 would mean composing 100 frames of 16 million pixels, so both that decode
  // and retrieving all frames must fail.
  EXPECT_FALSE(DecodeBytes(last, f, FormatGif));
  EXPECT_STREQ(last.GetLastErrorText(), "GIF: too many frames of this size to compose");
  CxRaster all;
  all.SetRetrieveAllFrames(1);
  EXPECT_FALSE(DecodeBytes(all, f, FormatGif));
  CxRaster first;
  // Decoding only the first frame composes nothing more. It succeeds, yet still counts all 100
  // frames and reports the 4000-pixel screen.
  ASSERT_TRUE(DecodeBytes(first, f, FormatGif)) << first.GetLastErrorText();
  EXPECT_EQ(first.GetFrameCount(), 100);
  EXPECT_EQ(first.GetWidth(), 4000);
}

}  // namespace

namespace {

// One colour in run-length mode: rising run codes keep the stream tiny; every coding still
// gives back the same picture.
TEST(GifLzw, OneColourRunLengthIsCompact) {
  CxRaster image;
  MakeIndexImage(image, 100, 100, 8, [](LONG, LONG) { return BYTE{42}; });
  size_t sizes[3] = {};
  for (DWORD coding : {0u, 1u, 2u}) {
    image.SetCodecOption(coding, FormatGif);
    const Bytes file = EncodeToBytes(image, FormatGif);
    // Sizes are stored by coding value, so sizes[2] is the run-length coding's file.
    sizes[coding] = file.size();
    CxRaster back;
    ASSERT_TRUE(DecodeBytes(back, file, FormatGif));
    EXPECT_EQ(back.GetPixelIndex(57, 31), 42);
  }
  // The subtraction removes the fixed 801 bytes around the code stream, leaving the stream itself.
  // For coding 2 that must be under 300 bytes for 10,000 pixels.
  EXPECT_LT(sizes[2] - (13 + 768 + 8 + 10 + 2), 300u);
  EXPECT_GT(sizes[1], 10000u);  // one code a pixel
}

}  // namespace
